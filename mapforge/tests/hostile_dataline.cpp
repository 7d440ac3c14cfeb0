// DataLine, the map dialog's LINE change, with widths that leave nothing sound to divide by
// (0, 1, negative) and with coordinates near the ends of the int range: no division by zero,
// no overflow, no coordinate that flips its sign or lands on the map file's terminator, the
// question asked every time, LineW always taken, and the drawing walk still placing every
// cell. And the dialog's Apply at X = -999, the terminator, which must store nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "edit/file_commands.h"
#include "edit/list_commands.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"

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

// Rescaling that would leave the int range (or put X on the file's terminator) keeps the
// cell's old coordinates, all three, and a box says how many cells were kept.
struct Overflow {
    const char *name;
    int from, to;
    std::vector<Cell> before, after;
    int kept;
};

const Overflow Overflows[] = {
    // 300,000,000 * 20 / 2 is 3,000,000,000, which wrapped to -1,294,967,296.
    {"BeyondIntMax", 20, 2, {{300000000, 1, 2}, {5, 6, 7}}, {{300000000, 1, 2}, {50, 60, 70}}, 1},
    {"BeyondIntMin", 20, 2, {{1, -300000000, 2}}, {{1, -300000000, 2}}, 1},
    {"OnlyZ", 40, 3, {{1, 2, INT_MAX}, {-1, -2, INT_MIN}}, {{1, 2, INT_MAX}, {-1, -2, INT_MIN}}, 2},
    // -1998 from width 10 to 20 is -999: the cell would end the file's cells.
    {"OntoTheTerminator", 10, 20, {{-1998, 4, 4}, {-1996, 4, 4}}, {{-1998, 4, 4}, {-998, 2, 2}}, 1},
    {"NothingKept", 20, 2, {{100, 100, 100}}, {{1000, 1000, 1000}}, 0},
};

class HostileOverflow : public HostileLine, public ::testing::WithParamInterface<Overflow> {};

TEST_P(HostileOverflow, KeepsTheCellAndSaysHowMany) {
    const Overflow &c = GetParam();
    LineW = c.from;
    Put(c.before);
    const std::vector<Cell> before_in_list = Cells();
    std::vector<Cell> after_in_list;
    for (std::size_t k = c.after.size(); k-- > 0;) after_in_list.push_back(c.after[k]);
    Answer = IDYES;
    DataLine(c.to);
    EXPECT_EQ(Cells(), after_in_list);
    EXPECT_EQ(LineW, c.to);
    std::vector<std::string> want = {Question};
    if (c.kept > 0)
        want.push_back("ERROR: 範囲外になる " + std::to_string(c.kept) +
                       " 個のデータは変更しませんでした。");
    EXPECT_EQ(Asked, want);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileOverflow, ::testing::ValuesIn(Overflows),
                         [](const auto &info) { return std::string(info.param.name); });

// Apply at X = -999: the range box, nothing stored, and a save then load keeps every cell.
TEST_F(HostileLine, ApplyAtTheTerminatorStoresNothing) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("mapforge-terminator-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Put({{1, 1, 1}});
    for (const Cell &c : {Cell{-999, 0, 0}, Cell{-999, 5, 5}}) {
        DataSerch(c.X, c.Y, c.Z);
        DataSort(c.X, c.Y, c.Z, 0, 1);
    }
    DataSerch(2, 2, 2);
    DataSort(2, 2, 2, 0, 1);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{2, 2, 2}, {1, 1, 1}}));
    const std::string range = "ERROR: 範囲外の値が設定されています。";
    EXPECT_EQ(Asked, (std::vector<std::string>{range, range}));

    std::strcpy(FileName, "terminator.txt");
    DataSave();
    DataAllFree();
    ListInit();
    ListUpInit();
    DataLoad();
    EXPECT_EQ(Cells(), (std::vector<Cell>{{2, 2, 2}, {1, 1, 1}}));
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
}

} // namespace
