// The view's surfaces (view/surfaces.h) on WGL: the window's back buffer read before it is
// shown, and an off-screen frame buffer object in a context of a hidden window of its own.
// (The declarations come from view/surfaces.h, which this file cannot include beside
// <windows.h>: its HWND is the editor's.)
#include "platform/image/image_codec.h"
#include "platform/win32/win32_bridge.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstring>

void WglContextGoing(HGLRC context);
void DrawFrame();

namespace {

// OpenGL 3.0's frame buffer objects, which opengl32.dll does not export.
constexpr GLenum FRAMEBUFFER = 0x8D40, RENDERBUFFER = 0x8D41, COLOR_ATTACHMENT0 = 0x8CE0,
                 DEPTH_ATTACHMENT = 0x8D00, DEPTH_COMPONENT16 = 0x81A5,
                 FRAMEBUFFER_COMPLETE = 0x8CD5;
using GenFn = void(APIENTRY *)(GLsizei, GLuint *);
using BindFn = void(APIENTRY *)(GLenum, GLuint);
using StorageFn = void(APIENTRY *)(GLenum, GLenum, GLsizei, GLsizei);
using AttachFn = void(APIENTRY *)(GLenum, GLenum, GLenum, GLuint);
using StatusFn = GLenum(APIENTRY *)(GLenum);
using DeleteFn = void(APIENTRY *)(GLsizei, const GLuint *);

struct Offscreen {
    HWND Window;
    HDC DC;
    HGLRC Context;
    GLuint Frame, Colour, Depth;
    int Width, Height;
} Off;

void ReadPixels(int w, int h, RgbaImage *picture) {
    picture->Width = w;
    picture->Height = h;
    picture->Pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    std::vector<unsigned char> rows(picture->Pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's rows run bottom to top; the picture is opaque.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; y++)
        std::memcpy(picture->Pixels.data() + row * y, rows.data() + row * (h - 1 - y), row);
    for (std::size_t i = 3; i < picture->Pixels.size(); i += 4) picture->Pixels[i] = 255;
}

template <class F> F Load(const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(wglGetProcAddress(name)));
}

bool CreateContext() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
    const int format = ChoosePixelFormat(Off.DC, &pfd);
    if (!format) return false;
    // A window's pixel format is set once; a renewed context takes the one it has.
    if (GetPixelFormat(Off.DC) == 0 && !SetPixelFormat(Off.DC, format, &pfd)) return false;
    Off.Context = wglCreateContext(Off.DC);
    if (!Off.Context || !wglMakeCurrent(Off.DC, Off.Context)) return false;
    auto gen = Load<GenFn>("glGenFramebuffers");
    auto bind = Load<BindFn>("glBindFramebuffer");
    auto genRb = Load<GenFn>("glGenRenderbuffers");
    auto bindRb = Load<BindFn>("glBindRenderbuffer");
    auto storage = Load<StorageFn>("glRenderbufferStorage");
    auto attach = Load<AttachFn>("glFramebufferRenderbuffer");
    auto status = Load<StatusFn>("glCheckFramebufferStatus");
    if (!gen || !bind || !genRb || !bindRb || !storage || !attach || !status) return false;
    gen(1, &Off.Frame);
    bind(FRAMEBUFFER, Off.Frame);
    genRb(1, &Off.Colour);
    bindRb(RENDERBUFFER, Off.Colour);
    storage(RENDERBUFFER, GL_RGBA8, Off.Width, Off.Height);
    attach(FRAMEBUFFER, COLOR_ATTACHMENT0, RENDERBUFFER, Off.Colour);
    genRb(1, &Off.Depth);
    bindRb(RENDERBUFFER, Off.Depth);
    storage(RENDERBUFFER, DEPTH_COMPONENT16, Off.Width, Off.Height);
    attach(FRAMEBUFFER, DEPTH_ATTACHMENT, RENDERBUFFER, Off.Depth);
    return status(FRAMEBUFFER) == FRAMEBUFFER_COMPLETE;
}

void DestroyContext() {
    if (!Off.Context) return;
    wglMakeCurrent(Off.DC, Off.Context);
    if (auto del = Load<DeleteFn>("glDeleteFramebuffers")) del(1, &Off.Frame);
    if (auto del = Load<DeleteFn>("glDeleteRenderbuffers")) {
        del(1, &Off.Colour);
        del(1, &Off.Depth);
    }
    Off.Frame = Off.Colour = Off.Depth = 0;
    WglContextGoing(Off.Context);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(Off.Context);
    Off.Context = nullptr;
}

}  // namespace

bool GrabViewPicture(void *, RgbaImage *picture, bool *alpha) {
    // The frame is drawn into the back buffer and read from there; it is not shown.
    Win32MakeWindowCurrent();
    DrawFrame();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glReadBuffer(GL_BACK);
    ReadPixels(viewport[2], viewport[3], picture);
    *alpha = false;
    return viewport[2] > 0 && viewport[3] > 0;
}

bool OffscreenSurfaceOpen(int width, int height) {
    Off = Offscreen{};
    Off.Width = width;
    Off.Height = height;
    Off.Window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, width, height, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!Off.Window) return false;
    Off.DC = GetDC(Off.Window);
    return CreateContext();
}

void OffscreenSurfaceMakeCurrent() {
    wglMakeCurrent(Off.DC, Off.Context);
    if (auto bind = Load<BindFn>("glBindFramebuffer")) bind(FRAMEBUFFER, Off.Frame);
}

bool OffscreenSurfaceRead(RgbaImage *picture) {
    OffscreenSurfaceMakeCurrent();
    glFinish();
    ReadPixels(Off.Width, Off.Height, picture);
    return true;
}

void OffscreenSurfaceRenew() {
    DestroyContext();
    CreateContext();
}

void OffscreenSurfaceClose() {
    DestroyContext();
    if (Off.DC) ReleaseDC(Off.Window, Off.DC);
    if (Off.Window) DestroyWindow(Off.Window);
    Off = Offscreen{};
}
