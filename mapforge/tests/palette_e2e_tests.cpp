// The palette (F3), the brush keys, a new map (Ctrl+N) and the recent files, on the real
// editor under a private X server (see support/editor_session.h): meshes given to slots in
// the palette, cells placed with the brush, the saved map's text and what the screen shows.
#include "support/editor_session.h"

#include <QRect>

#include <cstdio>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr unsigned Red = 0xFF0000, Green = 0x00FF00, Yellow = 0xFFFF00;

// A square facing the start camera (-z), of half side half, z before the cell's middle, in one
// colour: the view's light shines along +z, so the square shows its colour whole.
std::string Square(unsigned rgb, float half, float z) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "xof 0303txt 0032\n"
                  "Mesh {\n 4;\n %g;%g;%g;,\n %g;%g;%g;,\n %g;%g;%g;,\n %g;%g;%g;;\n"
                  " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
                  " MeshNormals {\n  1;\n  0.0;0.0;-1.0;;\n  2;\n  3;0,0,0;,\n  3;0,0,0;;\n }\n"
                  " MeshMaterialList {\n  1;\n  2;\n  0,\n  0;;\n"
                  "  Material {\n   %g;%g;%g;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n"
                  "   0.0;0.0;0.0;;\n  }\n }\n}\n",
                  -half, -half, -z, -half, half, -z, half, half, -z, half, -half, -z,
                  ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    return text;
}

// The map text with an XFileName section ("1 a.x 2 b.x ") and these cells in file order.
std::string MapWith(const std::string &entries, const std::vector<std::vector<int>> &cells) {
    return "XFileName " + entries + MapText(cells).substr(std::string("XFileName ").size());
}

class Palette : public EditorSession {
  protected:
    void SetUp() override {
        EditorSession::SetUp();
        // The mesh list, sorted: check.x, m1.x, m2.x. The check-point mesh stands before the
        // others, so that a cell with both shows it.
        Write("data/xfile/check.x", Square(Yellow, 9, 9.5f));
        Write("data/xfile/m1.x", Square(Red, 8, 8));
        Write("data/xfile/m2.x", Square(Green, 8, 8));
    }
    // F3, then keys in the palette window; the view gets the focus back.
    void InPalette(const std::string &keys) {
        FocusMain();
        if (x_.WaitWindow("^Palette$", 1ms).empty()) Keys("F3");
        const std::string id = FocusWindow("Palette");
        if (!id.empty() && !keys.empty()) Keys(keys);
        FocusMain();
    }
    bool TitleBecomes(const std::string &title) {
        return WaitFor([&] { return Title() == title; }, 20s);
    }
    // Until the middle of the view shows the colour (the nearest cell's square there).
    bool MiddleShows(unsigned rgb) {
        // The map as it is drawn: a pointer over the cells would put the ghost of the next
        // one over them. Over the sky it points at nothing (and the view keeps the focus).
        Hover({320, 5});
        return WaitFor(
            [&] {
                const QImage s = Screen();
                return !s.isNull() && Near(ColourAt(s, Middle), rgb);
            },
            20s);
    }
    // The save dialog of a map without a file: the name typed into it.
    std::string SaveAs(const std::string &name) {
        FocusMain();
        Keys("ctrl+s");
        FocusWindow("保存");
        Type(name);
        Keys("Return");
        std::string text;
        WaitFor([&] { return (text = Read(name)).find("-999-999-999-01") != std::string::npos; },
                20s);
        return text;
    }
    // The start camera looks through the middle of every cell (0, 0, z).
    const Pixel Middle = ProjectStart(0, 0, 90);
};

} // namespace

// From nothing: slots given in the palette, a new map that keeps them, cells placed with the
// brush the keys pick (1, 2, 3, P), the check-point mesh drawn without any map load, and the
// saved file with the palette's XFileName section.
TEST_F(Palette, ANewMapWithThePalettesSlotsIsBuiltWithTheBrushKeysAndSaved) {
    StartEditor({});
    EXPECT_EQ(Title(), "無題 - Direct X");
    // No map was loaded, and the check-point mesh is there: a check-point with slot 3, which
    // has no mesh yet, shows it alone.
    MapDialog("Tab Tab 6 Tab 3 Tab 1 Tab Tab Tab space");
    EXPECT_TRUE(MiddleShows(Yellow)) << "the check-point mesh is not loaded at start";
    // Each mesh of the list has its picture, drawn with its own colour (none chosen yet, so
    // none is tinted as the chosen one).
    InPalette("");
    const std::string palette_id = x_.WaitWindow("^Palette$");
    const auto previews = [&] {
        const QImage shown = x_.Grab(palette_id);
        for (const unsigned colour : {Yellow, Red, Green}) {
            int n = 0;
            for (int y = 0; y < shown.height(); y++)
                for (int x = 0; x < shown.width(); x++)
                    n += Near(ColourAt(shown, {x, y}), colour);
            if (n < 200) return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitFor(previews, 20s)) << "a preview is missing";
    // m1.x to slot 1, m2.x to slot 2: the map has changed.
    InPalette("alt+m Home Down alt+1 Down alt+2");
    ASSERT_TRUE(TitleBecomes("*無題 - Direct X")) << Title();
    // Beside the view, never over its picture.
    const QRect view = x_.Geometry(main_), palette = x_.Geometry(x_.WaitWindow("^Palette$"));
    EXPECT_EQ(view.size(), QSize(640, 480));
    EXPECT_FALSE(palette.isEmpty());
    EXPECT_FALSE(palette.intersects(view)) << palette.x() << "," << palette.y();

    // Ctrl+N asks first; No starts the new map, which has nothing unsaved.
    Keys("ctrl+n");
    Answer("mapforge", "n");
    ASSERT_TRUE(TitleBecomes("無題 - Direct X")) << Title();

    // The first cell from the dialog (its Apply sets the brush, NO 2, as ever), then the
    // keys' brushes, each click on the face of the cell placed before.
    MapDialog("Tab Tab 5 Tab 2 Tab Tab Tab Tab space");
    EXPECT_TRUE(MiddleShows(Green)) << "slot 2 is not drawn with m2.x";
    Keys("1");
    Click(Middle);
    EXPECT_TRUE(MiddleShows(Red)) << "key 1 did not place slot 1";
    Keys("p");
    Click(Middle);
    EXPECT_TRUE(MiddleShows(Yellow)) << "the check-point is not drawn";
    Keys("p 2");
    Click(Middle);
    EXPECT_TRUE(MiddleShows(Green)) << "key 2 (and P again) did not place slot 2 alone";
    Keys("3");
    Click(Middle);

    EXPECT_EQ(SaveAs("new.txt"),
              MapWith("1 m1.x 2 m2.x ",
                      {{0, 0, 1, 3}, {0, 0, 2, 2}, {0, 0, 3, 101}, {0, 0, 4, 1}, {0, 0, 5, 2}}));
    EXPECT_TRUE(TitleBecomes("new.txt - Direct X")) << Title();
}

// A slot given another mesh is one step: the view draws the new mesh, Ctrl+Z brings back the
// old one and the saved state, Ctrl+Y the new one.
TEST_F(Palette, ASlotsMeshIsUndoneAndRedoneInOneStep) {
    const std::string before = MapWith("1 m1.x ", {{0, 0, 5, 1}});
    Write("t.txt", before);
    StartEditor({"--map", "t.txt"});
    Answer("SUCCESS", "Return"); // the map's X file, named
    ASSERT_TRUE(MiddleShows(Red));

    InPalette("alt+m Home Down Down alt+1"); // m2.x
    ASSERT_TRUE(TitleBecomes("*t.txt - Direct X")) << Title();
    EXPECT_TRUE(MiddleShows(Green));

    Keys("ctrl+z");
    EXPECT_TRUE(TitleBecomes("t.txt - Direct X")) << Title();
    EXPECT_TRUE(MiddleShows(Red));
    EXPECT_EQ(Save("t.txt"), before);

    Keys("ctrl+y");
    EXPECT_TRUE(TitleBecomes("*t.txt - Direct X")) << Title();
    EXPECT_TRUE(MiddleShows(Green));
    EXPECT_EQ(Save("t.txt"), MapWith("1 m2.x ", {{0, 0, 5, 1}}));
}

// The maps opened last are kept in the user's settings (here in the test's own folder) and
// open again from the palette after a restart, from their own folders.
TEST_F(Palette, RecentFilesSurviveARestartAndOpenFromThePalette) {
    fs::create_directories(dir_ / "maps");
    Write("maps/a.txt", MapText({{0, 0, 5, 1}}));
    Write("b.txt", MapText({{0, 0, 5, 2}}));
    for (const char *map : {"maps/a.txt", "b.txt"}) {
        StartEditor({"--map", map});
        Keys("Escape");
        ASSERT_EQ(WaitExit(), 0) << map;
    }
    const std::string settings = Read("config/mapforge/mapforge.conf");
    EXPECT_NE(settings.find("b.txt"), std::string::npos) << settings;

    StartEditor({});
    // Newest first: b.txt, then maps/a.txt.
    InPalette("alt+r Home Down Return");
    Answer("SUCCESS", "Return"); // MapData
    ASSERT_TRUE(TitleBecomes("a.txt - Direct X")) << Title();
    // Saved where it was opened from: its folder is the current one.
    EXPECT_EQ(Save("maps/a.txt"), MapText({{0, 0, 5, 1}}));
}
