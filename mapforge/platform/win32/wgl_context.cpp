// The GL device's contexts (gl_context.h) on WGL: the current context is wglGetCurrentContext,
// functions come from wglGetProcAddress (OpenGL 1.2 and later) or from opengl32.dll itself
// (1.1), and the shell says when a context goes (WglContextGoing) before deleting it.
#include "platform/gl/gl_context.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Watch {
    HGLRC Context;
    void (*Gone)(void *data);
    void *Data;
};
std::vector<Watch *> Watches;

}  // namespace

GLContextId GLCurrentContext() { return wglGetCurrentContext(); }

bool GLContextUsable(GLContextId ctx) {
    if (!ctx || ctx != wglGetCurrentContext()) return false;
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    if (!version) return false;
    // "major.minor...", and OpenGL ES says so first.
    char *end = nullptr;
    const long major = std::strtol(version, &end, 10);
    const long minor = end && *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    return major > 2 || (major == 2 && minor >= 1);
}

void *GLProcAddress(const char *name) {
    PROC p = wglGetProcAddress(name);
    // Some drivers answer 1, 2, 3 or -1 for functions they do not give this way.
    const auto bits = reinterpret_cast<std::intptr_t>(p);
    if (bits == 0 || bits == 1 || bits == 2 || bits == 3 || bits == -1) {
        static HMODULE gl = LoadLibraryW(L"opengl32.dll");
        p = gl ? GetProcAddress(gl, name) : nullptr;
    }
    return reinterpret_cast<void *>(p);
}

void *GLWatchContext(GLContextId ctx, void (*gone)(void *data), void *data) {
    auto *w = new Watch{static_cast<HGLRC>(ctx), gone, data};
    Watches.push_back(w);
    return w;
}

void GLUnwatchContext(void *token) {
    for (auto it = Watches.begin(); it != Watches.end(); ++it)
        if (*it == token) {
            delete *it;
            Watches.erase(it);
            return;
        }
}

// The shell deletes a context: every watch on it hears so, once.
void WglContextGoing(HGLRC context) {
    for (std::size_t i = 0; i < Watches.size();) {
        Watch *w = Watches[i];
        if (w->Context != context) {
            i++;
            continue;
        }
        Watches.erase(Watches.begin() + static_cast<std::ptrdiff_t>(i));
        w->Gone(w->Data);
        delete w;
    }
}

// A hidden window of its own gets a context and gives it back.
bool GLProbeContext() {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return false;
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
    const int format = ChoosePixelFormat(dc, &pfd);
    HGLRC ctx = format && SetPixelFormat(dc, format, &pfd) ? wglCreateContext(dc) : nullptr;
    if (ctx) wglDeleteContext(ctx);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return ctx != nullptr;
}
