// The main window on Win32: a window class whose client area is the 3D view, a WGL context
// on it for the device, and the idle loop (PeekMessage: a frame whenever no message waits).
// Keys go to the key table and the view's procedures, the mouse and wheel to view/mouse.h,
// dropped files (WM_DROPFILES) to the map loader, all through win32_bridge.h.
#include "platform/win32/win32_bridge.h"
#include "platform/win32/win32_pacing.h"
#include "platform/win32/win32_palette.h"

#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstring>
#include <string>

namespace {

HWND Window;
HDC WindowDC;
HGLRC Context;
bool MouseTracked;
// A dropped file waits for the drop to be over: the load's boxes must not keep the
// dragging program waiting.
constexpr UINT WM_APP_DROPPED = WM_APP + 1;
std::string Dropped;

std::wstring Wide(const char *utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring w(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    w.resize(std::wcslen(w.c_str()));
    return w;
}

void ClientSize(int *w, int *h) {
    RECT r{};
    GetClientRect(Window, &r);
    *w = r.right - r.left;
    *h = r.bottom - r.top;
}

bool Shift() { return GetKeyState(VK_SHIFT) < 0; }
bool Ctrl() { return GetKeyState(VK_CONTROL) < 0; }

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    int w = 0, h = 0;
    switch (msg) {
    case WM_KEYDOWN:
        EditorKeyDown(hwnd, static_cast<int>(wParam), Ctrl(), Shift(), (lParam & (1 << 30)) != 0);
        return 0;
    case WM_KEYUP:
        EditorKeyUp(static_cast<int>(wParam));
        return 0;
    case WM_KILLFOCUS:
        // Releases that happen elsewhere never reach the window: no key may stay held.
        EditorFocusLost();
        return 0;
    case WM_CLOSE:
        // A close that may go ends the message loop; the window goes with the device after it.
        EditorMayClose(hwnd);
        return 0;
    case WM_SIZE:
        EditorSurfaceSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MOUSEACTIVATE:
        // A click that only brings the window to the front changes nothing in the map.
        if (GetActiveWindow() != hwnd && LOWORD(lParam) == HTCLIENT && HIWORD(lParam) == WM_LBUTTONDOWN)
            return MA_ACTIVATEANDEAT;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // Drags go on outside the window until the button is let go.
        SetCapture(hwnd);
        ClientSize(&w, &h);
        const int button = msg == WM_LBUTTONDOWN ? 0 : msg == WM_RBUTTONDOWN ? 1 : 2;
        EditorButtonDown(button, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), w, h,
                         (wParam & MK_CONTROL) != 0, (wParam & MK_SHIFT) != 0,
                         GetKeyState(VK_MENU) < 0);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
            ReleaseCapture();
        ClientSize(&w, &h);
        const int button = msg == WM_LBUTTONUP ? 0 : msg == WM_RBUTTONUP ? 1 : 2;
        EditorButtonUp(button, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), w, h,
                       (wParam & MK_SHIFT) != 0);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!MouseTracked) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
            MouseTracked = TrackMouseEvent(&track);
        }
        ClientSize(&w, &h);
        EditorMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), w, h);
        return 0;
    case WM_MOUSELEAVE:
        MouseTracked = false;
        EditorMouseLeft();
        return 0;
    case WM_MOUSEWHEEL:
        EditorWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_DROPFILES: {
        // The first .txt file among those dropped, by its name's bytes.
        auto drop = reinterpret_cast<HDROP>(wParam);
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        Dropped.clear();
        for (UINT i = 0; i < count && Dropped.empty(); i++) {
            char path[MAX_PATH * 2];
            if (!DragQueryFileA(drop, i, path, sizeof path)) continue;
            const std::size_t n = std::strlen(path);
            if (n > 4 && lstrcmpiA(path + n - 4, ".txt") == 0) Dropped = path;
        }
        DragFinish(drop);
        if (!Dropped.empty()) PostMessageW(hwnd, WM_APP_DROPPED, 0, 0);
        return 0;
    }
    case WM_APP_DROPPED: {
        const std::string path = Dropped;
        EditorDropped(hwnd, path.c_str());
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the view covers it all
    case WM_DESTROY:
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A double-buffered RGBA pixel format with a 16-bit depth buffer, as the device asks.
bool SetViewPixelFormat(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc, &pfd);
    return format != 0 && SetPixelFormat(dc, format, &pfd);
}

}  // namespace

bool Win32WindowOpen(int width, int height) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"mapforge";
    RegisterClassExW(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, style, FALSE);
    Window = CreateWindowExW(WS_EX_ACCEPTFILES, L"mapforge", L"", style, CW_USEDEFAULT,
                             CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                             instance, nullptr);
    if (!Window) return false;
    WindowDC = GetDC(Window);
    if (!SetViewPixelFormat(WindowDC) || !(Context = wglCreateContext(WindowDC)) ||
        !wglMakeCurrent(WindowDC, Context)) {
        Win32WindowClose();
        return false;
    }
    Win32UseSwapInterval();
    ShowWindow(Window, SW_SHOW);
    UpdateWindow(Window);
    SetFocus(Window);
    return true;
}

void *Win32MainWindow() { return Window; }

void Win32MakeWindowCurrent() {
    if (WindowDC && Context) wglMakeCurrent(WindowDC, Context);
}

// Defined with the WGL port: the device hears that its context goes.
void WglContextGoing(HGLRC context);

void Win32WindowClose() {
    if (Context) {
        WglContextGoing(Context);
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(Context);
        Context = nullptr;
    }
    if (WindowDC) ReleaseDC(Window, WindowDC);
    WindowDC = nullptr;
    if (Window) DestroyWindow(Window);
    Window = nullptr;
}

void Win32SetWindowTitle(const char *utf8) {
    if (Window) SetWindowTextW(Window, Wide(utf8).c_str());
}

int Win32RunLoop() {
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            if (Win32PaletteMessage(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (EditorFramesHeld() || !Window) {
            WaitMessage();
            continue;
        }
        unsigned waitMs = 0;
        if (!Win32FrameDue(&waitMs)) {
            // Messages are served while the frame waits.
            MsgWaitForMultipleObjectsEx(0, nullptr, waitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            continue;
        }
        Win32MakeWindowCurrent();
        EditorFrame();
        SwapBuffers(WindowDC);
    }
}

void Win32PostQuit(int code) { PostQuitMessage(code); }

std::string Win32ProgramFolder() {
    char path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n < sizeof path ? n : 0);
    const std::size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : s.substr(0, slash);
}
