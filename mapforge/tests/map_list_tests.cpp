// The cell list's search, place, change and delete operations, driven as the map dialog
// drives them (a search with the same coordinates right before each), and the cell-width
// rescale.
#include <string>
#include <vector>

#include "support/map_fixture.h"

namespace {

const std::string NotFound = "データが見つかりません。";
const std::string OutOfRange = "範囲外の値が設定されています。";

enum class Kind { Place, Change, Delete, Search };

struct Op {
    Kind kind;
    int x, y, z;
    int a = 0; // Place: CP; Change: the fallback; Search: the expected cursor position
    int b = 0; // Place: NO; Change: the expected result
};

// Search: the expected cursor, 0 for the head sentinel, k for the k-th cell.
Op Place(int x, int y, int z, int cp, int no) {
    return {Kind::Place, x, y, z, cp, no};
}
Op Change(int x, int y, int z, int fallback, int expect) {
    return {Kind::Change, x, y, z, fallback, expect};
}
Op Delete(int x, int y, int z) {
    return {Kind::Delete, x, y, z};
}
Op Search(int x, int y, int z, int cursor) {
    return {Kind::Search, x, y, z, cursor};
}

struct PlacementCase {
    const char *name;
    std::vector<Cell> start; // head to tail
    std::vector<Op> ops;
    std::vector<Cell> result;
    std::vector<std::string> boxes;
};
void PrintTo(const PlacementCase &c, std::ostream *os) {
    *os << c.name;
}

int CursorIndex() {
    int k = 0;
    for (const Data *d = HeadData; d; d = d->Next, ++k)
        if (d == NextData) return k;
    return -1;
}

class Placement : public MapTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, GivesTheListAndMessages) {
    const PlacementCase &c = GetParam();
    SetCells(c.start);
    for (const Op &op : c.ops) {
        DataSerch(op.x, op.y, op.z);
        switch (op.kind) {
        case Kind::Place:
            DataSort(op.x, op.y, op.z, op.a, op.b);
            break;
        case Kind::Change:
            EXPECT_EQ(DataChange(op.x, op.y, op.z, op.a), op.b)
                << "DataChange(" << op.x << ", " << op.y << ", " << op.z << ")";
            break;
        case Kind::Delete:
            DataDelete(op.x, op.y, op.z);
            break;
        case Kind::Search:
            EXPECT_EQ(CursorIndex(), op.a)
                << "cursor after DataSerch(" << op.x << ", " << op.y << ", " << op.z << ")";
            break;
        }
    }
    EXPECT_EQ(Cells(), c.result);
    EXPECT_EQ(dialogs_->BoxTexts(), c.boxes);
    for (const RecordedBox &box : dialogs_->boxes) {
        EXPECT_EQ(box.caption, "ERROR");
        EXPECT_EQ(box.style, MB_OK | MB_ICONERROR);
        EXPECT_EQ(box.owner, nullptr);
    }
}

const PlacementCase PlacementCases[] = {
    {"EmptyList",
     {},
     {Search(3, 3, 3, 0), Change(3, 3, 3, 0, 0), Delete(3, 3, 3), Place(3, 3, 3, 0, 1)},
     {{3, 3, 3, 1}},
     {NotFound}},
    {"FiveCellsInOrderOfPlacing",
     {},
     {Place(0, 0, 0, 0, 1), Place(1, 0, 0, 0, 1), Place(0, 1, 0, 0, 1), Place(0, 0, 1, 0, 1),
      Place(1, 1, 1, 0, 1)},
     {{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}},
     {}},
    {"PhaseYRunsPastOtherX",
     {},
     {Place(5, 9, 0, 0, 1), Place(4, 7, 0, 0, 2), Place(5, 3, 0, 0, 3), Search(5, 3, 0, 2),
      Change(5, 3, 0, -7, 3)},
     {{5, 9, 0, 1}, {4, 7, 0, 2}, {5, 3, 0, 3}},
     {}},
    {"UnorderedListFromAFile",
     {{1, 1, 1, 4}, {5, 5, 5, 6}},
     {Search(5, 5, 5, 0), Change(5, 5, 5, -7, -7), Delete(5, 5, 5), Place(5, 5, 5, 0, 9)},
     {{5, 5, 5, 9}, {1, 1, 1, 4}, {5, 5, 5, 6}},
     {NotFound}},
    {"OutOfRangeWorksAtTheFront",
     {{1, 1, 1, 1}},
     {Search(-1000, 0, 0, 0), Place(-1000, 0, 0, 1, 2)},
     {{-1000, 0, 0, 102}, {1, 1, 1, 1}},
     {OutOfRange, OutOfRange}},
    {"FarCellsAreInTheGrid",
     {{1, 1, 1, 1}},
     {Place(250, 0, 0, 1, 2), Place(-998, -5, 3000, 0, 3), Search(250, 0, 0, 0)},
     {{250, 0, 0, 102}, {1, 1, 1, 1}, {-998, -5, 3000, 3}},
     {}},
    {"CodeMinusOneInsertsNothing", {}, {Place(2, 2, 2, 0, -1)}, {}, {}},
    {"CodeMinusOneOverwritesACell",
     {{2, 2, 2, 5}},
     {Place(2, 2, 2, 0, -1), Change(2, 2, 2, 8, -1)},
     {{2, 2, 2, -1}},
     {}},
    {"TailSentinelIsNoCell",
     {},
     {Change(-999, -999, -999, 4, 4), Delete(-999, -999, -999)},
     {},
     {OutOfRange, OutOfRange, NotFound}},
    {"ChangeThenDeleteACell",
     {{7, 0, 0, 1}},
     {Place(3, 3, 3, 0, 1), Place(3, 3, 3, 1, 2), Change(3, 3, 3, 0, 102), Delete(3, 3, 3),
      Change(3, 3, 3, 0, 0)},
     {{7, 0, 0, 1}},
     {}},
    {"DeleteKeepsTheOthersLinked",
     {{9, 0, 0, 1}, {5, 0, 0, 2}, {1, 0, 0, 3}},
     {Delete(5, 0, 0), Delete(1, 0, 0), Delete(9, 0, 0), Place(4, 4, 4, 0, 1)},
     {{4, 4, 4, 1}},
     {}},
    // Typed-in numbers as large as the fields allow wrap like 32-bit arithmetic instead of
    // overflowing: 2147483647 * 100 + 5 is -95 modulo 2^32.
    {"HugeCpWraps", {}, {Place(1, 1, 1, 2147483647, 5)}, {{1, 1, 1, -95}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Placement, ::testing::ValuesIn(PlacementCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct LineCase {
    const char *name;
    int old_width;
    int new_width;
    int answer;
    std::vector<Cell> before;
    std::vector<Cell> after;
};
void PrintTo(const LineCase &c, std::ostream *os) {
    *os << c.name;
}

class Rescale : public MapTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Rescale, AsksRescalesAndSetsTheWidth) {
    const LineCase &c = GetParam();
    LineW = c.old_width;
    SetCells(c.before);
    dialogs_->AnswerBoxes({c.answer});
    DataLine(c.new_width);
    EXPECT_EQ(Cells(), c.after);
    EXPECT_EQ(LineW, c.new_width);
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].text, "Line幅に合わせてデータを変更");
    EXPECT_EQ(dialogs_->boxes[0].caption, "LineW変更");
    EXPECT_EQ(dialogs_->boxes[0].style, 36u);
    EXPECT_EQ(dialogs_->boxes[0].owner, nullptr);
}

const LineCase LineCases[] = {
    // 80/30 = 2 r 20 (>= 15: up), 100/30 = 3 r 10, 60/30 = 2 r 0.
    {"From20To30", 20, 30, IDYES, {{4, 5, 3, 7}, {0, 3, 4, 8}}, {{3, 3, 2, 7}, {0, 2, 3, 8}}},
    // 60/40 = 1 r 20: an exact half goes up.
    {"From20To40", 20, 40, IDYES, {{3, 3, 3, 1}}, {{2, 2, 2, 1}}},
    // 7/5 = 1 r 2, threshold 5/2 = 2: an odd width rounds (w-1)/2 up.
    {"From1To5", 1, 5, IDYES, {{7, 6, 5, 1}}, {{2, 1, 1, 1}}},
    // -80/30 = -2 r -20: negative coordinates truncate toward zero.
    {"NegativeTruncates", 20, 30, IDYES, {{-4, -5, -1, 1}}, {{-2, -3, 0, 1}}},
    {"SmallestRescaledWidth", 1, 2, IDYES, {{3, 4, 0, 1}}, {{2, 2, 0, 1}}},
    {"NoKeepsCoordinates", 20, 30, IDNO, {{4, 5, 3, 7}}, {{4, 5, 3, 7}}},
    // Below 2 there is no half step to round to: coordinates stay, the width is taken.
    {"WidthOneKeepsCoordinates", 20, 1, IDYES, {{4, 5, 3, 7}}, {{4, 5, 3, 7}}},
    {"WidthZeroKeepsCoordinates", 20, 0, IDYES, {{4, 5, 3, 7}}, {{4, 5, 3, 7}}},
    {"NegativeWidthKeepsCoordinates", 20, -5, IDYES, {{4, 5, 3, 7}}, {{4, 5, 3, 7}}},
    // From a width below 1 every cell sat at the origin or mirrored: a rescale would fold
    // the whole map onto one cell, so the grid coordinates stay.
    {"FromWidthZeroKeepsCoordinates", 0, 20, IDYES, {{4, 5, 3, 7}}, {{4, 5, 3, 7}}},
    {"FromNegativeWidthKeepsCoordinates", -5, 20, IDYES, {{4, 5, 3, 7}}, {{4, 5, 3, 7}}},
    // 64-bit intermediate: 20 * 2e9 does not fit in 32 bits.
    {"LargeCoordinate", 20, 40, IDYES, {{2000000000, 0, 1, 1}}, {{1000000000, 0, 1, 1}}},
    {"EmptyList", 20, 30, IDYES, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Rescale, ::testing::ValuesIn(LineCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
