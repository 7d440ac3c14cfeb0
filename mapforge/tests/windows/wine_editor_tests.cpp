// The Windows build of the editor (platform/win32/), run under Wine on a private Xvfb as a
// user works it: its picture of the sample map beside the Linux build's, the map dialog from
// its resource template, a save, the question about unsaved work, the palette (F3) with the
// recent files kept in the registry, and a box filled by one left drag. The program comes
// through windows/mapforge-wine.sh from scripts/test-windows.sh (MAPFORGE_TEST_WINE,
// MAPFORGE_TEST_EXE); without them every test skips.
#include "support/editor_session.h"

#include <QImage>

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool WindowsBuildNamed() {
    const char *exe = std::getenv("MAPFORGE_TEST_EXE");
    return exe && *exe && std::getenv("MAPFORGE_TEST_WINE");
}

// The overlay's two lines (frame rate, camera) are drawn by each system's own fonts (GDI,
// Qt): the rows they take are left out of the comparison.
constexpr int OverlayRows = 40;
// Both builds draw with Mesa's llvmpipe, but through different contexts (WGL under Wine with
// its own depth buffer, Qt's GLX): colours may differ by a few levels and a few edge pixels by
// more. A pixel differs when a channel is more than Tolerance levels off; at most
// MaxDifferingShare of them may.
constexpr int Tolerance = 8;
constexpr double MaxDifferingShare = 0.01;

class WineEditor : public EditorSession {
  protected:
    void SetUp() override {
        if (!WindowsBuildNamed()) GTEST_SKIP() << "no Windows build named (scripts/test-windows.sh)";
        EditorSession::SetUp();
    }
};

// Renders the map folder's map with both builds and compares the pictures.
void ExpectSamePicture(WineEditor *t, const std::string &folder, const std::string &map,
                       const std::string &camera) {
    const std::vector<std::string> args = {"--workdir", folder, "--map",   map,
                                           "--camera",  camera, "--render"};
    const auto render = [&](const std::string &program, const std::string &png) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(png);
        pid_t pid = SpawnProcess(argv, t->x_.Env(), t->dir_, t->dir_ / (png + ".log"));
        const int code = WaitProcess(pid, 120s);
        StopProcess(pid);
        EXPECT_EQ(code, 0) << program << ":\n" << t->Read(png + ".log");
        return QImage(QString::fromStdString((t->dir_ / png).string()))
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage windows = render(MAPFORGE_BIN, "windows.png");
    const QImage linux = render(MAPFORGE_LINUX_BIN, "linux.png");
    ASSERT_EQ(windows.size(), QSize(640, 480));
    ASSERT_EQ(linux.size(), windows.size());
    long differing = 0, compared = 0, blue = 0;
    for (int y = OverlayRows; y < linux.height(); y++)
        for (int x = 0; x < linux.width(); x++) {
            const QRgb a = linux.pixel(x, y), b = windows.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            differing += d > Tolerance;
            compared++;
            blue += (b & 0xFFFFFF) == 0x0000FF;
        }
    EXPECT_LE(differing, static_cast<long>(MaxDifferingShare * static_cast<double>(compared)))
        << differing << " of " << compared << " pixels differ by more than " << Tolerance;
    // The map is drawn, not only the clear colour: at least 5% of the picture.
    EXPECT_LT(blue, compared * 19 / 20);
}

// The samples: three meshes, one of them with a BMP texture (decoded by WIC on Windows).
TEST_F(WineEditor, TheSampleMapsPictureIsTheLinuxBuilds) {
    fs::copy(MAPFORGE_SAMPLES, dir_ / "samples", fs::copy_options::recursive);
    ExpectSamePicture(this, "samples", "vol.txt", "0,40,-150,0.3,0.2");
}

// One square in each of the X file's other encodings: binary, and both compressed forms
// (zlib, linked into the Windows program); the samples are text.
TEST_F(WineEditor, EveryEncodingOfAnXFileDrawsAsOnLinux) {
    const fs::path meshes = dir_ / "encodings" / "data" / "xfile";
    fs::create_directories(meshes);
    for (const char *file : {"red_bin.x", "red_tzip.x", "red_bzip.x"})
        fs::copy_file(fs::path(VIEW_TEST_DATA_DIR) / file, meshes / file);
    std::ofstream(dir_ / "encodings" / "squares.txt", std::ios::binary)
        << "XFileName 1 red_bin.x 2 red_tzip.x 3 red_bzip.x ChipData "
           "-02 001 000 001 002 001 000 002 000 -01 000 003 -999-999-999-01";
    ExpectSamePicture(this, "encodings", "squares.txt", "0,0,-60,0,0");
}

TEST_F(WineEditor, TheMapDialogAppliesASaveWritesItAndQuittingAsksAboutUnsavedWork) {
    Write("t.txt", MapText({{0, 0, 0, 1}}));
    StartEditor({"--map", "t.txt"});
    ASSERT_FALSE(main_.empty());

    // F1: the dialog from the template, the X field focused with its text selected; tab
    // order X, Y, Z, NO, CP, LINE, 乱数, 決定 as in the template.
    Keys("F1");
    std::string dialog = FocusWindow("Dialog");
    ASSERT_FALSE(dialog.empty());
    Type("2");
    Keys("Tab");
    Type("3");
    Keys("Tab");
    Type("4");
    Keys("Tab");
    Type("5");
    Keys("Tab");
    Type("0");
    Keys("Tab Tab Tab space");  // LINE, 乱数, then 決定 pressed
    Keys("alt+F4");
    ASSERT_TRUE(x_.WaitGone(dialog)) << "the map dialog stays open";
    EXPECT_EQ(Title(), "*t.txt - Direct X");

    const std::string saved = Save("t.txt");
    EXPECT_EQ(saved, MapText({{0, 0, 0, 1}, {2, 3, 4, 5}}));

    // New unsaved work; Escape asks, and Cancel keeps the editor; the close box asks too, and
    // No quits without saving.
    Keys("F1");
    dialog = FocusWindow("Dialog");
    ASSERT_FALSE(dialog.empty());
    Type("7");
    Keys("Tab");
    Type("7");
    Keys("Tab");
    Type("7");
    Keys("Tab");
    Type("6");
    Keys("Tab Tab Tab Tab space alt+F4");
    ASSERT_TRUE(x_.WaitGone(dialog)) << "the map dialog stays open";
    FocusMain();
    Keys("Escape");
    Answer("mapforge", "Escape");
    x_.CloseBox(main_);
    Answer("mapforge", "Tab space");
    EXPECT_EQ(WaitExit(60s), 0);
    EXPECT_EQ(Read("t.txt"), saved);
}

// The mouse as on Linux (editing_e2e_tests.cpp): a click on the build plane places a cell, a
// right drag turns, Shift + click erases, the wheel zooms toward the pointer; and F12 writes
// the view beside the map.
TEST_F(WineEditor, TheWheelClicksARightDragAndF12WorkAsOnLinux) {
    Write("t.txt", MapText({}));
    StartEditor({"--map", "t.txt"});
    const Pixel middle = {320, 240}, low = {320, 400};
    // The ray through pixel (320, 400) meets the build plane (y -10) 25.9 ahead of the start
    // camera: cell (0, 0, -9).
    // A click acts on the picture shown, which a loaded machine may not have drawn yet after a
    // turn: each click after one waits for the turned picture. The pointed cell's box is
    // magenta, the ghost of the brush cyan; the overlay's third line is the green text in the
    // rows 40 to 63.
    const auto shows = [](const QImage &s, unsigned colour) {
        for (int y = OverlayRows; y < s.height(); y++)
            for (int x = 0; x < s.width(); x++)
                if (Near(ColourAt(s, {x, y}), colour)) return true;
        return false;
    };
    const auto pointerLine = [](const QImage &s) {
        std::vector<bool> ink;
        for (int y = OverlayRows; y < OverlayRows + 24 && y < s.height(); y++)
            for (int x = 0; x < s.width(); x++) {
                const unsigned c = ColourAt(s, {x, y});
                ink.push_back(((c >> 8) & 0xFF) >= 0x5A && (c & 0xFF) < 0x80 && (c >> 16) < 0x80);
            }
        return ink;
    };
    constexpr unsigned Magenta = 0xFF00FF, Cyan = 0x00FFFF;
    Click(low);
    ASSERT_TRUE(WaitFor([&] { return shows(Screen(), Magenta); }, 20s)) << "the new cell is not pointed at";
    // A quarter turn right: the same pixel meets the plane to the camera's right, (1, 0, -10),
    // where only the ghost shows.
    RightDrag({100, 240}, {460, 240});
    Hover(low);
    ASSERT_TRUE(WaitFor([&] { const QImage s = Screen(); return !shows(s, Magenta) && shows(s, Cyan); }, 20s))
        << "the drag did not turn the camera";
    Click(low);
    EXPECT_EQ(Save("t.txt"), MapText({{0, 0, -9, 1}, {1, 0, -10, 1}}));

    // Facing +x and facing +z the middle of the view points at a cell's box in the same place
    // (the two cells are a quarter turn apart): the third line, which names the cell, tells.
    Hover(middle);
    ASSERT_TRUE(WaitFor([&] { return shows(Screen(), Magenta); }, 20s));
    const std::vector<bool> before = pointerLine(Screen());
    RightDrag({460, 240}, {100, 240});  // facing +z again
    Hover(middle);
    ASSERT_TRUE(WaitFor([&] { return pointerLine(Screen()) != before; }, 20s))
        << "the drag did not turn back";
    Click(middle, true);
    EXPECT_EQ(Save("t.txt"), MapText({{1, 0, -10, 1}}));

    // Eight notches toward the pointed place (0, 0, -9): the ray through the pointer still
    // meets the plane there, and a click puts the erased cell back.
    Hover(low);
    Wheel(8);
    Click(low);
    EXPECT_EQ(Save("t.txt"), MapText({{0, 0, -9, 1}, {1, 0, -10, 1}}));

    FocusMain();
    Keys("F12");
    EXPECT_TRUE(WaitFor([&] { return QImage(QString::fromStdString((dir_ / "t-001.png").string()))
                                         .size() == QSize(640, 480); },
                        20s))
        << "no 640 x 480 picture t-001.png beside the map";
}

// A square facing the start camera (-z), half side 8, z 8 before the cell's middle, in one
// colour: the view's light shines along +z, so its preview and its cells show the colour whole.
std::string Square(unsigned rgb) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "xof 0303txt 0032\n"
                  "Mesh {\n 4;\n -8;-8;-8;,\n -8;8;-8;,\n 8;8;-8;,\n 8;-8;-8;;\n"
                  " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
                  " MeshNormals {\n  1;\n  0.0;0.0;-1.0;;\n  2;\n  3;0,0,0;,\n  3;0,0,0;;\n }\n"
                  " MeshMaterialList {\n  1;\n  2;\n  0,\n  0;;\n"
                  "  Material {\n   %g;%g;%g;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n"
                  "   0.0;0.0;0.0;;\n  }\n }\n}\n",
                  ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    return text;
}

class WinePalette : public WineEditor {
  protected:
    // F3 when the palette is hidden, then a click on its "Meshes" label, which activates it
    // as a user's click would and gives the mesh list the keyboard, then keys there. (Under
    // Wine without a window manager, the X focus alone does not activate a window.)
    void InPalette(const std::string &keys) {
        FocusMain();
        if (x_.WaitWindow("^Palette$", 1ms).empty()) Keys("F3");
        const std::string id = x_.WaitWindow("^Palette$");
        ASSERT_FALSE(id.empty()) << "F3 shows no palette";
        x_.Xdo("mousemove --window " + id + " 40 10 click 1");
        Keys(keys);
    }
    // A click on the view's sky gives it the keyboard back; a click that only activates the
    // window changes nothing in the map.
    void BackToView() {
        x_.Xdo("mousemove --window " + main_ + " 320 5 click 1");
        FocusMain();
    }
    bool TitleBecomes(const std::string &title) {
        return WaitFor([&] { return Title() == title; }, 20s);
    }
};

// F3 shows the palette beside the view with a preview of each mesh, the keyboard staying with
// the view, and hides it again; meshes given to slots 1 and 2 there (Alt+M to the list, Alt+n
// to assign) are in the saved map's XFileName section.
TEST_F(WinePalette, F3ShowsThePaletteBesideTheViewAndItsSlotsAreSaved) {
    constexpr unsigned Red = 0xFF0000, Green = 0x00FF00;
    Write("data/xfile/m1.x", Square(Red));
    Write("data/xfile/m2.x", Square(Green));
    Write("t.txt", MapText({{0, 0, 5, 1}}));
    StartEditor({"--map", "t.txt"});
    ASSERT_FALSE(main_.empty());
    Keys("F3");
    const std::string palette = x_.WaitWindow("^Palette$");
    ASSERT_FALSE(palette.empty()) << "F3 shows no palette";
    const QRect view = x_.Geometry(main_), beside = x_.Geometry(palette);
    EXPECT_EQ(view.size(), QSize(640, 480));
    EXPECT_FALSE(beside.isEmpty());
    EXPECT_FALSE(beside.intersects(view)) << beside.x() << "," << beside.y();
    // Each mesh's picture, in its own colour, drawn by the view's device.
    const auto previews = [&] {
        const QImage shown = x_.Grab(palette);
        for (const unsigned colour : {Red, Green}) {
            int n = 0;
            for (int y = 0; y < shown.height(); y++)
                for (int x = 0; x < shown.width(); x++)
                    n += Near(ColourAt(shown, {x, y}), colour);
            if (n < 200) return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitFor(previews, 20s)) << "a preview is missing";
    // The view has kept the keyboard: Ctrl+S saves, F3 hides the palette.
    EXPECT_EQ(Save("t.txt"), MapText({{0, 0, 5, 1}}));
    Keys("F3");
    EXPECT_TRUE(x_.WaitGone(palette)) << "F3 in the view leaves the palette shown";

    // The list: check.x, m1.x, m2.x.
    InPalette("alt+m Home Down alt+1 Down alt+2");
    ASSERT_TRUE(TitleBecomes("*t.txt - Direct X")) << Title();
    BackToView();
    EXPECT_EQ(Save("t.txt"), "XFileName 1 m1.x 2 m2.x " +
                                 MapText({{0, 0, 5, 1}}).substr(std::string("XFileName ").size()));
}

// The maps opened last are kept in the registry of the test's Wine prefix and open again from
// the palette after a restart, from their own folders.
TEST_F(WinePalette, RecentFilesSurviveARestartAndOpenFromThePalette) {
    fs::create_directories(dir_ / "maps");
    Write("maps/a.txt", MapText({{0, 0, 5, 1}}));
    Write("b.txt", MapText({{0, 0, 5, 2}}));
    for (const char *map : {"maps/a.txt", "b.txt"}) {
        StartEditor({"--map", map});
        Keys("Escape");
        ASSERT_EQ(WaitExit(60s), 0) << map;
    }
    StartEditor({});
    // Newest first: b.txt, then maps/a.txt.
    InPalette("alt+r Home Down Return");
    Answer("SUCCESS", "Return");  // MapData
    ASSERT_TRUE(TitleBecomes("a.txt - Direct X")) << Title();
    BackToView();
    // Saved where it was opened from: its folder is the current one.
    EXPECT_EQ(Save("maps/a.txt"), MapText({{0, 0, 5, 1}}));
}

// A camera as --camera gives it: place, pitch (down positive) and yaw in degrees.
struct Camera {
    double Eye[3];
    double RotX, RotY;
};

// Where the camera shows a world point in a 640 x 480 view (yaw 0).
Pixel Project(const Camera &c, double x, double y, double z) {
    const double a = c.RotX * M_PI / 180, tanY = std::tan(M_PI / 6), tanX = tanY * 4 / 3;
    const double f[3] = {0, -std::sin(a), std::cos(a)}, u[3] = {0, std::cos(a), std::sin(a)};
    const double v[3] = {x - c.Eye[0], y - c.Eye[1], z - c.Eye[2]};
    const double vx = v[0], vy = v[1] * u[1] + v[2] * u[2], vz = v[1] * f[1] + v[2] * f[2];
    return {static_cast<int>(std::floor((vx / (vz * tanX) + 1) / 2 * 640)),
            static_cast<int>(std::floor((1 - vy / (vz * tanY)) / 2 * 480))};
}

// One left drag on the build plane from a camera high above fills the box between the press
// and release cells with the brush, as on Linux (build_e2e_tests.cpp); one undo takes it away.
TEST_F(WineEditor, OneLeftDragFillsABoxOnTheBuildPlane) {
    Write("t.txt", MapText({{0, 5, 0, 2}}));
    const Camera cam = {{0, 850, 250}, 80, 0};
    StartEditor({"--map", "t.txt", "--camera", "0,850,250,80,0"});
    // The middles of the corner cells' bottoms (the plane is half a cell below layer 0).
    const Pixel from = Project(cam, -3 * 20, -10, 10 * 20), to = Project(cam, 2 * 20, -10, 15 * 20);
    FocusMain();
    Hover(from);
    x_.Xdo("mousedown 1");
    // In steps, as a hand moves: the view sees the pointer on its way.
    for (int i = 1; i <= 4; i++)
        Hover({from.X + (to.X - from.X) * i / 4, from.Y + (to.Y - from.Y) * i / 4});
    x_.Xdo("mouseup 1");
    std::set<std::vector<int>> want = {{0, 5, 0, 2}};
    for (int x = -3; x <= 2; x++)
        for (int z = 10; z <= 15; z++)
            want.insert({x, 0, z, 1});
    const auto cellsOf = [](const std::string &text) {
        std::istringstream in(text.substr(text.find("ChipData") + 8));
        std::set<std::vector<int>> out;
        for (std::vector<int> c(4); in >> c[0] >> c[1] >> c[2] >> c[3] && c[0] != -999;)
            out.insert(c);
        return out;
    };
    EXPECT_EQ(cellsOf(Save("t.txt")), want);
    FocusMain();
    Keys("ctrl+z");
    EXPECT_EQ(cellsOf(Save("t.txt")), (std::set<std::vector<int>>{{0, 5, 0, 2}}));
}

}  // namespace
