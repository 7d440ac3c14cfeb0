// DataLine, the map dialog's LINE change, with widths that leave nothing sound to divide by
// (0, 1, negative) and with coordinates near the ends of the int range: no division by zero,
// no overflow, the question asked every time, LineW always taken, and the drawing walk still
// placing every cell.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "map/map_list.h"
#include "platform/dialogs.h"

namespace {

std::vector<std::string> Asked;
int Answer = IDYES;

int ScriptedBox(HWND, const char *text, const char *caption, unsigned style) {
    Asked.push_back(std::string(caption) + ": " + text);
    return (style & 0xF) == MB_YESNO ? Answer : IDOK;
}
bool NoFile(OPENFILENAMEA *) { return false; }
const DialogBackend Scripted = {ScriptedBox, NoFile, NoFile};

struct Cell {
    int X, Y, Z;
    bool operator==(const Cell &o) const { return X == o.X && Y == o.Y && Z == o.Z; }
};

class HostileLine : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDialogBackend(&Scripted);
        Asked.clear();
        ListInit();
        ListUpInit();
        LineW = 20;
    }
    void TearDown() override {
        DataAllFree();
        SetDialogBackend(nullptr);
        LineW = 20;
    }
    // Links the cells in as a map file would bring them (no range check).
    void Put(const std::vector<Cell> &cells) {
        for (const Cell &c : cells) {
            Data *d = new Data{HeadData, HeadData->Next, c.X, c.Y, c.Z, 1};
            HeadData->Next->Prev = d;
            HeadData->Next = d;
        }
    }
    std::vector<Cell> Cells() {
        std::vector<Cell> out;
        for (Data *d = HeadData->Next; d != TailData; d = d->Next)
            out.push_back({d->X, d->Y, d->Z});
        return out;
    }
};

const char Question[] = "LineW変更: Line幅に合わせてデータを変更";

TEST_F(HostileLine, WidthsBelowTwoKeepTheGridAndAreTaken) {
    const std::vector<Cell> cells = {{0, 0, 0}, {5, 7, 199}, {-3, 4, -1}};
    Put(cells);
    const std::vector<Cell> before = Cells();
    for (int w : {0, 1, -1, -20, INT_MIN}) {
        for (int answer : {IDYES, IDNO}) {
            Asked.clear();
            Answer = answer;
            DataLine(w);
            EXPECT_EQ(Cells(), before) << "width " << w;
            EXPECT_EQ(LineW, w);
            ASSERT_EQ(Asked.size(), 1u);
            EXPECT_EQ(Asked[0], Question);
        }
    }
}

TEST_F(HostileLine, DrawingWalkAfterWidthZeroPutsEveryCellAtTheOrigin) {
    Put({{3, 4, 5}, {2000000000, -2000000000, 7}});
    Answer = IDYES;
    DataLine(0);
    int no = 0, cp = 0, seen = 0;
    D3DXMATRIX world;
    for (bool more = DrawData(&no, &cp, &world); more; more = DrawData(&no, &cp, &world)) {
        if (no == 0) {
            no = 1;
            continue;
        }
        seen++;
        EXPECT_EQ(world.m[3][0], 0.0f);
        EXPECT_EQ(world.m[3][1], 0.0f);
        EXPECT_EQ(world.m[3][2], 0.0f);
    }
    EXPECT_EQ(seen, 2);
}

TEST_F(HostileLine, HugeCoordinatesAndWidthsDoNotOverflow) {
    Put({{2000000000, -2000000000, INT_MAX}, {INT_MIN, 1, -1}});
    Answer = IDYES;
    // From 20 to 40: every coordinate halves (exact halves going up), far from any overflow.
    DataLine(40);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{INT_MIN / 2, 1, 0}, {1000000000, -1000000000, 1073741824}}));
    // A width beyond any product: everything but a half step or more rounds to 0.
    DataLine(INT_MAX);
    for (const Cell &c : Cells())
        for (int v : {c.X, c.Y, c.Z})
            EXPECT_LE(std::abs(v), 40) << v;
    // And the drawing walk turns them into finite world positions.
    int no = 0, cp = 0;
    D3DXMATRIX world;
    for (bool more = DrawData(&no, &cp, &world); more; more = DrawData(&no, &cp, &world)) {
        if (no == 0) {
            no = 1;
            continue;
        }
        EXPECT_TRUE(std::isfinite(world.m[3][0]) && std::isfinite(world.m[3][1]) && std::isfinite(world.m[3][2]));
    }
}

} // namespace
