// Edits of many cells at once on the lists alone: each is one undo step and one announcement
// of the change, and none writes a cell the grid does not take.
#include "edit/box_edit.h"
#include "edit/history.h"
#include "edit/map_changed.h"
#include "edit/map_edit.h"
#include "map/map_cells.h"
#include "support/map_fixture.h"

#include <algorithm>
#include <functional>

namespace {

// Raised by Count on each announcement; the table test sets it back to 0 just before each
// operation, so only that operation is measured.
int Announcements;
void Count() { Announcements++; }

// History, clipboard and selection are globals that outlive a test, so each test starts by
// emptying them.
class BoxEdit : public MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        HistoryClear();
        OnMapChanged(Count);
        Clipboard.clear();
        HasSelection = false;
    }
    void TearDown() override {
        HistoryClear();
        MapTest::TearDown();
    }
};

// The code is part of the sort key, so two sorted lists are equal only when they hold the same
// cells with the same codes, duplicates included.
std::vector<Cell> Sorted(std::vector<Cell> cells) {
    std::sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) {
        return std::tie(a.x, a.y, a.z, a.code) < std::tie(b.x, b.y, b.z, b.code);
    });
    return cells;
}

// The corners may come in any order: B(2, 0, 1, 0, 0, 0) spans x 0 to 2 and z 0 to 1.
CellBox B(int x0, int y0, int z0, int x1, int y1, int z1) {
    const int a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    return BoxBetween(a, b);
}

} // namespace

TEST_F(BoxEdit, EachOperationIsOneStepAndOneAnnouncementHoweverManyCells) {
    const std::vector<Cell> start = {{0, 0, 0, 2}, {1, 0, 0, 3}, {5, 5, 5, 1}};
    struct Row {
        const char *what;
        std::function<void()> op;
        std::vector<Cell> after; // in any order
    } rows[] = {
        {"a 3 x 1 x 2 fill over a cell recodes it and adds the rest",
         [] { EXPECT_EQ(BoxFill(B(2, 0, 1, 0, 0, 0), 1, 4), 6); },
         {{0, 0, 0, 104}, {1, 0, 0, 104}, {2, 0, 0, 104}, {0, 0, 1, 104}, {1, 0, 1, 104},
          {2, 0, 1, 104}, {5, 5, 5, 1}}},
        {"an erase takes the cells in the box only",
         [] { EXPECT_EQ(BoxErase(B(0, 0, 0, 4, 4, 4)), 2); },
         {{5, 5, 5, 1}}},
        {"a cut empties the box and fills the clipboard",
         [] {
             EXPECT_EQ(BoxCut(B(0, 0, 0, 1, 0, 0)), 2);
             EXPECT_EQ(Clipboard.size(), 2u);
         },
         {{5, 5, 5, 1}}},
        {"a paste of a copy puts it at the place, over the cell there",
         [] {
             BoxCopy(B(0, 0, 0, 1, 0, 0));
             // The copy's low corner (0, 0, 0) lands here, so the cell from (1, 0, 0) lands on (5,
             // 5, 5) and its code 3 replaces the 1 there.
             const int at[3] = {4, 5, 5};
             EXPECT_EQ(BoxPaste(at), 2);
         },
         {{0, 0, 0, 2}, {1, 0, 0, 3}, {4, 5, 5, 2}, {5, 5, 5, 3}}},
        {"a move takes the box's cells one step, over what is there",
         [] {
             CellBox box = B(0, 0, 0, 0, 0, 0);
             const int step[3] = {1, 0, 0};
             EXPECT_TRUE(BoxMove(&box, step));
             EXPECT_EQ(box.Min[0], 1);
         },
         {{1, 0, 0, 2}, {5, 5, 5, 1}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        while (HeadData->Next != TailData)
            DataRemove(HeadData->Next);
        SetCells(start);
        // The row before ends with a redone step still in the history; without this the count
        // below would be 2.
        HistoryClear();
        Announcements = 0;
        r.op();
        EXPECT_EQ(Sorted(Cells()), Sorted(r.after));
        EXPECT_EQ(Announcements, 1);
        EXPECT_EQ(UndoCount(), 1);
        ASSERT_TRUE(Undo());
        // Compared unsorted, unlike the results of the operation and the redo, because undo must
        // restore the list order too.
        EXPECT_EQ(Cells(), start) << "one undo gives back the list as it was, in its order";
        ASSERT_TRUE(Redo());
        EXPECT_EQ(Sorted(Cells()), Sorted(r.after));
    }
}

// The grid's low bound (-998) and the file's terminator (X = -999) hold for every cell a
// fill, a paste or a move writes.
TEST_F(BoxEdit, NoOperationWritesACellOutsideTheGrid) {
    SetCells({{-998, 0, 0, 1}, {-997, -998, 0, 2}});
    // Of x -1000 to -997 only -998 and -997 are in the grid; the count of 2 includes -998, which
    // already has a cell.
    EXPECT_EQ(BoxFill(B(-1000, 0, 0, -997, 0, 0), 0, 1), 2);
    for (const Cell &c : Cells()) {
        EXPECT_TRUE(InGrid(c.x, c.y, c.z)) << c.x << " " << c.y << " " << c.z;
        EXPECT_NE(c.x, FileTerminatorX);
    }
    // Three cells are copied, with the low corner at (-998, -998, 0).
    BoxCopy(B(-998, -998, 0, -997, 0, 0));
    const int at[3] = {-1000, -999, 0};
    const std::vector<Cell> before = Cells();
    EXPECT_EQ(BoxPaste(at), 0) << "every copied cell would leave the grid";
    EXPECT_EQ(Cells(), before);
    // This shifts the copy by (-1, 0, 5): the two cells from x -997 land on -998 and stay in the
    // grid.
    const int half[3] = {-999, -998, 5};
    EXPECT_EQ(BoxPaste(half), 2) << "the copy of (-998, 0, 0) would land on X = -999";
    EXPECT_EQ(DataFind(-999, 0, 5), nullptr);
    EXPECT_NE(DataFind(-998, 0, 5), nullptr);

    CellBox box = B(-998, 0, 0, -998, 0, 0);
    const int left[3] = {-1, 0, 0};
    const std::vector<Cell> kept = Cells();
    // The fill and the paste above left their own steps, so the count is compared with this one,
    // not with 0.
    const int undo = UndoCount();
    EXPECT_FALSE(BoxMove(&box, left));
    EXPECT_EQ(box.Min[0], -998) << "a refused move leaves the selection too";
    EXPECT_EQ(Cells(), kept);
    EXPECT_EQ(UndoCount(), undo);
}
