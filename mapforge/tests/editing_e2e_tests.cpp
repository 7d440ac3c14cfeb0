// Pointing at cells, the camera's mouse, F1 on a cell, F2 and F12, on the real editor under a
// private X server (see support/editor_session.h). What the screen shows is read back from
// the X server; the overlay's lines are compared with the same font's raster.
#include "support/editor_session.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <cstdlib>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr unsigned Blue = 0x0000FF, Magenta = 0xFF00FF;
// The brush at start, which the third line names after what the pointer is over.
const std::string Brush = "  brush NO:1 CP:0";

// The map of these tests: A = (0, 0, 5) with NO 1 and B = (2, 0, 5) with NO 2. Their slots
// hold no mesh, so the view stays the clear colour but for the overlay and the highlight.
const std::string TwoCells = MapText({{0, 0, 5, 1}, {2, 0, 5, 2}});
// The middle of a cell's face toward the start camera, and its box's corners there.
Pixel FaceOf(int x, int y) {
    return ProjectStart(20.0f * x, 20.0f * y, 90);
}
std::vector<Pixel> CornersOf(int x, int y, float z) {
    std::vector<Pixel> out;
    for (float dx : {-10.0f, 10.0f})
        for (float dy : {-10.0f, 10.0f})
            out.push_back(ProjectStart(20.0f * x + dx, 20.0f * y + dy, z));
    return out;
}

// Whether a pixel within two of p (a one-pixel line may fall either side) is magenta.
bool MagentaNear(const QImage &img, Pixel p) {
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            const int x = p.X + dx, y = p.Y + dy;
            if (x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
                ColourAt(img, {x, y}) == Magenta)
                return true;
        }
    return false;
}

bool AnyMagenta(const QImage &img) {
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++)
            if (ColourAt(img, {x, y}) == Magenta) return true;
    return false;
}

bool BoxShown(const QImage &img, int x, int y) {
    for (const Pixel &p : CornersOf(x, y, 90))
        if (!MagentaNear(img, p)) return false;
    for (const Pixel &p : CornersOf(x, y, 110))
        if (!MagentaNear(img, p)) return false;
    return true;
}

// The overlay's glyphs as the editor rasterises them (16-pixel Black text, left and top
// aligned, from the top-left corner): where the text covers at least half a pixel.
std::vector<std::vector<bool>> OverlayGlyphs(const std::string &text, int *line_height) {
    QFont font;
    font.setPixelSize(16);
    font.setWeight(QFont::Black);
    const QFontMetrics fm(font);
    *line_height = fm.lineSpacing();
    const QString s = QString::fromStdString(text);
    const QRect box = fm.boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop, s);
    const int w = box.right() + 2, h = box.bottom() + 2;
    QImage raster(w, h, QImage::Format_RGBA8888_Premultiplied);
    raster.fill(Qt::transparent);
    QPainter p(&raster);
    p.setFont(font);
    p.setPen(QColor::fromRgba(0xFF32B400u));
    p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop, s);
    p.end();
    std::vector<std::vector<bool>> mask(480, std::vector<bool>(640, false));
    for (int y = 0; y < h && y < 480; y++)
        for (int x = 0; x < w && x < 640; x++)
            mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                qAlpha(raster.pixel(x, y)) >= 128;
    return mask;
}

// Where the screen shows the overlay's colour (0x32B400) over the clear colour at least half.
bool OverlayInk(const QImage &screen, int x, int y) {
    const unsigned c = ColourAt(screen, {x, y});
    return ((c >> 8) & 0xFF) >= 0x5A && (c & 0xFF) < 0x80;
}

// Pixels of overlay line n (from 0) where the screen's ink and the text's glyphs disagree:
// 0 for the same text (both processes rasterise with the same font), dozens for another.
int LineMismatches(const QImage &screen, int n, const std::string &lines) {
    int height = 0;
    const std::vector<std::vector<bool>> want = OverlayGlyphs(lines, &height);
    int bad = 0;
    for (int y = n * height; y < (n + 1) * height && y < 480; y++)
        for (int x = 0; x < 640; x++)
            bad += OverlayInk(screen, x, y) !=
                   want[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    return bad;
}

class Editing : public EditorSession {
  protected:
    // Waits until the screen satisfies ok; the last picture is left in shot_.
    template <class F> bool ScreenShows(F ok) {
        return WaitFor(
            [&] {
                shot_ = Screen();
                return !shot_.isNull() && ok(shot_);
            },
            20s);
    }
    QImage shot_;
};

} // namespace

TEST_F(Editing, ThePointedCellIsHighlightedAndNamedInTheOverlaysThirdLine) {
    Write("t.txt", TwoCells);
    StartEditor({"--map", "t.txt"});
    const std::string camera = "FPS = 0\nx:0 y:0 z:-10\n";

    // Nothing under a pointer that is not over the view: the plain picture.
    PointerAway();
    ASSERT_TRUE(ScreenShows([&](const QImage &s) {
        return LineMismatches(s, 1, camera) == 0 && !AnyMagenta(s);
    })) << "no frame";
    EXPECT_EQ(LineMismatches(shot_, 2, camera), 0) << "a third line without a pointer";

    Hover(FaceOf(0, 0));
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return BoxShown(s, 0, 0); }))
        << "A's box is not highlighted";
    EXPECT_FALSE(BoxShown(shot_, 2, 0));
    EXPECT_EQ(ColourAt(shot_, FaceOf(0, 0)), Blue); // a wireframe: the face itself is not filled
    EXPECT_EQ(LineMismatches(shot_, 1, camera + "cell x:0 y:0 z:5 code:1"), 0);
    EXPECT_EQ(LineMismatches(shot_, 2, camera + "cell x:0 y:0 z:5 code:1" + Brush), 0);
    // The comparison tells texts apart.
    EXPECT_GT(LineMismatches(shot_, 2, camera + "cell x:0 y:0 z:5 code:2" + Brush), 10);

    Hover(FaceOf(2, 0));
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return BoxShown(s, 2, 0); }))
        << "B's box is not highlighted";
    EXPECT_FALSE(BoxShown(shot_, 0, 0));
    EXPECT_EQ(LineMismatches(shot_, 2, camera + "cell x:2 y:0 z:5 code:2" + Brush), 0);

    // Where the ray meets no cell, the line names the place where it meets the build plane
    // (the bottom of layer 0's cells, 10 below the start camera): through the middle of
    // pixel (5, 470).
    Hover({5, 470});
    const double t = std::tan(M_PI / 6);
    const double d[3] = {(5.5 / 640 * 2 - 1) * t * 4 / 3, (1 - 470.5 / 480 * 2) * t, 1};
    const double along = -10 / d[1];
    const int cell[3] = {static_cast<int>(std::floor(d[0] * along / 20 + 0.5)), 0,
                         static_cast<int>(std::floor((-200 + d[2] * along) / 20 + 0.5))};
    const std::string empty = "empty x:" + std::to_string(cell[0]) +
                              " y:" + std::to_string(cell[1]) + " z:" + std::to_string(cell[2]) + Brush;
    ASSERT_TRUE(ScreenShows([&](const QImage &s) {
        return !AnyMagenta(s) && LineMismatches(s, 2, camera + empty) == 0;
    })) << empty
        << ": " << LineMismatches(shot_, 2, camera + empty);
    // Above the horizon the ray meets nothing a click could place on: no third line.
    Hover({5, 5});
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return LineMismatches(s, 2, camera) == 0; }));

    PointerAway();
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return LineMismatches(s, 2, camera) == 0; }));
}

TEST_F(Editing, ClicksPlaceAndEraseTheWheelAndARightDragMoveTheCamera) {
    Write("t.txt", MapText({}));
    StartEditor({"--map", "t.txt"});
    const Pixel middle = {320, 240}, low = {320, 400};
    // The ray through the middle of pixel (320, 400) meets the build plane (y -10) 25.9 ahead
    // of the start camera: cell (0, 0, -9).
    const std::string camera = "FPS = 0\nx:0 y:0 z:-10\n";
    // A click acts on the picture shown, which a loaded machine may not have drawn yet after
    // a turn: each click waits until the pointer's line names what the turned camera points at.
    const auto Points = [&](Pixel p, const std::string &line) {
        Hover(p);
        return ScreenShows([&](const QImage &s) { return LineMismatches(s, 2, camera + line) == 0; });
    };
    Click(low);
    // A quarter turn right (360 pixels at a quarter degree each): the same pixel now meets
    // the plane 25.9 to the camera's right, (25.9, -10, -200): cell (1, 0, -10).
    RightDrag({100, 240}, {460, 240});
    ASSERT_TRUE(Points(low, "empty x:1 y:0 z:-10" + Brush)) << "the drag did not turn the camera";
    Click(low);
    // The search puts the higher X first in the list, as the dialog's Apply would; the file
    // holds them the other way round.
    EXPECT_EQ(Save("t.txt"), MapText({{0, 0, -9, 1}, {1, 0, -10, 1}}));

    // Shift + click erases the cell under the pointer, wherever it is in the list.
    RightDrag({460, 240}, {100, 240}); // facing +z again
    ASSERT_TRUE(Points(middle, "cell x:0 y:0 z:-9 code:1" + Brush)) << "the drag did not turn back";
    Click(middle, true);
    EXPECT_EQ(Save("t.txt"), MapText({{1, 0, -10, 1}}));

    // The wheel zooms toward the pointer: eight notches close most of the 20 units to the
    // pointed place, (0, 0, -9), along the ray through the pointer, which still points there.
    Hover(low);
    Wheel(8);
    ASSERT_TRUE(ScreenShows(
        [&](const QImage &s) { return LineMismatches(s, 1, "FPS = 0\nx:0 y:0 z:-9") == 0; }))
        << "the camera did not move toward the pointer";
    Click(low);
    EXPECT_EQ(Save("t.txt"), MapText({{0, 0, -9, 1}, {1, 0, -10, 1}}));
}

// No click stores a cell at X = -999, which would end the saved file's cells there: the build
// plane just ahead of a camera at x -19980 lies outside the grid, the overlay says so, and a
// click there stores nothing. One step to the right the click places as anywhere else.
TEST_F(Editing, AClickNeverStoresACellOnTheFilesTerminator) {
    Write("t.txt", MapText({}));
    StartEditor({"--map", "t.txt", "--camera", "-19980,0,-200,0,0"});
    const Pixel middle = {320, 400}; // on the plane, 25.9 ahead
    Hover(middle);
    const std::string lines = "FPS = 0\nx:-999 y:0 z:-10\noutside the grid x:-999 y:0 z:-9" + Brush;
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return LineMismatches(s, 2, lines) == 0; }))
        << LineMismatches(shot_, 2, lines);
    Click(middle);
    EXPECT_EQ(Title(), "t.txt - Direct X");
    EXPECT_EQ(Save("t.txt"), MapText({}));

    Keys("Escape");
    EXPECT_EQ(WaitExit(), 0);
    StartEditor({"--map", "t.txt", "--camera", "-19960,0,-200,0,0"});
    Click(middle);
    EXPECT_EQ(Save("t.txt"), MapText({{-998, 0, -9, 1}}));
}

TEST_F(Editing, ADragCannotPitchBeyondTheArrowKeysLimit) {
    // One cell far ahead (600 units; its box spans less than a degree and a half): only a
    // level camera points at it through the middle of the view.
    Write("t.txt", MapText({{0, 0, 30, 1}}));
    StartEditor({"--map", "t.txt"});
    // 150 degrees down, held at 80; then exactly 80 up must be level again.
    RightDrag({320, 100}, {320, 400});
    RightDrag({320, 100}, {320, 400});
    RightDrag({320, 420}, {320, 100});
    // The click acts on the picture shown: the one after the drags, once it is drawn.
    Hover({320, 240});
    EXPECT_TRUE(ScreenShows([&](const QImage &s) {
        return LineMismatches(s, 2, "FPS = 0\nx:0 y:0 z:-10\ncell x:0 y:0 z:30 code:1" + Brush) == 0;
    })) << "the camera is not level again";
    Click({320, 240}, true);
    EXPECT_EQ(Save("t.txt"), MapText({}));
}

TEST_F(Editing, F1OpensTheDialogOnTheHighlightedCellAndApplySetsTheBrush) {
    Write("t.txt", TwoCells);
    StartEditor({"--map", "t.txt"});
    Hover(FaceOf(2, 0));
    Keys("F1");
    const std::string dialog = FocusWindow("Dialog");
    // X, Y, Z, NO and CP show B; Apply (seven tabs from X) stores it unchanged and makes NO 2,
    // CP 0 the brush. With the fields as they start without a cell (the origin, NO 0, CP 0)
    // Apply would have tried to erase the origin instead.
    Keys("Tab Tab Tab Tab Tab Tab Tab space");
    Keys("alt+F4");
    ASSERT_TRUE(x_.WaitGone(dialog));
    Click(FaceOf(0, 0)); // in front of A: (0, 0, 4)
    EXPECT_EQ(Save("t.txt"), MapText({{0, 0, 4, 2}, {0, 0, 5, 1}, {2, 0, 5, 2}}));
}

// The picture holds the map as --render draws it for the camera: nothing of the tools (the
// help, the pointer's outline and its line, the note of an earlier picture) is in it.
TEST_F(Editing, F12WritesTheViewBesideTheMapNeverOverAFileWithoutTheToolsOnScreen) {
    Write("t.txt", TwoCells);
    Write("t-001.png", "not a picture");
    const pid_t render = SpawnProcess({MAPFORGE_BIN, "--render", "ref.png", "--map", "t.txt"},
                                      x_.Env(), dir_, dir_ / "render.log");
    ASSERT_EQ(WaitProcess(render, 60s), 0) << Read("render.log");
    QImage ref(QString::fromStdString((dir_ / "ref.png").string()));
    ref = ref.convertToFormat(QImage::Format_RGB32);
    int height = 0;
    OverlayGlyphs("FPS", &height);
    // Below the overlay's first line (whose frame count differs), pixel for pixel.
    const auto differs = [&](const QImage &picture) {
        int n = 0;
        for (int y = height; y < 480; y++)
            for (int x = 0; x < 640; x++)
                n += !Near(ColourAt(picture, {x, y}), ColourAt(ref, {x, y}));
        return n;
    };

    StartEditor({"--map", "t.txt"});
    Hover(FaceOf(0, 0));
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return BoxShown(s, 0, 0); }));
    // The help's panel is dark, below the overlay (this is in its margin), over the view.
    Keys("F2");
    const Pixel help = {10, 86};
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return (ColourAt(s, help) & 0xFF) < 0x80; }))
        << "no help panel";
    Keys("F12");
    QImage shot;
    ASSERT_TRUE(WaitFor(
        [&] { return shot.load(QString::fromStdString((dir_ / "t-002.png").string())); }, 20s));
    EXPECT_EQ(Read("t-001.png"), "not a picture");
    ASSERT_EQ(shot.size(), QSize(640, 480));
    shot = shot.convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(AnyMagenta(shot)) << "the pointer's outline is in the picture";
    EXPECT_EQ(ColourAt(shot, help), Blue) << "the help is in the picture";
    EXPECT_EQ(differs(shot), 0);
    // On screen the overlay names the picture for two seconds, under the third line.
    const std::string lines = "FPS = 0\nx:0 y:0 z:-10\ncell x:0 y:0 z:5 code:1\nPNG saved: " +
                              (fs::canonical(dir_) / "t-002.png").string();
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return LineMismatches(s, 3, lines) < 10; }))
        << LineMismatches(shot_, 3, lines);
    // A picture taken while the note is on screen leaves it out too.
    Keys("F12");
    QImage second;
    ASSERT_TRUE(WaitFor(
        [&] { return second.load(QString::fromStdString((dir_ / "t-003.png").string())); }, 20s));
    EXPECT_EQ(differs(second.convertToFormat(QImage::Format_RGB32)), 0);
    ASSERT_TRUE(ScreenShows([&](const QImage &s) {
        return LineMismatches(s, 3, "FPS = 0\nx:0 y:0 z:-10\ncell x:0 y:0 z:5 code:1") == 0;
    })) << "the note stays";
}

// A map named on a Japanese Windows (code page 932 bytes, no UTF-8): the picture goes beside
// it under the map's own bytes.
TEST_F(Editing, F12NamesThePictureByTheMapsOwnBytes) {
    const std::string chizu = "\x92\x6e\x90\x7d"; // 地図
    Write(chizu + ".txt", TwoCells);
    StartEditor({"--map", chizu + ".txt"});
    Keys("F12");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(dir_ / (chizu + "-001.png")); }, 20s))
        << "no picture named by the map's bytes";
}

int main(int argc, char **argv) {
    // The overlay's expected raster needs fonts, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
