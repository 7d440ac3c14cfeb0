// The real mapforge, run with --render in a scratch map folder; its pictures are read back.
#include "view_process.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <array>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>

namespace {

constexpr unsigned Blue = 0x0000FF, Red = 0xFF0000, Green = 0x00FF00, Yellow = 0xFFFF00,
                   Cyan = 0x00FFFF, OverlayGreen = 0x32B400;

// A map file in the writer's layout.
std::string MapText(const std::string &xfiles, const std::vector<std::array<int, 4>> &cells) {
    std::string s = "XFileName " + xfiles + " ChipData ";
    for (const auto &c : cells) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%03d %03d %03d %03d ", c[0], c[1], c[2], c[3]);
        s += buf;
    }
    return s + "-999-999-999-01";
}

// The overlay's two lines fit in this corner.
bool InOverlay(int x, int y) { return x < 200 && y < 48; }

}  // namespace

TEST(ViewRender, EmptyMapIsClearColourApartFromTheOverlay) {
    ScratchDir dir;
    QImage img = Render(dir, {});
    ASSERT_EQ(img.size(), QSize(640, 480));
    int stray = 0, text = 0;
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++) {
            unsigned c = ColourAt(img, {x, y});
            if (InOverlay(x, y))
                text += c == OverlayGreen;
            else
                stray += c != Blue;
        }
    EXPECT_EQ(stray, 0) << "pixels other than the clear colour outside the overlay";
    EXPECT_GT(text, 40) << "the overlay's text is missing or not in 0x32B400";
}

TEST(ViewRender, OneCellAtTheOriginIsAtTheCentreAndTheCameraMovesIt) {
    ScratchDir dir;
    dir.CopyFixture("red.x", "data/xfile/red.x");
    dir.Write("vol.txt", MapText("1 red.x", {{0, 0, 0, 1}}));
    QImage start = Render(dir, {"--map", "vol.txt"});
    EXPECT_TRUE(Near(ColourAt(start, {320, 240}), Red)) << Hex(ColourAt(start, {320, 240}));
    // The quad is 12 units wide: 15 units off the cell is background.
    EXPECT_EQ(ColourAt(start, ProjectStart(15, 0, 0)), Blue);
    EXPECT_EQ(ColourAt(start, ProjectStart(0, 15, 0)), Blue);

    QImage moved = Render(dir, {"--map", "vol.txt", "--camera", "40,20,-200,0,0"});
    EXPECT_EQ(ColourAt(moved, {320, 240}), Blue);
    Pixel p = ProjectStart(0, 0, 0, 40, 20, -200);
    EXPECT_TRUE(Near(ColourAt(moved, p), Red)) << Hex(ColourAt(moved, p));
}

TEST(ViewRender, CellCoordinatesTimesLineWPlaceTheMesh) {
    struct Case {
        int x, y, z;
    };
    const Case cases[] = {{3, 0, 0}, {0, 2, 0}, {-5, -3, 0}, {2, 1, 6}, {-1, 0, -4}, {6, -4, 2}};
    ScratchDir dir;
    dir.CopyFixture("red.x", "data/xfile/red.x");
    std::vector<std::array<int, 4>> cells;
    for (const Case &c : cases)
        cells.push_back({c.x, c.y, c.z, 1});
    dir.Write("vol.txt", MapText("1 red.x", cells));
    QImage img = Render(dir, {"--map", "vol.txt"});
    for (const Case &c : cases) {
        SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                     std::to_string(c.z));
        float wx = c.x * 20.0f, wy = c.y * 20.0f, wz = c.z * 20.0f;
        Pixel at = ProjectStart(wx, wy, wz);
        EXPECT_TRUE(Near(ColourAt(img, at), Red)) << Hex(ColourAt(img, at));
        EXPECT_EQ(ColourAt(img, ProjectStart(wx + 9, wy, wz)), Blue);
        EXPECT_EQ(ColourAt(img, ProjectStart(wx, wy - 8, wz)), Blue);
    }
    EXPECT_EQ(ColourAt(img, {320, 240}), Blue);
}

TEST(ViewRender, SlotRules) {
    // Slot 3's file is missing and the yellow mesh is numbered 7: neither draws anything.
    struct Case {
        const char *what;
        int x, y, code;
        unsigned object;  // colour at the cell, Blue for nothing
        bool mark;        // the check-point mesh (slot 0) above it
    };
    const Case cases[] = {
        {"NO 1", -6, 0, 1, Red, false},
        {"NO 2", -4, 0, 2, Green, false},
        {"NO 3, its file missing", -2, 0, 3, Blue, false},
        {"CP 1 NO 1", 0, 0, 101, Red, true},
        {"CP 1 NO 0 draws nothing, not even the mark", 2, 0, 100, Blue, false},
        {"CP 1 NO 5 draws the mark only", 4, 0, 105, Blue, true},
        {"NO 7, named by the map but no slot", 6, 0, 7, Blue, false},
        {"CP 2 NO 2", -6, -4, 202, Green, true},
        {"NO 5", -4, -4, 5, Blue, false},
        {"code -1", 0, -4, -1, Blue, false},
        {"CP 3 NO 3, slot 3 empty: the mark still shows", 4, -4, 303, Blue, true},
        {"code 0", 6, -4, 0, Blue, false},
    };
    ScratchDir dir;
    dir.CopyFixture("mark.x", "data/xfile/check.x");
    dir.CopyFixture("red.x", "data/xfile/red.x");
    dir.CopyFixture("green.x", "data/xfile/green.x");
    dir.CopyFixture("yellow.x", "data/xfile/yellow.x");
    std::vector<std::array<int, 4>> cells;
    for (const Case &c : cases)
        cells.push_back({c.x, c.y, 0, c.code});
    dir.Write("vol.txt", MapText("1 red.x 2 green.x 3 absent.x 7 yellow.x", cells));
    QImage img = Render(dir, {"--map", "vol.txt"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned object = ColourAt(img, ProjectStart(c.x * 20.0f, c.y * 20.0f, 0));
        unsigned mark = ColourAt(img, ProjectStart(c.x * 20.0f, c.y * 20.0f + 11, 0));
        EXPECT_TRUE(Near(object, c.object)) << Hex(object) << " wanted " << Hex(c.object);
        EXPECT_TRUE(Near(mark, c.mark ? Cyan : Blue)) << Hex(mark);
    }
}

TEST(ViewRender, TexturedMeshShowsItsTextureAndWithoutItItsMaterialColour) {
    ScratchDir dir;
    // The X file names "tex\Stripes.PNG": a Windows separator and another case.
    dir.CopyFixture("striped.x", "data/xfile/striped.x");
    dir.Write("vol.txt", MapText("1 striped.x", {{0, 0, 0, 1}}));
    QImage tex(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            tex.setPixel(x, y, x < 32 ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
    std::filesystem::create_directories(dir / "tex");
    ASSERT_TRUE(tex.save(QString::fromStdString(dir / "tex/stripes.png"), "PNG"));

    // The material is yellow; modulated with the texture, red and green stay themselves.
    QImage with = Render(dir, {"--map", "vol.txt"});
    unsigned left = ColourAt(with, ProjectStart(-3, 0, 0)), right = ColourAt(with, ProjectStart(3, 0, 0));
    EXPECT_TRUE(Near(left, Red)) << Hex(left);
    EXPECT_TRUE(Near(right, Green)) << Hex(right);

    std::filesystem::remove(dir / "tex/stripes.png");
    QImage without = Render(dir, {"--map", "vol.txt"});
    left = ColourAt(without, ProjectStart(-3, 0, 0));
    right = ColourAt(without, ProjectStart(3, 0, 0));
    EXPECT_TRUE(Near(left, Yellow)) << Hex(left);
    EXPECT_TRUE(Near(right, Yellow)) << Hex(right);
}

// The copies of a slot's mesh drawn by instancing (each moved by a small vertex program) show
// the picture of copies moved beforehand (MAPFORGE_NO_INSTANCING=1), to the pixel: the sample
// meshes (one textured, several materials) and check-point marks, lit from the start camera
// and from one turned and pitched, so that the lights and normals go through the view.
TEST(ViewRender, InstancedCopiesShowThePictureOfCopiesMovedBeforehand) {
    ScratchDir dir;
    std::filesystem::copy(std::string(MAPFORGE_SAMPLES) + "/data", dir / "data",
                          std::filesystem::copy_options::recursive);
    std::vector<std::array<int, 4>> cells;
    int n = 0;
    for (int x = -4; x <= 4; x++)
        for (int y = -1; y <= 1; y++)
            for (int z = 0; z <= 8; z++, n++)
                cells.push_back({x, y, z, 1 + n % 3 + (n % 5 == 0 ? 100 : 0)});
    dir.Write("vol.txt", MapText("1 crate.x 2 tree.x 3 house.x", cells));
    for (const char *camera : {"0,0,-200,0,0", "-170,90,-60,25,50"}) {
        SCOPED_TRACE(camera);
        const std::vector<std::string> args = {"--map", "vol.txt", "--camera", camera};
        const QImage instanced = Render(dir, args);
        const QImage moved = Render(dir, args, {"MAPFORGE_NO_INSTANCING=1"});
        ASSERT_EQ(instanced.size(), moved.size());
        long differing = 0, drawn = 0;
        for (int y = 0; y < moved.height(); y++)
            for (int x = 0; x < moved.width(); x++) {
                const unsigned a = ColourAt(instanced, {x, y}), b = ColourAt(moved, {x, y});
                differing += !Near(a, b);
                drawn += !InOverlay(x, y) && b != Blue;
            }
        EXPECT_EQ(differing, 0);
        // The cells cover much of the picture: the comparison is of something drawn.
        EXPECT_GT(drawn, moved.width() * moved.height() / 10);
    }
}

// What blends is drawn in the list's order, each cell's object before its mark, as the walk
// draws cell by cell: a half-transparent square shows what was drawn before it, and hides
// what comes after it behind it (it writes the depth). The batches draw slot by slot, which
// gives another picture for such maps; the same cells in the other list order tell the two
// apart. A file holds the list in reverse order.
TEST(ViewRender, TranslucentCellsAreDrawnInTheListsOrder) {
    struct Case {
        const char *what;
        std::vector<std::array<int, 4>> file_cells;  // the list's last cell first
        unsigned centre;
    } cases[] = {
        // Red (slot 2) behind, first in the list; the half green (slot 1) in front after it.
        {"green over red", {{0, 0, 0, 1}, {0, 0, 1, 2}}, 0xAAAB00},
        // The half green first: over the clear colour, and the red behind it is hidden.
        {"green over blue", {{0, 0, 1, 2}, {0, 0, 0, 1}}, 0x00ABAA},
        // The same with the green as a check-point mark of an empty-object cell in front.
        {"mark over red", {{0, 0, 0, 103}, {0, 0, 1, 2}}, 0xAAAB00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.CopyFixture("half_green.x", "data/xfile/half_green.x");
        dir.CopyFixture("half_green.x", "data/xfile/check.x");
        dir.CopyFixture("red.x", "data/xfile/red.x");
        dir.Write("vol.txt", MapText("1 half_green.x 2 red.x", c.file_cells));
        QImage img = Render(dir, {"--map", "vol.txt"});
        EXPECT_TRUE(Near(ColourAt(img, {320, 240}), c.centre)) << Hex(ColourAt(img, {320, 240}));
    }
}
