/*
 * Renders the view into an off-screen surface and can write the result as a PNG. While the surface
 * is open, the MakeDeviceCurrent hook points at it; closing clears the hook. RenderMain runs the
 * whole sequence, and encodes the picture only after the device is shut down.
 */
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
#include "view/surfaces.h"
#include "view/xfile.h"

#include <cstdio>
#include <vector>

bool OffscreenOpen(int width, int height) {
    if (!OpenGLAvailable()) {
        MessageBoxA(nullptr, "Direct3D の作成に失敗しました。", "ERROR", MB_ICONERROR);
        return false;
    }
    // Fills param, which CreateDevice reads below.
    ShellPresentParameters(static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!OffscreenSurfaceOpen(width, height) || !(lpD3DDevice = CreateDevice(&param))) {
        MessageBoxA(nullptr, "DirectX9が初期化できません。\n未対応のパソコンと思われます。",
                    "ERROR", MB_ICONERROR);
        OffscreenSurfaceClose();
        return false;
    }
    MakeDeviceCurrent = OffscreenSurfaceMakeCurrent;
    OnMapChanged(XFileFollowMap);
    return true;
}

void OffscreenFrame() {
    OffscreenSurfaceMakeCurrent();
    DrawFrame();
}

RgbaImage OffscreenPicture() {
    RgbaImage picture;
    OffscreenSurfaceRead(&picture);
    return picture;
}

void OffscreenLoseContext() {
    OffscreenSurfaceRenew();
}

void OffscreenClose() {
    MakeDeviceCurrent = nullptr;
    OffscreenSurfaceClose();
}

int RenderMain(const CommandLine *cl) {
    // Set before the open, so that its failure boxes already go to this backend.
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
    // Applied after the map is loaded, so nothing in start-up or loading can override the command
    // line's camera.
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
    // Read before the surface closes; the image is held in img, so encoding needs no context.
    const RgbaImage img = OffscreenPicture();
    OffscreenSurfaceMakeCurrent();
    ShutDown();
    OffscreenClose();
    std::vector<unsigned char> png;
    std::FILE *fp = EncodePng(img, false, &png) ? std::fopen(cl->Render, "wb") : nullptr;
    const bool written = fp && std::fwrite(png.data(), 1, png.size(), fp) == png.size();
    // fclose is tested first so that an opened file is closed even after a short write. Buffered
    // bytes may fail only at the close, so that counts as a failed render too.
    if ((fp && std::fclose(fp) != 0) || !written) {
        std::fprintf(stderr, "mapforge: cannot write %s\n", cl->Render);
        return 1;
    }
    return 0;
}
