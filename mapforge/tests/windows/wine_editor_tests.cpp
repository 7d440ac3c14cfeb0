// The Windows build of the editor (platform/win32/), run under Wine on a private Xvfb as a
// user works it: its picture of the sample map beside the Linux build's, the map dialog from
// its resource template, a save, and the question about unsaved work. The program comes
// through windows/mapforge-wine.sh from scripts/test-windows.sh (MAPFORGE_TEST_WINE,
// MAPFORGE_TEST_EXE); without them every test skips.
#include "support/editor_session.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    Click(low);
    // A quarter turn right: the same pixel meets the plane to the camera's right, (1, 0, -10).
    RightDrag({100, 240}, {460, 240});
    Click(low);
    EXPECT_EQ(Save("t.txt"), MapText({{0, 0, -9, 1}, {1, 0, -10, 1}}));

    RightDrag({460, 240}, {100, 240});  // facing +z again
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

}  // namespace
