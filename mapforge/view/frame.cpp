#include "view/frame.h"

#include "view/build_plane.h"
#include "view/camera.h"
#include "view/cells.h"
#include "view/device.h"
#include "view/fps.h"
#include "view/frame_time.h"
#include "view/ghost.h"
#include "view/help.h"
#include "view/pick.h"
#include "view/snapshot.h"

void DrawFrame() {
    DeviceClear(lpD3DDevice, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);

    SetCamera();
    // The pointer points into the picture of this frame's camera.
    PickFrame();

    // The view is already set: key input shows in the picture from the next frame on.
    InputKeyPaced(&CameraPos, &RotX, &RotY);

    DrawCells();
    if (!PictureFrame) {
        DrawBuildPlane();
        DrawGhost();
        DrawPickBox();
    }
    GetFPS(&CameraPos);
    if (!PictureFrame)
        DrawHelp();

    if (!DevicePresent(lpD3DDevice))
        DeviceReset(lpD3DDevice, &param);
    FrameSleep();
}
