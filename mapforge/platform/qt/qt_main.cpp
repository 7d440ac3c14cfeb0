#include "platform/qt/qt_main.h"

#include "edit/file_commands.h"
#include "edit/map_name.h"
#include "edit/recent_files.h"
#include "edit/unsaved.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/work_folder.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/display.h"
#include "platform/qt/palette_window.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_settings.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/x_display.h"
#include "view/command_line.h"
#include "view/device.h"
#include "view/palette.h"
#include "view/render_offscreen.h"
#include "view/shell.h"
#include "view/startup.h"
#include "view/startup_times.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// For the start-up benchmark: presses Enter on each message box once it has painted itself.
// The box has then been made, laid out and drawn, all of which a person would wait for too.
class BoxAnswerer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override {
        auto *box = qobject_cast<QMessageBox *>(obj);
        if (box && e->type() == QEvent::Paint && !box->property("startupAnswered").toBool()) {
            box->setProperty("startupAnswered", true);
            QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return,
                                                           Qt::NoModifier));
        }
        return false;
    }
};

} // namespace

// The main window; alive from start-up to shutdown.
static ViewWindow *Window;
// The palette, made with the device (its previews are drawn on it); a child of the window.
static PaletteWindow *Palette;

static void TogglePalette() {
    if (Palette)
        Palette->Toggle();
}

static void MakeWindowCurrent() { Window->makeCurrent(); }

static void SetWindowTitle(const std::string &title) {
    if (Window)
        Window->setWindowTitle(QString::fromStdString(title));
}

// A window whose OpenGL could not be had must be gone before a box's event loop runs: Qt
// composites a window holding an OpenGL widget through OpenGL, and painting it without a
// context crashed inside Qt (an X server without GLX, as some remote desktops are).
static void WindowDiscard() {
    ShowTitle = nullptr;
    PaletteToggle = nullptr;
    Palette = nullptr;
    delete Window;
    Window = nullptr;
}

// Start-up of the window, up to the idle loop. False when it has failed and shown its box.
bool WindowOpen(const CommandLine *cl) {
    Window = new ViewWindow;
    // Untitled until start-up has loaded a map (or not).
    MapNameReset();
    ShowTitle = SetWindowTitle;
    RefreshTitle();
    Window->resize(640, 480);  // the client area; the frame comes on top of it
    Window->show();
    Window->setFocus();
    StartupMark("window");

    if (!OpenGLAvailable()) {
        WindowDiscard();
        MessageBoxA(nullptr, "Direct3D の作成に失敗しました。", "ERROR", MB_ICONERROR);
        return false;
    }
    ShellPresentParameters(640, 480);
    Window->makeCurrent();
    lpD3DDevice = Window->isValid() ? CreateDevice(&param) : nullptr;
    if (!lpD3DDevice) {
        WindowDiscard();
        MessageBoxA(nullptr, "DirectX9が初期化できません。\n未対応のパソコンと思われます。",
                    "ERROR", MB_ICONERROR);
        return false;
    }
    MakeDeviceCurrent = MakeWindowCurrent;
    StartupMark("device");
    Palette = new PaletteWindow(Window);
    PaletteToggle = TogglePalette;
    qreal dpr = Window->devicePixelRatioF();
    DeviceSetSurfaceSize(lpD3DDevice, static_cast<int>(Window->width() * dpr),
                         static_cast<int>(Window->height() * dpr));

    ShellStartUp(cl);
    Window->StartFrames();  // the first frame; each frame asks for the next
    return true;
}

void WindowClose() {
    ShowTitle = nullptr;
    PaletteToggle = nullptr;
    Palette = nullptr;  // goes with the window
    Window->makeCurrent();
    ShutDown();
    MakeDeviceCurrent = nullptr;
    Window->doneCurrent();
    delete Window;
    Window = nullptr;
}

QWidget *MainWindow() { return Window; }

static int RunWindow(const CommandLine *cl) {
    SetDialogBackend(QtDialogBackend());
    // Before start-up, whose --map load is one of them.
    RecentFilesUseStore(QtRecentFilesStore());
    SetOpenDialogRecent([] { return RecentFiles(); });
    // A start-up that failed (and said why in its box) is not a success to whoever started
    // the editor: a launcher or script sees 1, as when there is no display at all.
    if (!WindowOpen(cl))
        return 1;
    int code = QApplication::exec();
    WindowClose();
    return code;
}

int WinMain(int argc, char **argv) {
    StartupTimesInit();
    StartupMark("main");
    CommandLine cl;
    if (const int done = CommandLineStart(argc, argv, &cl); done >= 0)
        return done;
    if (!DisplayAvailable()) {
        std::fputs("mapforge: no display (DISPLAY is not set); run it under X, or for --render "
                   "under xvfb-run\n",
                   stderr);
        return 1;
    }
    std::string display;
    if (!XDisplayOpens(&display)) {
        std::fprintf(stderr, "mapforge: cannot open display %s\n", display.c_str());
        return 1;
    }

    UseViewSurfaceFormat();
    QApplication app(argc, argv);
    XDisplayRelease();
    StartupMark("application");
    if (StartupTimesOn())
        qApp->installEventFilter(new BoxAnswerer(qApp));

    // The picture's name is the user's, given where the editor was started.
    std::error_code ec;
    const std::string render = cl.Render ? std::filesystem::absolute(cl.Render, ec).string() : "";
    if (cl.Render && !ec)
        cl.Render = render.c_str();
    // So is the map file named alone: the work folder is entered below.
    const std::string file = cl.File ? std::filesystem::absolute(cl.File, ec).string() : "";
    if (cl.File && (ec || !std::filesystem::is_directory(
                              std::filesystem::path(file).parent_path(), ec))) {
        std::fprintf(stderr, "mapforge: %s: no such folder\n", cl.File);
        return 1;
    }
    if (cl.File)
        cl.File = file.c_str();
    const std::string exe_dir = QCoreApplication::applicationDirPath().toStdString();
    WorkFolderChoice folder = EnterWorkFolder(cl.WorkDir, SampleFolder(exe_dir));
    if (!folder.Ok) {
        std::fprintf(stderr, "mapforge: %s\n", folder.Error.c_str());
        return 1;
    }
    NameCurrentPath = folder.Chosen;

    if (cl.Render)
        return RenderMain(&cl);
    return RunWindow(&cl);
}
