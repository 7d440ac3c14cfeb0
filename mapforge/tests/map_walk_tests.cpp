// The two walks: mesh slot names from the X-file list and world matrices from the cells, each
// driven the way its caller drives it (restart with 0, make the number non-zero after a call
// that left it 0).
#include <cstring>
#include <string>
#include <vector>

#include "support/map_fixture.h"

namespace {

using Walks = MapTest;

std::vector<XEntry> SlotWalk() {
    std::vector<XEntry> slots;
    int i = 0;
    char name[256];
    for (int guard = 0; guard < 1000 && XFileData(&i, name); ++guard) {
        slots.push_back({i, name});
        if (i == 0) i = 1;
    }
    return slots;
}

TEST_F(Walks, SlotWalkOverEmptyListNamesOnlyTheCheckPointMesh) {
    int i = 0;
    char name[256] = "unchanged";
    EXPECT_TRUE(XFileData(&i, name));
    EXPECT_STREQ(name, "check.x");
    EXPECT_EQ(i, 0);
    i = 1;
    std::strcpy(name, "unchanged");
    EXPECT_FALSE(XFileData(&i, name));
    EXPECT_STREQ(name, "unchanged");
}

TEST_F(Walks, SlotWalkGoesHeadToTailAndRestartsOnZero) {
    SetXEntries({{3, "c.x"}, {0, "zero.x"}, {1, "a.x"}});
    // An entry numbered 0 leaves the number at 0; the caller's reset to 1 lets the walk go on.
    const std::vector<XEntry> expected = {{0, "check.x"}, {3, "c.x"}, {0, "zero.x"}, {1, "a.x"}};
    EXPECT_EQ(SlotWalk(), expected);
    EXPECT_EQ(SlotWalk(), expected); // the next walk starts over
}

TEST_F(Walks, DrawWalkOverEmptyListYieldsNoCell) {
    int i = 0, flag = -5;
    D3DXMATRIX m;
    std::memset(&m, 0x5A, sizeof m);
    const D3DXMATRIX before = m;
    EXPECT_TRUE(DrawData(&i, &flag, &m));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(flag, -5);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    i = 1;
    EXPECT_FALSE(DrawData(&i, &flag, &m));
}

struct Drawn {
    int no, cp;
    float x, y, z;
    bool operator==(const Drawn &) const = default;
};

void PrintTo(const Drawn &d, std::ostream *os) {
    *os << "NO " << d.no << " CP " << d.cp << " at (" << d.x << ", " << d.y << ", " << d.z << ")";
}

TEST_F(Walks, DrawWalkYieldsEachCellWithItsWorldPosition) {
    LineW = 20;
    SetCells({{1, 0, 0, 102}, {0, 2, 3, 1}, {-1, 0, 5, -1}, {4, 4, 4, 1203}, {2, 2, 2, 0}});
    std::vector<Drawn> drawn;
    int i = 0, flag = 0;
    D3DXMATRIX m;
    ASSERT_TRUE(DrawData(&i, &flag, &m));
    i = 1;
    for (int guard = 0; guard < 100; ++guard) {
        std::memset(&m, 0, sizeof m);
        if (!DrawData(&i, &flag, &m)) break;
        // The world matrix is a pure translation.
        D3DXMATRIX t;
        D3DXMatrixTranslation(&t, m.m[3][0], m.m[3][1], m.m[3][2]);
        EXPECT_EQ(std::memcmp(&m, &t, sizeof m), 0);
        drawn.push_back({i, flag, m.m[3][0], m.m[3][1], m.m[3][2]});
        if (i == 0) i = 1;
    }
    const std::vector<Drawn> expected = {{2, 1, 20, 0, 0},
                                         {1, 0, 0, 40, 60},
                                         {-1, 0, -20, 0, 100},
                                         {3, 12, 80, 80, 80},
                                         {0, 0, 40, 40, 40}};
    EXPECT_EQ(drawn, expected);
}

} // namespace
