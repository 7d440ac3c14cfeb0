#include "view/startup.h"

#include "edit/file_commands.h"
#include "edit/history.h"
#include "edit/map_changed.h"
#include "map/map_list.h"
#include "platform/files/file_lookup.h"
#include "platform/gl/render_state.h"
#include "platform/system/clock_ms.h"
#include "view/cells.h"
#include "view/device.h"
#include "view/help.h"
#include "view/pick.h"
#include "view/startup_times.h"
#include "view/xfile.h"

#include <filesystem>
#include <string>
#include <system_error>

static void DeviceLighting(bool on) {
    if (lpD3DDevice)
        DeviceSetRenderState(lpD3DDevice, D3DRS_LIGHTING, on ? 1u : 0u);
}

void StartUpAfterDevice() {
    DeviceSetRenderState(lpD3DDevice, D3DRS_ZENABLE, D3DZB_TRUE);
    DeviceSetRenderState(lpD3DDevice, D3DRS_ZWRITEENABLE, 1);
    DeviceSetRenderState(lpD3DDevice, D3DRS_ALPHABLENDENABLE, 1);
    DeviceSetRenderState(lpD3DDevice, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    DeviceSetRenderState(lpD3DDevice, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DeviceSetTextureStageState(lpD3DDevice, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    DeviceSetTextureStageState(lpD3DDevice, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    DeviceSetTextureStageState(lpD3DDevice, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    DeviceSetTextureStageState(lpD3DDevice, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    DeviceSetRenderState(lpD3DDevice, D3DRS_CULLMODE, D3DCULL_NONE);
    DeviceSetSamplerState(lpD3DDevice, 0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    DeviceSetSamplerState(lpD3DDevice, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    DeviceSetSamplerState(lpD3DDevice, 0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Lighting stays off but while DrawCells draws the meshes, which switches it through this
    // hook.
    DeviceSetRenderState(lpD3DDevice, D3DRS_LIGHTING, 0);
    SetLightingSwitch(DeviceLighting);

    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0, 0, 0};  // the device reads a zero direction as +z
    light.Range = 30.0f;
    light.Attenuation1 = 0.5f;
    DeviceSetLight(lpD3DDevice, 0, &light);
    DeviceLightEnable(lpD3DDevice, 0, true);

    timeBeginPeriod(1);
    lpFont = FontCreate(lpD3DDevice, 16, 1000);
    StartupMark("font");

    OnMapChanged(CellsChanged);
    // The work folder: the current folder here, and where meshes and textures come from for
    // the whole run, wherever a map is opened from later.
    std::error_code ec;
    SetLookupFolder(std::filesystem::current_path(ec).string());
    OnMapChanged(XFileFollowMap);
    LoadMesh(&Target, "usoda.x");
    // The check-point mesh is every map's: a check-point placed on a map started from
    // nothing shows before any load has filled the slots.
    LoadMesh(&Obj[0], (std::string(XFilePrefix) + CPXName).c_str());
    StartupMark("target");
    FileNameInit();
    StartupMark("work-folder-box");
    ListInit();
    ListUpInit();
}

void ShutDown() {
    ReleaseCells();
    ReleaseMesh(&Target);
    XFileReleaseAll();
    HistoryClear();
    DataAllFree();
    PickLeave();
    HelpRelease();
    FontRelease(lpFont);
    lpFont = nullptr;
    timeEndPeriod(1);
    SetLightingSwitch(nullptr);
    DeviceRelease(lpD3DDevice);
    lpD3DDevice = nullptr;
}
