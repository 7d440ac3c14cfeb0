// The editor end to end, as a user works it: the real mapforge process on a private Xvfb
// server, driven only by clicks that focus a window and key presses (xdotool). The user
// opens the map dialog with F1, places two cells, saves the map under a new name in the real
// save dialog, closes the dialog and quits. The test then checks the saved file and a frame
// that `mapforge --render` draws of it in the same folder. A second run looks at the screen
// while the dialog is open: where it opens, the view beside it, a box it raises, and how
// much processor time the editor takes meanwhile.
//
// A private X server keeps other tests' windows from taking the keyboard focus.
#include <QImage>
#include <QRect>

#include <xcb/xcb.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/x_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Processor time (user and system, all threads) the process has used so far, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return -1;
    // After the command name: state (field 3) up to utime and stime (fields 14 and 15).
    std::istringstream fields(stat.substr(name_end + 1));
    std::string skip;
    for (int field = 3; field <= 13; ++field)
        fields >> skip;
    long long user = 0, system = 0;
    if (!(fields >> user >> system)) return -1;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The share of one core the process uses over the next few seconds.
double CoreShare(pid_t pid) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuSeconds(pid);
    std::this_thread::sleep_for(3s);
    const double c1 = CpuSeconds(pid);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - t0;
    return (c1 - c0) / wall.count();
}

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// Pixels of area that lie in none of the covered rectangles.
template <class F> void ForUncovered(QRect area, const std::vector<QRect> &covered, F f) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            bool hidden = false;
            for (const QRect &r : covered)
                hidden = hidden || r.contains(x, y);
            if (!hidden) f(x, y);
        }
}

// How many uncovered pixels of area differ between two screenshots by more than 3 in a
// channel.
int ChangedPixels(const QImage &a, const QImage &b, QRect area, const std::vector<QRect> &covered) {
    int changed = 0;
    ForUncovered(area, covered, [&](int x, int y) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        if (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 ||
            std::abs(qBlue(p) - qBlue(q)) > 3)
            ++changed;
    });
    return changed;
}

int RedPixels(const QImage &shot, QRect area, const std::vector<QRect> &covered) {
    int red = 0;
    ForUncovered(area, covered, [&](int x, int y) { red += IsRed(shot.pixel(x, y)); });
    return red;
}

// A box as painted: mostly its light background, with dark text on it. A window that is
// mapped but never painted shows solid black.
struct BoxPixels {
    int Light = 0, Dark = 0, All = 0;
    bool Painted() const { return Light * 2 > All && Dark >= 20; }
};
BoxPixels CountBoxPixels(const QImage &shot, QRect box) {
    BoxPixels n;
    ForUncovered(box.intersected(shot.rect()), {}, [&](int x, int y) {
        const QRgb c = shot.pixel(x, y);
        const int lo = std::min({qRed(c), qGreen(c), qBlue(c)});
        const int hi = std::max({qRed(c), qGreen(c), qBlue(c)});
        n.Light += lo >= 0xD0;
        n.Dark += hi <= 0x60;
        ++n.All;
    });
    return n;
}

class EditorEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        for (;;) {
            dir_ = fs::temp_directory_path() / ("mapforge_e2e_" + std::to_string(rd()));
            if (fs::create_directory(dir_)) break;
        }
        fs::create_directories(dir_ / "data" / "xfile");
        fs::copy_file(fs::path(DIALOG_TEST_DATA_DIR) / "data" / "xfile" / "check.x",
                      dir_ / "data" / "xfile" / "check.x");
        ASSERT_TRUE(x_.Start(dir_ / "xvfb.log")) << "no private Xvfb could be had";
    }

    void TearDown() override {
        StopProcess(editor_);
        if (HasFailure())
            std::fprintf(stderr, "editor output:\n%s\n", ReadFileText(dir_ / "editor.log").c_str());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> Env() const { return x_.Env(); }
    std::string Xdo(const std::string &args) const { return x_.Xdo(args); }

    // The id of the visible window with exactly this title, waiting up to the limit (scaled
    // for sanitizer builds, as every wait of the test support); "" when there is none by then.
    std::string WaitWindow(const std::string &title, std::chrono::seconds limit = 20s) const {
        return x_.WaitWindow("^" + title + "$", limit);
    }

    bool WaitGone(const std::string &title, std::chrono::seconds limit = 20s) const {
        return WaitFor(
            [&] { return Xdo("search --onlyvisible --name '^" + title + "$'").empty(); }, limit);
    }

    std::string Focused() const {
        std::string name = Xdo("getwindowfocus getwindowname");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        return name;
    }

    // There is no window manager to give the focus: the user clicks into the window, at a
    // spot where the click itself does nothing.
    void ClickInto(const std::string &title, int x, int y) const {
        const std::string id = WaitWindow(title);
        ASSERT_FALSE(id.empty()) << title;
        const auto end = std::chrono::steady_clock::now() + 10s * Patience();
        while (Focused() != title && std::chrono::steady_clock::now() < end) {
            Xdo("mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                " click 1");
            std::this_thread::sleep_for(200ms);
        }
        ASSERT_EQ(Focused(), title);
    }

    // Answers n boxes of this title, one after the other, each with the key.
    void AnswerBoxes(const std::string &title, const std::string &key, int n) const {
        for (int k = 0; k < n; ++k) {
            const std::string id = WaitWindow(title);
            ASSERT_FALSE(id.empty()) << title << " #" << k + 1;
            ClickInto(title, 5, 5);
            Keys(key);
            ASSERT_TRUE(WaitFor([&] {
                return Xdo("search --onlyvisible --name '^" + title + "$'").find(id) ==
                       std::string::npos;
            }, 30s)) << title;
        }
    }

    // A window's place and size on the screen (without a window manager: its client area).
    QRect Geometry(const std::string &id) const {
        std::istringstream shell(Xdo("getwindowgeometry --shell " + id));
        int x = 0, y = 0, w = 0, h = 0;
        for (std::string line; std::getline(shell, line);) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") x = value;
            if (key == "Y") y = value;
            if (key == "WIDTH") w = value;
            if (key == "HEIGHT") h = value;
        }
        return QRect(x, y, w, h);
    }

    // The whole screen of the private display as the user sees it; null when it cannot be
    // read.
    QImage Screenshot() const {
        QImage shot;
        xcb_connection_t *c = xcb_connect(x_.Display().c_str(), nullptr);
        if (!xcb_connection_has_error(c)) {
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const int w = screen->width_in_pixels, h = screen->height_in_pixels;
            xcb_get_image_reply_t *image = xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                              static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
                nullptr);
            // A 24-bit screen keeps 32 bits a pixel, as QImage's RGB32.
            if (image && image->depth == 24 && xcb_get_image_data_length(image) == w * h * 4)
                shot = QImage(xcb_get_image_data(image), w, h, w * 4, QImage::Format_RGB32).copy();
            free(image);
        }
        xcb_disconnect(c);
        return shot;
    }

    void Keys(const std::string &keys) const { Xdo("key --delay 30 " + keys); }
    void TypeText(const std::string &text) const { Xdo("type --delay 30 '" + text + "'"); }

    fs::path dir_;
    XSession x_;
    pid_t editor_ = -1;
};

TEST_F(EditorEndToEnd, BuildAMapWithF1AndKeysSaveItAndRenderIt) {
    editor_ = SpawnProcess({MAPFORGE_EXE}, Env(), dir_, dir_ / "editor.log");
    ASSERT_GT(editor_, 0);

    // Start-up confirms the working folder in a box; Enter closes it.
    ClickInto("SUCCESS", 5, 5);
    Keys("Return");
    ASSERT_TRUE(WaitGone("SUCCESS"));

    // The view's title names the map's file: none yet. The click that gives the window the
    // focus places nothing.
    ClickInto("無題 - Direct X", 320, 240);
    Keys("F1");
    ASSERT_FALSE(WaitWindow("Dialog").empty());
    ClickInto("Dialog", 10, 300); // empty corner: the X field keeps the focus

    // X, Y, Z stay 0 (the X field's 0 is selected; Tab selects each field's text). The
    // origin gets NO 5 with CP 1, then (2, 0, 0) gets NO 1 with CP 1; Tab, Tab, Tab from
    // CP passes LINE and Random and lands on Apply, which Space presses.
    Keys("Tab Tab Tab");
    TypeText("5");
    Keys("Tab");
    TypeText("1");
    Keys("Tab Tab Tab space");
    Keys("shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab");
    TypeText("2");
    Keys("Tab Tab Tab");
    TypeText("1");
    Keys("Tab");
    TypeText("1");
    Keys("Tab Tab Tab space");

    // Apply, Tab to Erase, Tab to Save: the save dialog, a file name, Enter.
    Keys("Tab Tab space");
    ASSERT_FALSE(WaitWindow("保存").empty());
    ClickInto("保存", 5, 5);
    TypeText("e2e.txt");
    Keys("Return");
    ASSERT_TRUE(WaitGone("保存"));
    WaitFor([&] { return fs::exists(dir_ / "e2e.txt"); }, 10s);

    // Close the dialog (Alt+F4, the close box's key) and quit the view with Escape.
    ClickInto("Dialog", 10, 300);
    Keys("alt+F4");
    ASSERT_TRUE(WaitGone("Dialog"));
    ClickInto("e2e.txt - Direct X", 320, 240);  // saved: no question on Escape
    Keys("Escape");
    EXPECT_EQ(WaitProcess(editor_, 20s), 0);
    editor_ = -1;

    // The cells in the file are in the reverse of list order: the origin, placed first, last
    // in the list, comes first.
    EXPECT_EQ(ReadFileText(dir_ / "e2e.txt"),
              "XFileName ChipData 000 000 000 105 002 000 000 101 -999-999-999-01");

    // Both cells carry a check-point mark, so both show the check-point mesh (a red square
    // facing the camera) at x 0 and x 40 in front of the camera at (0, 0, -200).
    pid_t render = SpawnProcess({MAPFORGE_EXE, "--render", "frame.png", "--map", "e2e.txt"}, Env(), dir_,
                         dir_ / "render.log");
    ASSERT_EQ(WaitProcess(render, 60s), 0) << ReadFileText(dir_ / "render.log");
    QImage frame(QString::fromStdString((dir_ / "frame.png").string()));
    ASSERT_EQ(frame.size(), QSize(640, 480));
    auto is_red = [&](int x, int y) {
        const QRgb c = frame.pixel(x, y);
        return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
    };
    auto is_blue = [&](int x, int y) { return frame.pixel(x, y) == qRgb(0, 0, 255); };
    EXPECT_TRUE(is_red(320, 240));  // the origin
    EXPECT_TRUE(is_red(403, 240));  // (2, 0, 0): 40 / 200 / tan 30 deg / (4 / 3) of 320 px
    EXPECT_TRUE(is_blue(362, 240)); // between them
    EXPECT_TRUE(is_blue(320, 300));
    EXPECT_TRUE(is_blue(600, 420));
}

TEST_F(EditorEndToEnd, WhileTheDialogIsOpenTheViewKeepsItsFrameBoxesArePaintedAndTheEditorIdles) {
    // A row of check-point squares below the middle of the view, where the dialog leaves the
    // view uncovered (NO 5 draws no mesh, CP 1 the red square).
    std::ofstream(dir_ / "row.txt") << "XFileName ChipData -06 -03 000 105 -04 -03 000 105 "
                                       "-02 -03 000 105 000 -03 000 105 002 -03 000 105 "
                                       "004 -03 000 105 006 -03 000 105 -999-999-999-01";
    editor_ = SpawnProcess({MAPFORGE_EXE, "--map", "row.txt"}, Env(), dir_, dir_ / "editor.log");
    ASSERT_GT(editor_, 0);
    AnswerBoxes("SUCCESS", "Return", 2); // the working folder, then the map's "MapData"

    // The user has moved the main window away from the screen's corner.
    const std::string view_id = WaitWindow("row.txt - Direct X");
    ASSERT_FALSE(view_id.empty());
    Xdo("windowmove " + view_id + " 48 36");
    ASSERT_TRUE(WaitFor([&] { return Geometry(view_id).topLeft() == QPoint(48, 36); }, 30s));
    const QRect view = Geometry(view_id);
    ASSERT_EQ(view.size(), QSize(640, 480));
    // The overlay changes every second; its third line follows the pointer (the click that
    // gives the view the focus moves it there).
    const QRect overlay = QRect(view.topLeft(), QSize(240, 60));

    QImage before;
    ASSERT_TRUE(WaitFor([&] {
        before = Screenshot();
        return !before.isNull() && RedPixels(before, view, {overlay}) > 500;
    }, 30s)) << "the view never showed the map";

    ClickInto("row.txt - Direct X", 320, 240);
    // With the pointer over the view the build plane shows under it: the last frame before
    // the dialog is the one with the plane that no longer changes.
    const QImage outside = before;
    bool plane = false;
    ASSERT_TRUE(WaitFor([&] {
        const QImage shot = Screenshot();
        if (shot.isNull()) return false;
        plane = plane || ChangedPixels(outside, shot, view, {overlay}) > 0;
        const bool still = plane && ChangedPixels(before, shot, view, {overlay}) == 0;
        before = shot;
        return still;
    }, 30s)) << "the view never settled with the pointer over it";
    Keys("F1");
    const std::string dialog_id = WaitWindow("Dialog");
    ASSERT_FALSE(dialog_id.empty());
    // The template's position (0, 0) is measured from the main window's client area.
    const QRect dialog = Geometry(dialog_id);
    EXPECT_EQ(dialog.x(), view.x());
    EXPECT_EQ(dialog.y(), view.y());
    ClickInto("Dialog", 10, 300); // empty corner: the X field keeps the focus

    // The view beside the dialog still shows the last frame, map and all.
    QImage open = Screenshot();
    ASSERT_FALSE(open.isNull());
    EXPECT_GT(RedPixels(before, view, {overlay, dialog}), 300) << "no map beside the dialog";
    EXPECT_EQ(ChangedPixels(before, open, view, {overlay, dialog}), 0);
    const double dialog_share = CoreShare(editor_);

    // Y -1000 is outside the grid: the range box comes up at the keystroke, and it is painted.
    Keys("Tab minus 1 0 0 0");
    const std::string box_id = WaitWindow("ERROR");
    ASSERT_FALSE(box_id.empty());
    const QRect box = Geometry(box_id);
    BoxPixels pixels;
    EXPECT_TRUE(WaitFor([&] {
        const QImage shot = Screenshot();
        pixels = CountBoxPixels(shot, box);
        return pixels.Painted();
    }, 30s)) << "the box stayed unpainted: " << pixels.Light << " light and " << pixels.Dark
        << " dark of " << pixels.All << " pixels";
    const double box_share = CoreShare(editor_);
    open = Screenshot();
    EXPECT_EQ(ChangedPixels(before, open, view, {overlay, dialog, box}), 0);

    // Nothing is drawn meanwhile, and the editor sleeps.
    std::printf("core share while idle: dialog %.4f, box %.4f\n", dialog_share, box_share);
    EXPECT_LT(dialog_share, 0.05);
    EXPECT_LT(box_share, 0.05);

    ClickInto("ERROR", 5, 5);
    Keys("Return");
    ASSERT_TRUE(WaitGone("ERROR"));
    ClickInto("Dialog", 10, 300);
    Keys("alt+F4");
    ASSERT_TRUE(WaitGone("Dialog"));

    // Frames resume: S held moves the camera toward the squares.
    ClickInto("row.txt - Direct X", 320, 240);
    Xdo("keydown s");
    const bool moved = WaitFor([&] {
        const QImage shot = Screenshot();
        return !shot.isNull() && ChangedPixels(before, shot, view, {overlay}) > 1000;
    }, 30s);
    const double drawing_share = CoreShare(editor_);
    Xdo("keyup s");
    std::printf("core share while drawing: %.4f\n", drawing_share);
    EXPECT_TRUE(moved) << "no frame was drawn after the dialog closed";

    Keys("Escape");
    EXPECT_EQ(WaitProcess(editor_, 20s), 0);
    editor_ = -1;
}

} // namespace
