// Frames drawn in this process on an off-screen surface (the code --render runs), where the
// test can reach into the editor's state: the cell width, and a context that is lost.
#include "map/map_cells.h"
#include "edit/file_commands.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"
#include "platform/system/keys_state.h"
#include "platform/gl/render_state.h"
#include "support/patience.h"
#include "view/camera.h"
#include "view/command_line.h"
#include "edit/history.h"
#include "edit/map_edit.h"
#include "edit/map_load.h"
#include "platform/qt/qt_surfaces.h"
#include "view/render_offscreen.h"
#include "view/startup.h"
#include "edit/unsaved.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_main.h"
#include "view/xfile.h"
#include "view_process.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr unsigned Blue = 0x0000FF;

bool IsRed(unsigned c) { return ((c >> 16) & 0xFF) > 250 && ((c >> 8) & 0xFF) < 5 && (c & 0xFF) < 5; }

// Makes a scratch map folder the current one while it lives, as the editor reads its map and
// meshes relative to the current folder; then goes back.
class InFolder {
public:
    explicit InFolder(const ScratchDir &dir) : old_(getcwd(nullptr, 0)) {
        EXPECT_EQ(chdir(dir.Path.c_str()), 0);
    }
    ~InFolder() {
        if (old_ && chdir(old_) != 0)
            ADD_FAILURE() << "cannot go back to " << old_;
        free(old_);
    }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    char *old_;
};

// Opens the editor off screen in a scratch map folder and loads vol.txt; closes on exit.
class Editor {
public:
    explicit Editor(const ScratchDir &dir) : folder_(dir) {
        ok_ = OffscreenOpen(640, 480);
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
    }
    bool Ok() const { return ok_; }

private:
    InFolder folder_;  // first in, last out: the editor closes inside the folder
    bool ok_ = false;
};

void WriteRedCellMap(const ScratchDir &dir, const char *cells) {
    dir.CopyFixture("red.x", "data/xfile/red.x");
    dir.CopyFixture("striped.x", "data/xfile/striped.x");
    dir.Write("vol.txt", std::string("XFileName 1 red.x 2 striped.x ChipData ") + cells +
                             "-999-999-999-01");
}

}  // namespace

TEST(ViewDraw, LineWScalesWhereCellsAreDrawn) {
    ScratchDir dir;
    WriteRedCellMap(dir, "002 001 000 001 ");
    Editor ed(dir);
    ASSERT_TRUE(ed.Ok());
    for (int w : {20, 35, 8, -10}) {
        SCOPED_TRACE("LineW " + std::to_string(w));
        LineW = w;
        OffscreenFrame();
        QImage img = OffscreenImage();
        unsigned at = ColourAt(img, ProjectStart(2.0f * w, 1.0f * w, 0));
        EXPECT_TRUE(IsRed(at)) << Hex(at);
        if (w != 20) {
            EXPECT_EQ(ColourAt(img, ProjectStart(40, 20, 0)), Blue);
        }
        // The cells are drawn lit, and lighting is off again once they are.
        EXPECT_FALSE(RenderStateLighting());
    }
    LineW = 20;
}

TEST(ViewDraw, AFrameAfterALostContextRecovers) {
    ScratchDir dir;
    WriteRedCellMap(dir, "000 000 000 001 -03 000 000 002 ");
    QImage tex(8, 8, QImage::Format_RGB32);
    tex.fill(qRgb(0, 255, 0));
    std::filesystem::create_directories(dir / "tex");
    ASSERT_TRUE(tex.save(QString::fromStdString(dir / "tex/stripes.png"), "PNG"));
    Editor ed(dir);
    ASSERT_TRUE(ed.Ok());
    const Pixel red = {320, 240}, textured = ProjectStart(-60, 0, 0), empty = ProjectStart(30, 0, 0);

    OffscreenFrame();
    QImage before = OffscreenImage();
    ASSERT_TRUE(IsRed(ColourAt(before, red))) << Hex(ColourAt(before, red));
    ASSERT_TRUE(Near(ColourAt(before, textured), 0x00FF00)) << Hex(ColourAt(before, textured));

    // The context goes with every buffer, texture and state on it. The frame drawn on the
    // new one finds the loss when it presents and resets the device; the next is whole.
    OffscreenLoseContext();
    OffscreenFrame();
    OffscreenFrame();
    QImage after = OffscreenImage();
    EXPECT_TRUE(IsRed(ColourAt(after, red))) << Hex(ColourAt(after, red));
    EXPECT_TRUE(Near(ColourAt(after, textured), 0x00FF00)) << Hex(ColourAt(after, textured));
    EXPECT_EQ(ColourAt(after, empty), Blue);
    for (int y = 60; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7)
            ASSERT_EQ(ColourAt(after, {x, y}), ColourAt(before, {x, y})) << x << "," << y;
}

TEST(ViewDraw, ALaterMapLoadsTheSlotsItNamesAndEmptiesTheOthers) {
    ScratchDir dir;
    dir.CopyFixture("red.x", "data/xfile/red.x");
    dir.CopyFixture("green.x", "data/xfile/green.x");
    dir.CopyFixture("yellow.x", "data/xfile/yellow.x");
    dir.CopyFixture("mark.x", "data/xfile/check.x");
    // Cells with NO 1 at x = -2 and NO 2 at x = 2, both with a check-point mark.
    const char *cells = " ChipData -02 000 000 101 002 000 000 102 -999-999-999-01";
    dir.Write("a.txt", std::string("XFileName 1 red.x 2 green.x") + cells);
    dir.Write("b.txt", std::string("XFileName 1 yellow.x") + cells);
    dir.Write("vol.txt", "XFileName ChipData -999-999-999-01");
    Editor ed(dir);
    ASSERT_TRUE(ed.Ok());
    const Pixel one = ProjectStart(-40, 0, 0), two = ProjectStart(40, 0, 0);
    const Pixel mark = ProjectStart(-40, 11, 0);

    struct Step {
        const char *map;
        unsigned one, two;
    } steps[] = {
        {"a.txt", 0xFF0000, 0x00FF00},
        {"b.txt", 0xFFFF00, 0x0000FF},  // slot 2, which b.txt does not name, is empty
        {"a.txt", 0xFF0000, 0x00FF00},  // loading the same slots again replaces them
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.map);
        ASSERT_TRUE(LoadMapFile(st.map));
        OffscreenFrame();
        QImage img = OffscreenImage();
        EXPECT_TRUE(Near(ColourAt(img, one), st.one)) << Hex(ColourAt(img, one));
        EXPECT_TRUE(Near(ColourAt(img, two), st.two)) << Hex(ColourAt(img, two));
        EXPECT_TRUE(Near(ColourAt(img, mark), 0x00FFFF)) << Hex(ColourAt(img, mark));
    }
}

// The frame keeps the cells it draws between frames; every kind of change to the map, or to
// a mesh a cell shows, must show in the very next frame all the same. Each case starts from
// one red cell at grid x -3 with the kept cells made by a first frame.
TEST(ViewDraw, EveryChangeOfTheMapShowsInTheNextFrame) {
    constexpr unsigned Red = 0xFF0000, Green = 0x00FF00, Yellow = 0xFFFF00, Cyan = 0x00FFFF;
    const Pixel cell = ProjectStart(-60, 0, 0), empty = ProjectStart(40, 0, 0);
    struct Case {
        const char *name;
        void (*change)();
        Pixel at;
        unsigned want;
    } cases[] = {
        {"apply places a cell", [] { EditSort(2, 0, 0, 0, 1); }, empty, Red},
        {"apply gives a cell another mesh", [] { EditSort(-3, 0, 0, 0, 2); }, cell, Green},
        {"apply adds a check-point mark", [] { EditSort(-3, 0, 0, 1, 1); },
         ProjectStart(-60, 11, 0), Cyan},
        {"erase", [] { EditDelete(-3, 0, 0); }, cell, Blue},
        {"mouse place",
         [] {
             BrushNO = 1;
             BrushCP = 0;
             EditPlace(2, 0, 0);
         },
         empty, Red},
        {"mouse erase", [] { EditErase(DataFind(-3, 0, 0)); }, cell, Blue},
        {"undo", [] {
             EditSort(2, 0, 0, 0, 1);
             OffscreenFrame();
             Undo();
         },
         empty, Blue},
        {"load", [] { LoadMapFile("b.txt"); }, cell, Blue},
        {"load shows the new map", [] { LoadMapFile("b.txt"); }, empty, Green},
        // Rescaling keeps world places, rounded to the new grid: x -3 at 20 comes to -1 at 40.
        {"LINE rescale", [] { EditLine(40); }, ProjectStart(-40, 0, 0), Red},
        {"LINE rescale leaves the old place", [] { EditLine(40); }, cell, Blue},
        {"a slot's mesh reloaded", [] { LoadMesh(&Obj[1], "data/xfile/yellow.x"); }, cell,
         Yellow},
        {"a slot's mesh released", [] { ReleaseMesh(&Obj[1]); }, cell, Blue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineW = 20;  // the width lives for the whole run; a rescale case changes it
        ScratchDir dir;
        dir.CopyFixture("red.x", "data/xfile/red.x");
        dir.CopyFixture("green.x", "data/xfile/green.x");
        dir.CopyFixture("yellow.x", "data/xfile/yellow.x");
        dir.CopyFixture("mark.x", "data/xfile/check.x");
        dir.Write("vol.txt", "XFileName 1 red.x 2 green.x ChipData -03 000 000 001 -999-999-999-01");
        dir.Write("b.txt", "XFileName 1 red.x 2 green.x ChipData 002 000 000 002 -999-999-999-01");
        Editor ed(dir);
        ASSERT_TRUE(ed.Ok());
        OffscreenFrame();
        QImage before = OffscreenImage();
        ASSERT_TRUE(IsRed(ColourAt(before, cell))) << Hex(ColourAt(before, cell));
        ASSERT_EQ(ColourAt(before, empty), Blue);

        c.change();
        OffscreenFrame();
        QImage after = OffscreenImage();
        EXPECT_TRUE(Near(ColourAt(after, c.at), c.want)) << Hex(ColourAt(after, c.at));
        EXPECT_FALSE(RenderStateLighting());
    }
    LineW = 20;
}

namespace {

// Runs the event loop until done() holds or ms (multiplied by Patience()) have passed;
// returns done().
template <class F> bool SpinUntil(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < static_cast<qint64>(ms) * Patience())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void Spin(int ms) {
    SpinUntil([] { return false; }, ms);
}

// The window opened in a scratch folder (with vol.txt loaded), closed on exit.
class WindowEditor {
public:
    explicit WindowEditor(const ScratchDir &dir) : folder_(dir) {
        CommandLine cl = {};
        cl.Map = "vol.txt";
        ok_ = WindowOpen(&cl);
    }
    ~WindowEditor() {
        ClearKeyStates();
        if (ok_)
            WindowClose();
    }
    bool Ok() const { return ok_; }

private:
    InFolder folder_;
    bool ok_ = false;
};

// Runs QApplication::exec() with the given action queued; 99 if nothing ends it in 10 s
// (scaled).
template <class F> int ExecWith(F action) {
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000 * Patience());
    return QApplication::exec();
}

void SendKey(QEvent::Type type, int key, bool autorepeat = false) {
    QKeyEvent e(type, key, Qt::NoModifier, QString(), autorepeat);
    QCoreApplication::sendEvent(MainWindow(), &e);
}

}  // namespace

// Qt repaints the shown window while start-up's message boxes are open and just after each
// closes; the lists do not exist before the first one (the work folder's) has closed, so no
// frame may be drawn before start-up is complete. Each box here has the window drawn.
TEST(ViewDraw, NoFrameIsDrawnBeforeStartUpIsComplete) {
    ScratchDir dir;
    WriteRedCellMap(dir, "000 000 000 001 ");
    static int boxes;
    static QImage during;
    boxes = 0;
    const DialogBackend painting = {
        [](HWND, const char *, const char *, unsigned) {
            boxes++;
            during = static_cast<QOpenGLWidget *>(MainWindow())->grabFramebuffer();
            return IDOK;
        },
        [](OPENFILENAMEA *) { return false; }, [](OPENFILENAMEA *) { return false; }};
    SetDialogBackend(&painting);
    {
        WindowEditor ed(dir);
        SetDialogBackend(&StderrDialogBackend);
        ASSERT_TRUE(ed.Ok());
        EXPECT_GE(boxes, 3);  // the work folder, "MapData", red.x
        // The last box came after the cells were loaded, and still nothing was drawn.
        EXPECT_FALSE(IsRed(ColourAt(during, {320, 240}))) << Hex(ColourAt(during, {320, 240}));
        ASSERT_TRUE(SpinUntil(
            [] {
                QImage now = static_cast<QOpenGLWidget *>(MainWindow())->grabFramebuffer();
                return IsRed(ColourAt(now, {320, 240}));
            },
            10000));
    }
    SetDialogBackend(&StderrDialogBackend);
}

TEST(ViewDraw, TheWindowDrawsWhileIdleButNotWhileAModalWindowIsOpen) {
    ScratchDir dir;
    WriteRedCellMap(dir, "000 000 000 001 ");
    WindowEditor ed(dir);
    ASSERT_TRUE(ed.Ok());
    CameraPos = {0, 0, -200};
    // S held: every frame drawn moves the camera 5 units forward.
    SetKeyState('S', true);
    ASSERT_TRUE(SpinUntil([] { return CameraPos.z >= -180; }, 10000)) << "no frames drawn";

    QMessageBox box(QMessageBox::Information, "SUCCESS", "modal");
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(SpinUntil([&] { return QApplication::activeModalWidget() == &box; }, 5000));
    float frozen = CameraPos.z;
    Spin(600);
    EXPECT_EQ(CameraPos.z, frozen) << "frames were drawn under a modal window";

    box.close();
    EXPECT_TRUE(SpinUntil([&] { return CameraPos.z >= frozen + 20; }, 10000))
        << "frames did not resume after the modal window closed";
    SetKeyState('S', false);
}

TEST(ViewDraw, TheWindowsKeysFeedTheKeyTableAndEscapeOrTheCloseBoxQuitWith0) {
    ScratchDir dir;
    WriteRedCellMap(dir, "");
    WindowEditor ed(dir);
    ASSERT_TRUE(ed.Ok());

    SendKey(QEvent::KeyPress, Qt::Key_S);
    EXPECT_NE(GetAsyncKeyState('S') & 0x8000, 0);
    SendKey(QEvent::KeyRelease, Qt::Key_S, true);  // auto-repeat: the key is still held
    EXPECT_NE(GetAsyncKeyState('S') & 0x8000, 0);
    SendKey(QEvent::KeyRelease, Qt::Key_S);
    EXPECT_EQ(GetAsyncKeyState('S') & 0x8000, 0);
    SendKey(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_NE(GetAsyncKeyState(VK_LEFT) & 0x8000, 0);
    SendKey(QEvent::KeyRelease, Qt::Key_Left);

    EXPECT_EQ(ExecWith([] { SendKey(QEvent::KeyPress, Qt::Key_Escape); }), 0);
    EXPECT_EQ(ExecWith([] { MainWindow()->close(); }), 0);
}

TEST(ViewDraw, ADroppedTxtMapIsLoadedAfterTheUnsavedChangesQuestion) {
    ScratchDir dir;
    WriteRedCellMap(dir, "000 000 000 001 ");
    dir.Write("other.txt", "XFileName ChipData 003 000 000 002 -999-999-999-01");
    dir.Write("picture.png", "");
    WindowEditor ed(dir);
    ASSERT_TRUE(ed.Ok());
    ASSERT_TRUE(EditPlace(1, 0, 0));  // unsaved work

    auto drag = [](const std::string &file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(320, 240), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(MainWindow(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(320, 240), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(MainWindow(), &drop);
        return drop.isAccepted();
    };
    EXPECT_FALSE(drag(dir / "picture.png")) << "only .txt maps are taken";
    ASSERT_TRUE(drag(dir / "other.txt"));
    // The load comes once the drop is over; the question (answered Yes on standard error)
    // saved the change under the map's name first.
    ASSERT_TRUE(SpinUntil([] { return std::string(FileName) == "other.txt"; }, 10000));
    EXPECT_EQ(HeadData->Next->X, 3);
    EXPECT_EQ(HeadData->Next->Next, TailData);
    std::ifstream saved(dir / "vol.txt");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "XFileName 1 red.x 2 striped.x ChipData 000 000 000 001 001 000 000 001 "
                    "-999-999-999-01");
    EXPECT_EQ(MapTitle(), "other.txt - Direct X");

    // A map dropped from a sub-folder: its meshes still come from the work folder.
    std::filesystem::create_directories(dir / "maps");
    dir.Write("maps/level.txt", "XFileName 1 red.x ChipData 000 000 000 001 -999-999-999-01");
    ASSERT_TRUE(drag(dir / "maps/level.txt"));
    ASSERT_TRUE(SpinUntil([] { return std::string(FileName) == "level.txt"; }, 10000));
    EXPECT_NE(Obj[1].lpMesh, nullptr) << "the mesh was looked for beside the map";
}

// The application is made only when tests run: listing them (at build time) needs no display.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        UseViewSurfaceFormat();
        static int argc = 1;
        static char name[] = "mapforge_view_draw_tests";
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
