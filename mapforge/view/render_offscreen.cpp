#include "view/render_offscreen.h"

#include "edit/map_changed.h"
#include "edit/map_load.h"
#include "platform/dialogs/dialogs.h"
#include "view/camera.h"
#include "view/command_line.h"
#include "view/device.h"
#include "view/frame.h"
#include "view/pick.h"
#include "view/shell.h"
#include "view/startup.h"
#include "view/xfile.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <cstdio>

// The off-screen surface and its context; alive between OffscreenOpen and OffscreenClose.
static QOffscreenSurface *Surface;
static QOpenGLContext *Context;
static QOpenGLFramebufferObject *FrameBuffer;
static int SurfaceWidth, SurfaceHeight;

static void MakeCurrent() {
    Context->makeCurrent(Surface);
    FrameBuffer->bind();
}

static bool CreateContext() {
    Context = new QOpenGLContext;
    Context->setFormat(QSurfaceFormat::defaultFormat());
    if (!Context->create() || !Context->makeCurrent(Surface))
        return false;
    FrameBuffer = new QOpenGLFramebufferObject(SurfaceWidth, SurfaceHeight,
                                               QOpenGLFramebufferObject::Depth);
    return FrameBuffer->isValid() && FrameBuffer->bind();
}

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

bool OffscreenOpen(int width, int height) {
    SurfaceWidth = width;
    SurfaceHeight = height;
    if (!OpenGLAvailable()) {
        MessageBoxA(nullptr, "Direct3D の作成に失敗しました。", "ERROR", MB_ICONERROR);
        return false;
    }
    ShellPresentParameters(static_cast<unsigned>(width), static_cast<unsigned>(height));
    Surface = new QOffscreenSurface;
    Surface->setFormat(QSurfaceFormat::defaultFormat());
    Surface->create();
    if (!CreateContext() || !(lpD3DDevice = CreateDevice(&param))) {
        MessageBoxA(nullptr, "DirectX9が初期化できません。\n未対応のパソコンと思われます。",
                    "ERROR", MB_ICONERROR);
        DestroyContext();
        delete Surface;
        Surface = nullptr;
        return false;
    }
    MakeDeviceCurrent = MakeCurrent;
    OnMapChanged(XFileFollowMap);
    return true;
}

void OffscreenFrame() {
    MakeCurrent();
    DrawFrame();
}

QImage OffscreenImage() {
    MakeCurrent();
    return FrameBuffer->toImage().convertToFormat(QImage::Format_RGB32);
}

void OffscreenLoseContext() {
    DestroyContext();
    CreateContext();
}

void OffscreenClose() {
    MakeDeviceCurrent = nullptr;
    DestroyContext();
    delete Surface;
    Surface = nullptr;
}

int RenderMain(const CommandLine *cl) {
    SetDialogBackend(&StderrDialogBackend);
    // Unlike the window, which ends with 0 after its box, a render that cannot draw has
    // failed: there is no picture.
    if (!OffscreenOpen(cl->Width, cl->Height))
        return 1;
    StartUpAfterDevice();
    if (cl->Map)
        LoadMapFile(cl->Map);
    else if (cl->File)
        LoadDroppedMap(nullptr, cl->File);
    if (cl->HasCamera) {
        CameraPos = {cl->Camera[0], cl->Camera[1], cl->Camera[2]};
        RotX = cl->Camera[3];
        RotY = cl->Camera[4];
    }
    // Only a pointer brings the tools into the picture; without one it is the map alone.
    if (cl->HasPointer)
        PickPointer(cl->Pointer[0], cl->Pointer[1]);
    for (int n = 0; n < cl->Frames; n++)
        OffscreenFrame();
    QImage img = OffscreenImage();
    MakeCurrent();
    ShutDown();
    OffscreenClose();
    if (!img.save(QString::fromLocal8Bit(cl->Render), "PNG")) {
        std::fprintf(stderr, "mapforge: cannot write %s\n", cl->Render);
        return 1;
    }
    return 0;
}
