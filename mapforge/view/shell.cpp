#include "view/shell.h"

#include "edit/history.h"
#include "edit/map_changed.h"
#include "edit/map_load.h"
#include "edit/map_name.h"
#include "edit/unsaved.h"
#include "platform/system/message_loop.h"
#include "platform/system/keys_state.h"
#include "view/camera.h"
#include "view/command_line.h"
#include "view/device.h"
#include "view/map_dialog.h"
#include "view/messages.h"
#include "view/pick.h"
#include "view/startup.h"
#include "view/startup_times.h"

long WndFunc(HWND hwnd, unsigned msg, unsigned long wParam, long) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // Other keys do nothing here: the camera keys are polled by the frame. Unsaved
        // changes are asked about before Escape quits; F1 opens on the highlighted cell.
        if (wParam == VK_ESCAPE) {
            if (MayDiscardChanges(hwnd))
                PostQuitMessage(0);
        } else if (wParam == VK_F1) {
            PickUpdate();
            OpenMapDialog(nullptr, hwnd, Pick.Cell);
        }
        return 0;
    default:
        return 0;
    }
}

void ShellPresentParameters(unsigned width, unsigned height) {
    adapter = 0;
    param = D3DPRESENT_PARAMETERS{};
    param.BackBufferWidth = width;
    param.BackBufferHeight = height;
    param.SwapEffect = D3DSWAPEFFECT_FLIP;
    param.Windowed = 1;
    param.EnableAutoDepthStencil = 1;
    param.AutoDepthStencilFormat = D3DFMT_D16;
    param.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
}

void ShellStartUp(const CommandLine *cl) {
    StartUpAfterDevice();
    StartupMark("settings");
    MapNameReset();
    OnMapChanged(RefreshTitle);
    OnMapChanged(PickUpdate);
    if (cl->Map)
        LoadMapFile(cl->Map);
    else if (cl->File)
        LoadDroppedMap(nullptr, cl->File);
    StartupMark("map");
    // The map the editor starts with is where undo stops.
    HistoryClear();
    RefreshTitle();
    if (cl->HasCamera) {
        CameraPos = {cl->Camera[0], cl->Camera[1], cl->Camera[2]};
        RotX = cl->Camera[3];
        RotY = cl->Camera[4];
    }
}
