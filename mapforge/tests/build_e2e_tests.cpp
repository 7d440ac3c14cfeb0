// Building on the real editor: the build plane and the ghost before a click, a box filled by
// one drag and undone by one undo, a selection copied and pasted, Home framing the map, and
// the key camera's pace at two frame rates (see support/editor_session.h).
#include "support/editor_session.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

using namespace std::chrono_literals;

namespace {

constexpr unsigned Cyan = 0x00FFFF;
constexpr double Width = 20; // the cell width at start

// A camera as --camera gives it: place, pitch (down positive) and yaw in degrees.
struct Camera {
    double Eye[3];
    double RotX, RotY;
    std::string Arg() const {
        std::ostringstream s;
        s << Eye[0] << "," << Eye[1] << "," << Eye[2] << "," << RotX << "," << RotY;
        return s.str();
    }
};

// The camera's right, up and forward axes (pitch about x, then yaw about y; no roll).
void Axes(const Camera &c, double r[3], double u[3], double f[3]) {
    const double a = c.RotX * M_PI / 180, b = c.RotY * M_PI / 180;
    f[0] = std::cos(a) * std::sin(b), f[1] = -std::sin(a), f[2] = std::cos(a) * std::cos(b);
    r[0] = std::cos(b), r[1] = 0, r[2] = -std::sin(b);
    u[0] = f[1] * r[2] - f[2] * r[1], u[1] = f[2] * r[0] - f[0] * r[2],
    u[2] = f[0] * r[1] - f[1] * r[0];
}

const double TanY = std::tan(M_PI / 6), TanX = TanY * 4 / 3;

// Where the camera shows a world point in a 640 x 480 view.
Pixel Project(const Camera &c, double x, double y, double z) {
    double r[3], u[3], f[3];
    Axes(c, r, u, f);
    const double v[3] = {x - c.Eye[0], y - c.Eye[1], z - c.Eye[2]};
    const double vx = v[0] * r[0] + v[1] * r[1] + v[2] * r[2];
    const double vy = v[0] * u[0] + v[1] * u[1] + v[2] * u[2];
    const double vz = v[0] * f[0] + v[1] * f[1] + v[2] * f[2];
    return {static_cast<int>(std::floor((vx / (vz * TanX) + 1) / 2 * 640)),
            static_cast<int>(std::floor((1 - vy / (vz * TanY)) / 2 * 480))};
}

// The cell of the layer whose bottom (the build plane, half a width below its centre) the ray
// through the middle of pixel p meets.
std::array<int, 3> PlaneCell(const Camera &c, Pixel p, int layer = 0) {
    double r[3], u[3], f[3];
    Axes(c, r, u, f);
    const double nx = (p.X + 0.5) / 640 * 2 - 1, ny = 1 - (p.Y + 0.5) / 480 * 2;
    double d[3];
    for (int a = 0; a < 3; a++)
        d[a] = f[a] + nx * TanX * r[a] + ny * TanY * u[a];
    const double t = (layer * Width - Width / 2 - c.Eye[1]) / d[1];
    return {static_cast<int>(std::floor((c.Eye[0] + d[0] * t) / Width + 0.5)), layer,
            static_cast<int>(std::floor((c.Eye[2] + d[2] * t) / Width + 0.5))};
}

using Cells = std::set<std::array<int, 4>>;

// The cells of a map file's text.
Cells CellsOf(const std::string &text) {
    std::istringstream in(text);
    std::string word;
    while (in >> word && word != "ChipData") {
    }
    Cells out;
    std::array<int, 4> c{};
    for (;;) {
        for (int &v : c)
            if (!(in >> v)) return out;
        if (c[0] == -999) return out;
        out.insert(c);
    }
}

Cells Box(int x0, int z0, int x1, int z1, int code) {
    Cells out;
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); x++)
        for (int z = std::min(z0, z1); z <= std::max(z0, z1); z++)
            out.insert({x, 0, z, code});
    return out;
}

bool ColourNear(const QImage &img, Pixel p, unsigned colour) {
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            const int x = p.X + dx, y = p.Y + dy;
            if (x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
                ColourAt(img, {x, y}) == colour)
                return true;
        }
    return false;
}

int Count(const QImage &img, unsigned colour) {
    int n = 0;
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++)
            n += ColourAt(img, {x, y}) == colour;
    return n;
}

// The outline of cell (x, y, z)'s box: its eight corners on screen.
std::vector<Pixel> Corners(const Camera &c, int x, int y, int z) {
    std::vector<Pixel> out;
    for (int i = 0; i < 8; i++)
        out.push_back(Project(c, x * Width + (i & 1 ? 10 : -10), y * Width + (i & 2 ? 10 : -10),
                              z * Width + (i & 4 ? 10 : -10)));
    return out;
}

// The overlay's second line as the editor rasterises it (16-pixel Black text from the top
// left), compared with the screen: pixels that disagree.
int SecondLineMismatches(const QImage &screen, const std::string &line) {
    QFont font;
    font.setPixelSize(16);
    font.setWeight(QFont::Black);
    const QFontMetrics fm(font);
    const int h = fm.lineSpacing();
    QImage raster(640, 2 * h, QImage::Format_RGBA8888_Premultiplied);
    raster.fill(Qt::transparent);
    QPainter p(&raster);
    p.setFont(font);
    p.drawText(QRect(0, 0, 640, 2 * h), Qt::AlignLeft | Qt::AlignTop,
               QString::fromStdString("FPS\n" + line));
    p.end();
    int bad = 0;
    for (int y = h; y < 2 * h; y++)
        for (int x = 0; x < 640; x++) {
            const unsigned c = ColourAt(screen, {x, y});
            const bool ink = ((c >> 8) & 0xFF) >= 0x5A && (c & 0xFF) < 0x80;
            bad += ink != (qAlpha(raster.pixel(x, y)) >= 128);
        }
    return bad;
}

class Building : public EditorSession {
  protected:
    template <class F> bool ScreenShows(F ok) {
        return WaitFor(
            [&] {
                shot_ = Screen();
                return !shot_.isNull() && ok(shot_);
            },
            20s);
    }
    void Drag(Pixel from, Pixel to, const std::string &mods = "") {
        FocusMain();
        Hover(from);
        if (!mods.empty()) x_.Xdo("keydown " + mods);
        x_.Xdo("mousedown 1");
        // In steps, as a hand moves: the view sees the pointer on its way.
        for (int i = 1; i <= 4; i++)
            Hover({from.X + (to.X - from.X) * i / 4, from.Y + (to.Y - from.Y) * i / 4});
        x_.Xdo("mouseup 1");
        if (!mods.empty()) x_.Xdo("keyup " + mods);
    }
    // The camera's cell z as the overlay's second line shows it ("x:X y:Y z:Z"), looked for
    // from `from` up to `from` + 80; INT_MIN when none matches.
    int CameraZ(const QImage &s, int x, int y, int from) {
        for (int z = from; z <= from + 80; z++)
            if (SecondLineMismatches(s, "x:" + std::to_string(x) + " y:" + std::to_string(y) +
                                            " z:" + std::to_string(z)) == 0)
                return z;
        return INT_MIN;
    }
    QImage shot_;
};

} // namespace

// Looking down at the empty plane: the ghost outlines the cell a click will place, where the
// ray through the pointer meets the plane; the click places exactly there. Above the horizon
// there is nothing to place on: no ghost, and a click places nothing.
TEST_F(Building, TheGhostShowsWhereAClickOnThePlanePlacesAndTheSkyTakesNothing) {
    Write("t.txt", MapText({}));
    const Camera cam = {{0, 60, -100}, 20, 0};
    StartEditor({"--map", "t.txt", "--camera", cam.Arg()});
    for (const Pixel p : {Pixel{400, 330}, Pixel{200, 260}}) {
        const std::array<int, 3> cell = PlaneCell(cam, p);
        SCOPED_TRACE("cell " + std::to_string(cell[0]) + " " + std::to_string(cell[2]));
        Hover(p);
        EXPECT_TRUE(ScreenShows([&](const QImage &s) {
            for (const Pixel &corner : Corners(cam, cell[0], cell[1], cell[2]))
                if (!ColourNear(s, corner, Cyan)) return false;
            return true;
        })) << "no ghost outline at the cell's corners";
        // The cell one step further along x is not outlined.
        int other = 0;
        for (const Pixel &corner : Corners(cam, cell[0] + 2, cell[1], cell[2]))
            other += ColourNear(shot_, corner, Cyan);
        EXPECT_LT(other, 8);
        Click(p);
    }
    // With a pitch of 20 degrees, the top sixth of the view is sky.
    const Pixel sky = {320, 20};
    Hover(sky);
    EXPECT_TRUE(ScreenShows([&](const QImage &s) { return Count(s, Cyan) == 0; }))
        << "a ghost in the sky";
    Click(sky);
    const std::array<int, 3> a = PlaneCell(cam, {400, 330}), b = PlaneCell(cam, {200, 260});
    EXPECT_EQ(CellsOf(Save("t.txt")), (Cells{{a[0], 0, a[2], 1}, {b[0], 0, b[2], 1}}));

    // PageUp twice: the plane is two layers up, and so are the ghost and the click.
    FocusMain();
    Keys("Page_Up Page_Up");
    const Pixel p = {330, 420};
    const std::array<int, 3> up = PlaneCell(cam, p, 2);
    Hover(p);
    EXPECT_TRUE(ScreenShows([&](const QImage &s) {
        for (const Pixel &corner : Corners(cam, up[0], up[1], up[2]))
            if (!ColourNear(s, corner, Cyan)) return false;
        return true;
    })) << "no ghost on the raised plane";
    Click(p);
    EXPECT_EQ(CellsOf(Save("t.txt")),
              (Cells{{a[0], 0, a[2], 1}, {b[0], 0, b[2], 1}, {up[0], 2, up[2], 1}}));
}

// One left drag on the plane, from a camera high above, fills the box between the press and
// release cells with the brush: a 40 x 40 floor. One undo takes the whole floor away, one
// redo brings it back; one Shift + right drag erases a box of it.
TEST_F(Building, OneDragBuildsAFloorAndOneUndoTakesItAway) {
    Write("t.txt", MapText({{0, 5, 0, 2}}));
    const Camera cam = {{0, 850, 250}, 80, 0};
    StartEditor({"--map", "t.txt", "--camera", cam.Arg()});
    // The middles of the far corner cells' bottoms, where the plane is.
    const std::array<int, 3> a = {-20, 0, 0}, b = {19, 0, 39};
    const Pixel from = Project(cam, a[0] * Width, -10, a[2] * Width);
    const Pixel to = Project(cam, b[0] * Width, -10, b[2] * Width);
    ASSERT_EQ(PlaneCell(cam, from), a);
    ASSERT_EQ(PlaneCell(cam, to), b);
    Drag(from, to);
    Cells floor = Box(a[0], a[2], b[0], b[2], 1);
    Cells all = floor;
    all.insert({0, 5, 0, 2});
    ASSERT_EQ(floor.size(), 1600u);
    const Cells saved = CellsOf(Save("t.txt"));
    EXPECT_EQ(saved.size(), all.size());
    EXPECT_EQ(saved, all);

    FocusMain();
    Keys("ctrl+z");
    EXPECT_EQ(CellsOf(Save("t.txt")), (Cells{{0, 5, 0, 2}}));
    Keys("ctrl+y");
    EXPECT_EQ(CellsOf(Save("t.txt")), all);

    // Shift + right drag from one floor cell's top to another's erases the box between them.
    FocusMain();
    Hover(Project(cam, -5 * Width, 10, 5 * Width));
    x_.Xdo("keydown shift mousedown 3");
    Hover(Project(cam, 0, 10, 10 * Width));
    Hover(Project(cam, 4 * Width, 10, 14 * Width));
    x_.Xdo("mouseup 3 keyup shift");
    Cells holed = all;
    for (const auto &c : Box(-5, 5, 4, 14, 1))
        holed.erase(c);
    ASSERT_EQ(holed.size(), all.size() - 100);
    EXPECT_EQ(CellsOf(Save("t.txt")), holed);
}

// Ctrl+drag selects the box between two pointed cells; Ctrl+C copies its cells and
// Ctrl+V puts the copy with its low corner at the pointed place. Delete erases the selection,
// and the copy stays.
TEST_F(Building, ASelectionIsCopiedPastedAtThePointedPlaceAndDeleted) {
    const Cells original = {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 101}};
    Write("t.txt", MapText({{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 101}}));
    const Camera cam = {{20, 160, -120}, 50, 0};
    StartEditor({"--map", "t.txt", "--camera", cam.Arg()});
    // From the top face of (1, 0, 0) to that of (0, 0, 1): the box (0..1, 0, 0..1).
    Drag(Project(cam, 20, 10, 0), Project(cam, 0, 10, 20), "ctrl");
    Keys("ctrl+c");
    const Pixel there = Project(cam, 4 * Width, -10, 3 * Width);
    ASSERT_EQ(PlaneCell(cam, there), (std::array<int, 3>{4, 0, 3}));
    Hover(there);
    Keys("ctrl+v");
    Cells both = original;
    for (const auto &c : original)
        both.insert({c[0] + 4, 0, c[2] + 3, c[3]});
    EXPECT_EQ(CellsOf(Save("t.txt")), both);

    PointerAway();
    Keys("Delete");
    Cells copy;
    for (const auto &c : original)
        copy.insert({c[0] + 4, 0, c[2] + 3, c[3]});
    EXPECT_EQ(CellsOf(Save("t.txt")), copy);
    // Undo brings the selection's cells back; Ctrl+Right moves them one cell along x.
    Keys("ctrl+z");
    Keys("ctrl+Right");
    Cells moved = copy;
    for (const auto &c : original)
        moved.insert({c[0] + 1, 0, c[2], c[3]});
    EXPECT_EQ(CellsOf(Save("t.txt")), moved);
}

// Home from a camera that sees none of the map: every cell's red mark is then in the view,
// none touching its edge, as five separate marks. A middle drag orbits around the pointed
// cell, and F then frames it.
TEST_F(Building, HomeFramesTheMapAMiddleDragOrbitsAndFFramesThePointedCell) {
    // Code 101: no mesh in slot 1, the check-point mark (a red square facing -z) drawn.
    Write("t.txt", MapText({{-15, -10, 10, 101}, {15, -10, 10, 101}, {-15, 10, 10, 101},
                            {15, 10, 10, 101}, {0, 0, 10, 101}}));
    StartEditor({"--map", "t.txt", "--camera", "3000,0,-200,0,0"});
    PointerAway();
    const auto red = [](const QImage &s, int x, int y) {
        const unsigned c = ColourAt(s, {x, y});
        return (c >> 16) >= 0x80 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x80;
    };
    // The marks: groups of red pixels that touch; whether one reaches the view's edge.
    const auto marks = [&](const QImage &s, bool *edge) {
        std::vector<std::vector<bool>> seen(480, std::vector<bool>(640, false));
        int n = 0;
        *edge = false;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                if (seen[y][x] || !red(s, x, y)) continue;
                n++;
                std::vector<Pixel> todo = {{x, y}};
                seen[y][x] = true;
                while (!todo.empty()) {
                    const Pixel p = todo.back();
                    todo.pop_back();
                    *edge = *edge || p.X == 0 || p.Y == 0 || p.X == 639 || p.Y == 479;
                    for (const Pixel q : {Pixel{p.X + 1, p.Y}, Pixel{p.X - 1, p.Y},
                                          Pixel{p.X, p.Y + 1}, Pixel{p.X, p.Y - 1}})
                        if (q.X >= 0 && q.Y >= 0 && q.X < 640 && q.Y < 480 && !seen[q.Y][q.X] &&
                            red(s, q.X, q.Y)) {
                            seen[q.Y][q.X] = true;
                            todo.push_back(q);
                        }
                }
            }
        return n;
    };
    bool edge = false;
    ASSERT_TRUE(ScreenShows([&](const QImage &s) { return s.pixel(320, 240) != 0; }));
    EXPECT_EQ(marks(shot_, &edge), 0) << "the start camera already sees the map";
    Keys("Home");
    EXPECT_TRUE(ScreenShows([&](const QImage &s) { return marks(s, &edge) == 5 && !edge; }))
        << marks(shot_, &edge) << " marks, at the edge: " << edge;

    // The map's middle cell is in the middle of the view now; F brings the camera close to
    // it: its mark alone, large, in the middle.
    const auto size = [&](const QImage &s) {
        int n = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                n += red(s, x, y);
        return n;
    };
    const int far = size(shot_) / 5;
    // A middle drag orbits around the pointed cell: it stays in the middle, the rest turn.
    const QImage framed = shot_;
    Hover({320, 240});
    x_.Xdo("mousedown 2");
    Hover({360, 250});
    Hover({400, 260});
    x_.Xdo("mouseup 2");
    EXPECT_TRUE(ScreenShows([&](const QImage &s) {
        int moved = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                moved += red(s, x, y) != red(framed, x, y);
        return red(s, 320, 240) && moved > far;
    })) << "the orbit lost the pointed cell or turned nothing";
    Hover({320, 240});
    Keys("f");
    PointerAway();
    EXPECT_TRUE(ScreenShows([&](const QImage &s) {
        return marks(s, &edge) == 1 && red(s, 320, 240) && size(s) > 4 * far;
    })) << marks(shot_, &edge) << " marks of " << size(shot_) << " pixels; " << far
        << " each before";
}

// Holding S moves the camera as far per second at the frame rate the view reaches as at one
// held near 20 frames a second (each frame sleeping 45 ms): 5 units per 60th of a second.
TEST_F(Building, TheKeyCameraTravelsAsFarPerSecondAtAnyFrameRate) {
    Write("t.txt", MapText({}));
    std::vector<double> speeds;
    for (const char *sleep : {"", "45"}) {
        SCOPED_TRACE(std::string("frame sleep ") + sleep);
        if (*sleep) setenv("MAPFORGE_FRAME_SLEEP_MS", sleep, 1);
        StartEditor({"--map", "t.txt"});
        unsetenv("MAPFORGE_FRAME_SLEEP_MS");
        PointerAway();
        ASSERT_TRUE(ScreenShows([&](const QImage &s) { return CameraZ(s, 0, 0, -10) == -10; }));
        x_.Xdo("keydown s");
        // The first value seen after the camera has started, and the first 30 cells later.
        int z0 = INT_MIN, z1 = INT_MIN;
        auto t0 = std::chrono::steady_clock::now(), t1 = t0;
        const bool done = WaitFor(
            [&] {
                const QImage s = Screen();
                const auto now = std::chrono::steady_clock::now();
                const int z = CameraZ(s, 0, 0, z0 == INT_MIN ? -10 : z0);
                if (z == INT_MIN) return false;
                if (z0 == INT_MIN && z >= -8) {
                    z0 = z;
                    t0 = now;
                } else if (z0 != INT_MIN && z >= z0 + 30) {
                    z1 = z;
                    t1 = now;
                    return true;
                }
                return false;
            },
            30s);
        x_.Xdo("keyup s");
        ASSERT_TRUE(done) << "the camera did not travel 30 cells";
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        speeds.push_back((z1 - z0) * Width / seconds);
        std::printf("frame sleep '%s': %.1f units a second\n", sleep, speeds.back());
        Keys("Escape");
        EXPECT_EQ(WaitExit(), 0);
    }
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_NEAR(speeds[1] / speeds[0], 1.0, 0.1);
    // The camera keys' step, 5 units per 60th of a second; looser, since the key's own delivery
    // on a loaded machine plays in.
    EXPECT_NEAR(speeds[0], 300.0, 45.0);
}

int main(int argc, char **argv) {
    // The overlay's expected raster needs fonts, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
