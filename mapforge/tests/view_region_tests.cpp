// The frame keeps the cells in regions of the grid, builds again only the regions a change
// touched, and leaves out the regions wholly outside the view. Frames drawn in this process
// on an off-screen surface, where the test can make the regions be built afresh.
#include "edit/box_edit.h"
#include "edit/history.h"
#include "edit/map_edit.h"
#include "edit/map_load.h"
#include "map/map_cells.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_surfaces.h"
#include "view/camera.h"
#include "view/cells.h"
#include "view/render_offscreen.h"
#include "view/startup.h"
#include "view_process.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// The editor off screen in a scratch folder with vol.txt loaded; closed, and the folder left,
// on exit.
class Editor {
public:
    explicit Editor(const ScratchDir &dir) : old_(getcwd(nullptr, 0)) {
        ok_ = chdir(dir.Path.c_str()) == 0 && OffscreenOpen(640, 480);
        if (ok_) {
            StartUpAfterDevice();
            LoadMapFile("vol.txt");
        }
    }
    ~Editor() {
        if (ok_) {
            ShutDown();
            OffscreenClose();
        }
        if (old_ && chdir(old_) != 0)
            ADD_FAILURE() << "cannot go back to " << old_;
        free(old_);
        CameraPos = {0, 0, -200};
        RotX = RotY = 0;
        LineW = 20;
    }
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;
    bool Ok() const { return ok_; }

private:
    char *old_;
    bool ok_ = false;
};

// A block of cells from -w to w - 1 on x and z and 0 to 2 on y, red, green and marked red
// by turns, in the order the editor saves them; with blend, one half-transparent cell
// (slot 3) in the middle of the list.
std::string BlockMap(int w, bool blend) {
    std::string text = "XFileName 1 red.x 2 green.x 3 half_green.x ChipData ";
    char cell[64];
    int n = 0;
    for (int x = -w; x < w; x++)
        for (int y = 0; y < 3; y++)
            for (int z = -w; z < w; z++, n++) {
                const int code =
                    blend && x == 1 && y == 2 && z == 0 ? 3 : n % 7 == 0 ? 101 : 1 + n % 2;
                std::snprintf(cell, sizeof cell, "%03d %03d %03d %03d ", x, y, z, code);
                text += cell;
            }
    return text + "-999-999-999-01";
}

void Fixtures(const ScratchDir &dir) {
    dir.CopyFixture("red.x", "data/xfile/red.x");
    dir.CopyFixture("green.x", "data/xfile/green.x");
    dir.CopyFixture("half_green.x", "data/xfile/half_green.x");
    dir.CopyFixture("mark.x", "data/xfile/check.x");
}

// Pixels that differ, below the overlay's lines (the frame rate among them).
long Differing(const QImage &a, const QImage &b) {
    long n = 0;
    for (int y = 40; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// After each kind of change the frame, which built again only what the change touched, is
// the very picture of a frame whose regions are all built afresh: from a camera outside the
// block seeing all of it, and from one inside it that leaves regions out.
// From the camera given, the frame after change() equals the frame of regions built afresh
// for the changed map; from outside the block (shows), the change is seen in the picture.
void ExpectTheChangeDrawnAsAfresh(const D3DXVECTOR3 &pos, float rotx, float roty, bool shows,
                                  const std::function<void()> &change) {
    CameraPos = pos;
    RotX = rotx;
    RotY = roty;
    OffscreenFrame();
    const QImage before = OffscreenImage();

    change();
    OffscreenFrame();
    const QImage changed = OffscreenImage();
    ReleaseCells();
    OffscreenFrame();
    const QImage afresh = OffscreenImage();
    EXPECT_EQ(Differing(changed, afresh), 0);
    if (shows) {
        EXPECT_GT(Differing(before, changed), 0);
    }
}

TEST(ViewRegions, AChangedFrameIsTheFrameOfRegionsBuiltAfresh) {
    struct Case {
        const char *name;
        void (*change)();
    } cases[] = {
        {"apply places a cell past a region's border", [] { EditSort(8, 3, -9, 0, 2); }},
        {"apply recodes a cell to nothing", [] { EditSort(-3, 2, -10, 0, 0); }},
        {"apply adds a mark", [] { EditSort(7, 0, 7, 2, 1); }},
        {"erase", [] { EditDelete(0, 2, -10); }},
        {"mouse place", [] { EditPlace(-12, 0, 0); }},
        {"a blending cell earlier in the list", [] { EditSort(6, 2, 3, 0, 3); }},
        {"the blending cell erased", [] { EditDelete(1, 2, 0); }},
        {"undo and redo",
         [] {
             EditSort(2, 3, 2, 0, 1);
             EditDelete(-5, 0, -5);
             Undo();
             Undo();
             Redo();
         }},
        {"LINE rescale", [] { EditLine(30); }},
        {"load", [] { LoadMapFile("b.txt"); }},
    };
    struct Camera {
        D3DXVECTOR3 pos;
        float rotx, roty;
    } cameras[] = {{{0, 150, -400}, 20, 0}, {{10, 30, 10}, 10, 35}};
    for (const Camera &cam : cameras)
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            ScratchDir dir;
            Fixtures(dir);
            dir.Write("vol.txt", BlockMap(10, true));
            dir.Write("b.txt", BlockMap(6, false));
            Editor ed(dir);
            ASSERT_TRUE(ed.Ok());
            ExpectTheChangeDrawnAsAfresh(cam.pos, cam.rotx, cam.roty, &cam == &cameras[0],
                                         c.change);
        }
}

// Turned away from every cell the frame draws no region; turned back, every region is drawn
// again and the picture is what it was.
TEST(ViewRegions, ARegionLeftOutComesBackWhenTheCameraTurnsToIt) {
    ScratchDir dir;
    Fixtures(dir);
    dir.Write("vol.txt", BlockMap(10, false));
    Editor ed(dir);
    ASSERT_TRUE(ed.Ok());
    // Far enough back to see the whole block, near enough for its far side to be drawn.
    CameraPos = {0, 20, -700};
    struct Turn {
        float roty;
        bool all;  // every region drawn, or none
    } turns[] = {{0, true}, {180, false}, {0, true}, {-120, false}, {0, true}};
    QImage first;
    for (const Turn &t : turns) {
        SCOPED_TRACE(t.roty);
        RotY = t.roty;
        OffscreenFrame();
        const QImage img = OffscreenImage();
        unsigned drawn = 0, regions = 0;
        CellsDrawnLast(&drawn, &regions);
        EXPECT_EQ(regions, 16u);
        EXPECT_EQ(drawn, t.all ? regions : 0u);
        if (first.isNull()) {
            first = img;
        } else if (t.all) {
            EXPECT_EQ(Differing(first, img), 0);
        }
    }
    // From inside the block, looking along it: the regions behind the eye are left out, and
    // the picture is the one of every region built afresh.
    CameraPos = {-50, 20, -30};
    RotY = 20;
    OffscreenFrame();
    const QImage inside = OffscreenImage();
    unsigned drawn = 0, regions = 0;
    CellsDrawnLast(&drawn, &regions);
    EXPECT_LT(drawn, regions);
    EXPECT_GT(drawn, 0u);
    ReleaseCells();
    OffscreenFrame();
    EXPECT_EQ(Differing(inside, OffscreenImage()), 0);
}

// The application is made only when tests run: listing them (at build time) needs no display.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        UseViewSurfaceFormat();
        static int argc = 1;
        static char name[] = "mapforge_view_region_tests";
        static char *argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        SetDialogBackend(&StderrDialogBackend);
    }
    void TearDown() override { delete app_; }

private:
    QApplication *app_ = nullptr;
};

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}

// A change that tells the records it touched is followed in the regions it touched alone,
// without a walk of the list, on a map where nothing blends and, before its blending cell,
// on one where a cell does: after every kind of edit, and after several between two frames,
// the frame is the picture of regions built afresh.
TEST(ViewRegions, AChangeFollowedRegionByRegionShowsWhatAWalkWouldShow) {
    const auto box = [](int x0, int y0, int z0, int x1, int y1, int z1) {
        const int a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
        return BoxBetween(a, b);
    };
    struct Case {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"apply places a cell past a region's border", [] { EditSort(8, 3, -9, 0, 2); }},
        {"apply recodes a cell to nothing", [] { EditSort(-3, 2, -10, 0, 0); }},
        {"apply adds a mark", [] { EditSort(7, 0, 7, 2, 1); }},
        {"erase", [] { EditDelete(0, 2, -10); }},
        {"mouse place in a new region", [] { EditPlace(-12, 0, 0); }},
        {"mouse erase", [] { EditErase(DataFind(3, 2, -10)); }},
        {"a fill across regions, over cells and beside them",
         [&] { BoxFill(box(-12, 2, -4, 5, 4, 3), 0, 2); }},
        {"a box erased", [&] { BoxErase(box(-10, 0, -10, -3, 2, 9)); }},
        {"a box moved up", [&] {
             CellBox b = box(-2, 0, -2, 2, 2, 2);
             const int step[3] = {0, 2, 0};
             BoxMove(&b, step);
         }},
        {"a copy pasted beside", [&] {
             BoxCopy(box(-4, 0, -4, 3, 2, 3));
             const int at[3] = {6, 1, 6};
             BoxPaste(at);
         }},
        {"a fill undone and redone",
         [&] {
             BoxFill(box(-12, 2, -4, 5, 4, 3), 0, 2);
             Undo();
             Redo();
         }},
        {"clicks, erases and their undo",
         [] {
             EditPlace(-12, 0, 0);
             EditSort(2, 3, 2, 0, 1);
             EditDelete(-5, 0, -5);
             Undo();
             Undo();
             Redo();
         }},
    };
    struct Camera {
        D3DXVECTOR3 pos;
        float rotx, roty;
    } cameras[] = {{{0, 150, -400}, 20, 0}, {{10, 30, 10}, 10, 35}};
    for (const bool blend : {false, true})
    for (const Camera &cam : cameras)
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(blend ? "with a blending cell in the middle of the list" : "nothing blends");
            ScratchDir dir;
            Fixtures(dir);
            dir.Write("vol.txt", BlockMap(10, blend));
            Editor ed(dir);
            ASSERT_TRUE(ed.Ok());
            ExpectTheChangeDrawnAsAfresh(cam.pos, cam.rotx, cam.roty, &cam == &cameras[0],
                                         c.change);
        }
}
