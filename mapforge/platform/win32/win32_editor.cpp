// The Win32 shell's editor half: the program's start (command line, work folder, --render or
// the window), the dialog backend on Win32 boxes and file dialogs, and the window's events
// handed to the view as the Qt window hands them over (platform/qt/qt_window.cpp). It sees
// the editor's headers and no <windows.h>; the window half is reached through
// win32_bridge.h.
#include "platform/win32/win32_bridge.h"
#include "platform/win32/win32_palette.h"
#include "platform/win32/win32_settings.h"

#include "edit/file_commands.h"
#include "edit/map_load.h"
#include "edit/map_name.h"
#include "edit/recent_files.h"
#include "edit/unsaved.h"
#include "platform/dialogs/dialogs.h"
#include "platform/system/keys_state.h"
#include "platform/system/message_loop.h"
#include "view/command_line.h"
#include "view/device.h"
#include "view/frame.h"
#include "view/messages.h"
#include "view/gestures.h"
#include "view/mouse.h"
#include "view/palette.h"
#include "view/pick.h"
#include "view/render_offscreen.h"
#include "view/shell.h"
#include "view/shortcuts.h"
#include "view/startup.h"
#include "view/startup_times.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

void PostQuitMessage(int code) { Win32PostQuit(code); }

namespace {

int BoxOnWin32(HWND owner, const char *text, const char *caption, unsigned style) {
    return Win32MessageBox(owner, text, caption, style);
}

bool FileDialog(bool save, OPENFILENAMEA *ofn) {
    unsigned error = 0;
    const bool chosen = Win32FileDialog(save, ofn->hwndOwner, ofn->lpstrFilter, ofn->lpstrFile,
                                        ofn->nMaxFile, ofn->lpstrFileTitle, ofn->nMaxFileTitle,
                                        ofn->lpstrTitle, ofn->Flags, ofn->lpstrDefExt, &error);
    if (!chosen) SetCommDlgExtendedError(error);
    return chosen;
}

bool OpenOnWin32(OPENFILENAMEA *ofn) {
    // The dialog offers no list of places: it opens in the folder of the map opened last.
    const std::vector<std::string> &recent = RecentFiles();
    Win32OpenDialogFolder(recent.empty() ? std::string()
                                         : fs::path(recent.front()).parent_path().string());
    return FileDialog(false, ofn);
}
bool SaveOnWin32(OPENFILENAMEA *ofn) { return FileDialog(true, ofn); }

const DialogBackend Win32Backend = {BoxOnWin32, OpenOnWin32, SaveOnWin32};

void SetTitle(const std::string &title) { Win32SetWindowTitle(title.c_str()); }

// A position in the client area as a point of the back buffer, which is stretched over it.
float BackX(int x, int width) {
    return (static_cast<float>(x) + 0.5f) * static_cast<float>(param.BackBufferWidth) /
           static_cast<float>(width > 0 ? width : 1);
}
float BackY(int y, int height) {
    return (static_cast<float>(y) + 0.5f) * static_cast<float>(param.BackBufferHeight) /
           static_cast<float>(height > 0 ? height : 1);
}

bool Started;

// Start-up of the window, up to the idle loop. False when it has failed and shown its box.
bool WindowOpen(const CommandLine *cl) {
    // Untitled until start-up has loaded a map (or not).
    MapNameReset();
    if (!OpenGLAvailable() || !Win32WindowOpen(640, 480)) {
        MessageBoxA(nullptr, "Direct3D の作成に失敗しました。", "ERROR", MB_ICONERROR);
        return false;
    }
    ShowTitle = SetTitle;
    RefreshTitle();
    StartupMark("window");
    ShellPresentParameters(640, 480);
    Win32MakeWindowCurrent();
    lpD3DDevice = CreateDevice(&param);
    if (!lpD3DDevice) {
        ShowTitle = nullptr;
        Win32WindowClose();
        MessageBoxA(nullptr, "DirectX9が初期化できません。\n未対応のパソコンと思われます。",
                    "ERROR", MB_ICONERROR);
        return false;
    }
    MakeDeviceCurrent = Win32MakeWindowCurrent;
    StartupMark("device");
    Win32PaletteCreate(Win32MainWindow());
    PaletteToggle = Win32PaletteToggle;
    DeviceSetSurfaceSize(lpD3DDevice, 640, 480);
    ShellStartUp(cl);
    Started = true;
    return true;
}

void WindowClose() {
    ShowTitle = nullptr;
    PaletteToggle = nullptr;
    Win32PaletteDestroy();
    Win32MakeWindowCurrent();
    ShutDown();
    MakeDeviceCurrent = nullptr;
    Win32WindowClose();
}

int RunWindow(const CommandLine *cl) {
    SetDialogBackend(&Win32Backend);
    // Before start-up, whose --map load is one of them.
    RecentFilesUseStore(Win32RecentFilesStore());
    // A start-up that failed (and said why in its box) is not a success to whoever started
    // the editor.
    if (!WindowOpen(cl)) return 1;
    const int code = Win32RunLoop();
    WindowClose();
    return code;
}

bool HasMeshFolder(const fs::path &folder) {
    std::error_code ec;
    return fs::is_directory(folder / "data" / "xfile", ec);
}

}  // namespace

bool EditorFramesHeld() { return !Started || !lpD3DDevice; }

void EditorFrame() {
    DrawFrame();
    StartupFrameDrawn();
    StartupFrameShown();
}

void EditorSurfaceSize(int width, int height) {
    if (lpD3DDevice) DeviceSetSurfaceSize(lpD3DDevice, width, height);
}

void EditorKeyDown(void *window, int vk, bool ctrl, bool shift, bool repeat) {
    if (ShortcutKey(window, vk, ctrl, shift, repeat)) return;
    // With Ctrl down a letter belongs to a shortcut: Ctrl+S saves, it does not fly forward.
    if (ctrl) return;
    if (!repeat) SetKeyState(vk, true);
    WndFunc(window, WM_KEYDOWN, static_cast<unsigned long>(vk), 0);
}

void EditorKeyUp(int vk) { SetKeyState(vk, false); }

void EditorFocusLost() { ClearKeyStates(); }

bool EditorMayClose(void *window) {
    if (!MayDiscardChanges(window)) return false;
    WndFunc(window, WM_DESTROY, 0, 0);
    return true;
}

void EditorMouseMove(int x, int y, int width, int height) {
    MousePointerMove(BackX(x, width), BackY(y, height));
}

static MouseButton ButtonOf(int button) {
    return button == 1 ? MouseButtonRight : button == 2 ? MouseButtonMiddle : MouseButtonLeft;
}

void EditorButtonDown(int button, int x, int y, int width, int height, bool ctrl, bool shift,
                      bool alt) {
    MouseButtonDown(ButtonOf(button), BackX(x, width), BackY(y, height), ctrl, shift, alt);
}

void EditorButtonUp(int button, int x, int y, int width, int height, bool shift) {
    MouseButtonUp(ButtonOf(button), BackX(x, width), BackY(y, height), shift);
}

void EditorWheel(int delta) { MouseWheel(delta); }

void EditorMouseLeft() { PickLeave(); }

void EditorDropped(void *window, const char *path) { LoadDroppedMap(window, path); }

// The program's start, from WinMain with the command line's words in the system's code page.
int EditorMain(int argc, char **argv) {
    StartupTimesInit();
    StartupMark("main");
    CommandLine cl;
    if (const int done = CommandLineStart(argc, argv, &cl); done >= 0)
        return done;

    // The picture's name and a map file named alone are the user's, given where the editor
    // was started: made absolute before the work folder is entered.
    std::error_code ec;
    const std::string render = cl.Render ? fs::absolute(cl.Render, ec).string() : "";
    if (cl.Render && !ec) cl.Render = render.c_str();
    const std::string file = cl.File ? fs::absolute(cl.File, ec).string() : "";
    if (cl.File && (ec || !fs::is_directory(fs::path(file).parent_path(), ec))) {
        std::fprintf(stderr, "mapforge: %s: no such folder\n", cl.File);
        return 1;
    }
    if (cl.File) cl.File = file.c_str();

    // The work folder: --workdir, else the start folder when it has meshes, else the
    // program's own folder, where the download keeps the samples.
    if (cl.WorkDir) {
        fs::current_path(cl.WorkDir, ec);
        if (ec) {
            std::fprintf(stderr, "mapforge: cannot work in %s: %s\n", cl.WorkDir,
                         ec.message().c_str());
            return 1;
        }
        NameCurrentPath = true;
    } else if (!HasMeshFolder(fs::current_path(ec))) {
        const std::string program = Win32ProgramFolder();
        if (HasMeshFolder(program)) {
            fs::current_path(program, ec);
            NameCurrentPath = !ec;
        }
    }

    if (cl.Render) return RenderMain(&cl);
    return RunWindow(&cl);
}
