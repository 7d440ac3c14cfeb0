// Box operations on maps of some thousands of cells leave the list exactly as the same cells
// written one by one through the list's own search would (the order a saved file keeps), and
// their undo and redo give back each list exactly, in its order.
#include "edit/box_edit.h"
#include "edit/history.h"
#include "edit/map_edit.h"
#include "map/map_cells.h"
#include "support/map_fixture.h"

#include <functional>
#include <random>

namespace {

// One cell written as a click's Apply writes it: over the first cell from the head at that
// place, or a new one where the search puts it.
void WriteOne(int x, int y, int z, int code) {
    if (!InGrid(x, y, z))
        return;
    if (Data *d = DataFind(x, y, z)) {
        d->Code = code;
        return;
    }
    FindPlace(x, y, z);
    DataSort(x, y, z, CellCP(code), CellNO(code));
}

// A map file's list: cells in no order, some places twice, around the origin.
std::vector<Cell> Unordered(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> c(-10, 10), code(1, 5);
    std::vector<Cell> cells;
    for (int i = 0; i < n; i++)
        cells.push_back({c(rng), c(rng), c(rng), code(rng)});
    return cells;
}

class BoxOrder : public MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        HistoryClear();
        Clipboard.clear();
    }
    void TearDown() override {
        HistoryClear();
        MapTest::TearDown();
    }
    // The list the editor builds itself: the same places put in one by one by its search.
    static std::vector<Cell> Searched(int n, unsigned seed) {
        FreshLists();
        for (const Cell &c : Unordered(n, seed))
            WriteOne(c.x, c.y, c.z, c.code);
        return Cells();
    }
};

CellBox B(int x0, int y0, int z0, int x1, int y1, int z1) {
    const int a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    return BoxBetween(a, b);
}

void FillOneByOne(const CellBox &box, int code) {
    for (int y = box.Min[1]; y <= box.Max[1]; y++)
        for (int z = box.Min[2]; z <= box.Max[2]; z++)
            for (int x = box.Min[0]; x <= box.Max[0]; x++)
                WriteOne(x, y, z, code);
}

std::vector<Data> TakeOneByOne(const CellBox &box) {
    std::vector<Data> taken;
    for (Data *d = HeadData->Next; d != TailData;) {
        Data *next = d->Next;
        if (InBox(box, d->X, d->Y, d->Z)) {
            taken.push_back(*d);
            DataRemove(d);
        }
        d = next;
    }
    return taken;
}

} // namespace

TEST_F(BoxOrder, EachOperationLeavesTheOrderOfCellByCellWritingAndUndoesExactly) {
    struct Row {
        const char *what;
        std::function<std::vector<Cell>()> start;
        std::function<void()> op, oneByOne;
    } rows[] = {
        {"a 40 x 40 fill across an unordered map",
         [] { return Unordered(3000, 1); },
         [] { EXPECT_EQ(BoxFill(B(-20, 0, -20, 19, 0, 19), 0, 7), 1600); },
         [] { FillOneByOne(B(-20, 0, -20, 19, 0, 19), 7); }},
        {"a fill whose cells all go in at the front, past any one run",
         [] { return Unordered(3000, 2); },
         [] { EXPECT_EQ(BoxFill(B(20, -5, 0, 59, -5, 39), 2, 3), 1600); },
         [] { FillOneByOne(B(20, -5, 0, 59, -5, 39), 203); }},
        {"a fill through a map the search built",
         [] { return Searched(3000, 3); },
         [] { EXPECT_EQ(BoxFill(B(-3, -12, -3, 12, 3, 2), 1, 1), 16 * 16 * 6); },
         [] { FillOneByOne(B(-3, -12, -3, 12, 3, 2), 101); }},
        {"a paste half over the copied cells",
         [] { return Unordered(3000, 4); },
         [] {
             BoxCopy(B(-10, -10, -10, 0, 10, 10));
             const int at[3] = {-4, -12, 3};
             BoxPaste(at);
         },
         [] {
             std::vector<Data> copied;
             for (Data *d = HeadData->Next; d != TailData; d = d->Next)
                 if (InBox(B(-10, -10, -10, 0, 10, 10), d->X, d->Y, d->Z))
                     copied.push_back(*d);
             for (const Data &d : copied)
                 WriteOne(d.X + 6, d.Y - 2, d.Z + 13, d.Code);
         }},
        {"an erase of half the map",
         [] { return Searched(3000, 5); },
         [] { BoxErase(B(-10, -10, -10, 10, 10, 0)); },
         [] { TakeOneByOne(B(-10, -10, -10, 10, 10, 0)); }},
        {"a move of a block one step up, over what is there",
         [] { return Unordered(3000, 6); },
         [] {
             CellBox box = B(-6, -6, -6, 6, 6, 6);
             const int step[3] = {0, 1, 0};
             EXPECT_TRUE(BoxMove(&box, step));
         },
         [] {
             for (const Data &d : TakeOneByOne(B(-6, -6, -6, 6, 6, 6)))
                 WriteOne(d.X, d.Y + 1, d.Z, d.Code);
         }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<Cell> start = r.start();
        FreshLists();
        SetCells(start);
        r.oneByOne();
        const std::vector<Cell> expected = Cells();
        ASSERT_NE(expected, start);

        FreshLists();
        SetCells(start);
        HistoryClear();
        r.op();
        EXPECT_EQ(Cells(), expected);
        EXPECT_EQ(UndoCount(), 1);
        ASSERT_TRUE(Undo());
        EXPECT_EQ(Cells(), start) << "the undo gives back the list in its order";
        ASSERT_TRUE(Redo());
        EXPECT_EQ(Cells(), expected) << "and the redo the step's";
        ASSERT_TRUE(Undo());
        EXPECT_EQ(Cells(), start);
    }
}

// A click places a cell where the search puts it, and only on a place no cell holds, on a
// list in any order; each click is undone back to the list before it.
TEST_F(BoxOrder, AClickPlacesWhereTheSearchPutsItAndOnlyOnAFreePlace) {
    for (const bool searched : {false, true}) {
        SCOPED_TRACE(searched ? "a list the search built" : "a list in no order");
        const std::vector<Cell> start = searched ? Searched(300, 7) : Unordered(300, 8);
        FreshLists();
        SetCells(start);
        HistoryClear();
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> c(-12, 12);
        std::vector<std::vector<Cell>> lists = {start};
        int placed = 0;
        for (int k = 0; k < 300; k++) {
            const int x = c(rng), y = c(rng), z = c(rng);
            std::vector<Cell> expected = Cells();
            {
                // The same list written the dialog's way, on the side.
                FreshLists();
                SetCells(expected);
                const bool free = DataFind(x, y, z) == nullptr;
                if (free) {
                    FindPlace(x, y, z);
                    DataSort(x, y, z, BrushCP, BrushNO);
                }
                expected = Cells();
                FreshLists();
                SetCells(lists.back());
                ASSERT_EQ(EditPlace(x, y, z), free) << x << " " << y << " " << z;
                placed += free;
            }
            EXPECT_EQ(Cells(), expected) << x << " " << y << " " << z;
            if (Cells() != lists.back())
                lists.push_back(Cells());
        }
        EXPECT_GT(placed, 100);
        EXPECT_LT(placed, 300);
        lists.pop_back();
        while (Undo()) {
            EXPECT_EQ(Cells(), lists.back());
            lists.pop_back();
        }
        EXPECT_TRUE(lists.empty());
    }
}
