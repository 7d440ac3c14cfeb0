// The view's surfaces (view/surfaces.h) on Qt: the window is a QOpenGLWidget, the off-screen
// surface a QOffscreenSurface with a frame buffer object.
#include "platform/qt/qt_surfaces.h"

#include "view/surfaces.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include <cstring>

// The row length is taken as width * 4, so img must already be in a format of four bytes a pixel:
// 100 pixels make rows of 400 bytes, packed without gaps.
static void CopyPixels(const QImage &img, RgbaImage *out) {
    out->Width = img.width();
    out->Height = img.height();
    const std::size_t row = static_cast<std::size_t>(img.width()) * 4;
    out->Pixels.resize(row * static_cast<std::size_t>(img.height()));
    for (int y = 0; y < img.height(); y++)
        std::memcpy(out->Pixels.data() + row * static_cast<std::size_t>(y), img.constScanLine(y),
                    row);
}

// The window must really be a QOpenGLWidget, as the cast checks nothing. On failure neither output
// is touched.
bool GrabViewPicture(HWND window, RgbaImage *picture, bool *alpha) {
    auto *view = static_cast<QOpenGLWidget *>(window);
    const QImage img = view->grabFramebuffer();
    if (img.isNull())
        return false;
    *alpha = img.hasAlphaChannel();
    // RGBX keeps four bytes a pixel and sets the fourth to 255, so a picture without alpha comes
    // out opaque.
    CopyPixels(img.convertToFormat(*alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888),
               picture);
    return true;
}

// The off-screen surface and its context; alive between OffscreenSurfaceOpen and
// OffscreenSurfaceClose.
static QOffscreenSurface *Surface;
static QOpenGLContext *Context;
static QOpenGLFramebufferObject *FrameBuffer;
static int SurfaceWidth, SurfaceHeight;

void OffscreenSurfaceMakeCurrent() {
    Context->makeCurrent(Surface);
    FrameBuffer->bind();
}

// The context must be current before the frame buffer object is made in it. On failure the objects
// made so far stay, for DestroyContext to free.
static bool CreateContext() {
    Context = new QOpenGLContext;
    Context->setFormat(QSurfaceFormat::defaultFormat());
    if (!Context->create() || !Context->makeCurrent(Surface))
        return false;
    FrameBuffer = new QOpenGLFramebufferObject(SurfaceWidth, SurfaceHeight,
                                               QOpenGLFramebufferObject::Depth);
    return FrameBuffer->isValid() && FrameBuffer->bind();
}

// The frame buffer belongs to the context, so it is deleted while that is current, and the context
// last. The null checks let this run after a CreateContext that stopped halfway.
static void DestroyContext() {
    if (Context)
        Context->makeCurrent(Surface);
    delete FrameBuffer;
    FrameBuffer = nullptr;
    if (Context)
        Context->doneCurrent();
    delete Context;
    Context = nullptr;
}

bool OffscreenSurfaceOpen(int width, int height) {
    SurfaceWidth = width;
    SurfaceHeight = height;
    Surface = new QOffscreenSurface;
    Surface->setFormat(QSurfaceFormat::defaultFormat());
    Surface->create();
    return CreateContext();
}

QImage OffscreenImage() {
    OffscreenSurfaceMakeCurrent();
    return FrameBuffer->toImage().convertToFormat(QImage::Format_RGB32);
}

bool OffscreenSurfaceRead(RgbaImage *picture) {
    CopyPixels(OffscreenImage().convertToFormat(QImage::Format_RGBX8888), picture);
    return true;
}

// The surface and its size are kept, so the new frame buffer has the old dimensions, but what was
// drawn is gone.
void OffscreenSurfaceRenew() {
    DestroyContext();
    CreateContext();
}

// The context goes first, because DestroyContext still makes it current on the surface.
void OffscreenSurfaceClose() {
    DestroyContext();
    delete Surface;
    Surface = nullptr;
}
