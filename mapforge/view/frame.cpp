#include "view/frame.h"

#include "map/map_list.h"
#include "view/camera.h"
#include "view/device.h"
#include "view/fps.h"
#include "view/help.h"
#include "view/pick.h"
#include "view/xfile.h"

void DrawFrame() {
    DeviceClear(lpD3DDevice, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);

    SetCamera();
    // The pointer points into the picture of this frame's camera.
    PickFrame();

    // The view is already set: key input shows in the picture from the next frame on.
    InputKey(&CameraPos, &RotX, &RotY);

    int i = 0, flag = 0;
    D3DXMATRIX world;
    while (DrawData(&i, &flag, &world)) {
        // NO 0: the walk's starting call, or a cell that draws nothing, not even its mark.
        if (i == 0) {
            i = 1;
            continue;
        }
        DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
        if (i >= 1 && i <= 3)
            DrawMesh(&Obj[i]);
        if (flag != 0)
            DrawMesh(&Obj[0]);
    }

    DrawPickBox();
    GetFPS(&CameraPos);
    DrawHelp();

    if (!DevicePresent(lpD3DDevice))
        DeviceReset(lpD3DDevice, &param);
}
