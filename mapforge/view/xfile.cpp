#include "view/xfile.h"

#include "edit/map_changed.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/file_lookup.h"
#include "platform/files/name_text.h"
#include "platform/gl/d3dx_load.h"
#include "view/device.h"
#include "view/startup_times.h"

#include <string>
#include <vector>

XFILE Obj[4];
XFILE Target;
const char XFilePrefix[] = "data/xfile/";
unsigned MeshSlotsRevision;
// The X-file list the slots were last loaded from (XFileListRevision).
static unsigned SlotsFromList;

void LoadMesh(XFILE *XFile, const char *FName) {
    if (MakeDeviceCurrent)
        MakeDeviceCurrent();
    ReleaseMesh(XFile);
    MeshSlotsRevision++;
    D3DXMATERIAL *mats = nullptr;
    unsigned num = 0;
    if (!D3DXLoadMeshFromXA(FName, D3DXMESH_MANAGED, lpD3DDevice, &mats, &num, &XFile->lpMesh) ||
        !mats) {
        MeshRelease(XFile->lpMesh);
        D3DXMaterialsRelease(mats, num);
        *XFile = XFILE{};
        return;
    }
    XFile->NumMaterials = num;
    XFile->Materials = new D3DMATERIAL9[num];
    XFile->lpTextures = new GLTexture *[num];
    for (unsigned i = 0; i < num; i++) {
        XFile->Materials[i] = mats[i].MatD3D;
        // X files carry no ambient colour worth keeping; the editor lights ambient as diffuse.
        XFile->Materials[i].Ambient = XFile->Materials[i].Diffuse;
        // A texture is named relative to the working folder and must stay inside it.
        const char *texture = mats[i].pTextureFilename;
        if (!texture || !NameStaysInside(texture) ||
            !D3DXCreateTextureFromFileA(lpD3DDevice, texture, &XFile->lpTextures[i]))
            XFile->lpTextures[i] = nullptr;
    }
    D3DXMaterialsRelease(mats, num);
}

void ReleaseMesh(XFILE *XFile) {
    if (!XFile->lpMesh)
        return;
    if (MakeDeviceCurrent)
        MakeDeviceCurrent();
    delete[] XFile->Materials;
    for (unsigned i = 0; i < XFile->NumMaterials; i++)
        TextureRelease(XFile->lpTextures[i]);
    delete[] XFile->lpTextures;
    MeshRelease(XFile->lpMesh);
    *XFile = XFILE{};
    MeshSlotsRevision++;
}

void DrawMesh(XFILE *XFile) {
    for (unsigned i = 0; i < XFile->NumMaterials; i++) {
        DeviceSetMaterial(lpD3DDevice, &XFile->Materials[i]);
        DeviceSetTexture(lpD3DDevice, 0, XFile->lpTextures[i]);
        MeshDrawSubset(XFile->lpMesh, i);
    }
}

void DrawMeshBatch(XFILE *XFile, GLBatch *batch) {
    for (unsigned i = 0; i < XFile->NumMaterials; i++) {
        DeviceSetMaterial(lpD3DDevice, &XFile->Materials[i]);
        DeviceSetTexture(lpD3DDevice, 0, XFile->lpTextures[i]);
        MeshBatchDrawSubset(batch, i);
    }
}

std::vector<std::string> XFileLoadAll() {
    // Slots the map does not name are emptied first: a map is drawn with its own meshes, never
    // with those of the map before it.
    for (int s = 1; s <= 3; s++)
        ReleaseMesh(&Obj[s]);
    std::vector<std::string> failed;
    int i = 0;
    char str[256];
    bool entry = false;  // past the walk's first step, which names the check-point mesh
    while (XFileData(&i, str)) {
        if (i >= 0 && i <= 3) {
            // Names are relative to data/xfile/; one may reach a folder beside it, never out
            // of the work folder. One that does fails as a missing file does.
            const std::string relative = std::string(XFilePrefix) + str;
            LoadMesh(&Obj[i], NameStaysInside(relative) ? relative.c_str() : "");
            if (entry && !Obj[i].lpMesh)
                failed.push_back(str);
        }
        if (i == 0)
            i = 1;
        entry = true;
    }
    return failed;
}

void XFileFollowMap() {
    if (!lpD3DDevice || XFileListRevision() == SlotsFromList)
        return;
    SlotsFromList = XFileListRevision();
    StartupMark("map-file");
    const std::vector<std::string> missing = XFileLoadAll();
    StartupMark("map-meshes");
    // Cells of those slots draw nothing, and clicks would place invisible cells.
    if (!missing.empty()) {
        std::string text = "Xファイル読み込み失敗:";
        for (const std::string &name : missing)
            text += " " + NameToUtf8(name);
        const std::string &work = GetLookupFolder();
        text += "\n(" + NameToUtf8((work.empty() ? "" : work + "/") + XFilePrefix) + ")";
        MessageBoxA(nullptr, text.c_str(), "ERROR", MB_OK | MB_ICONERROR);
    }
}

void XFileReleaseAll() {
    for (XFILE &slot : Obj)
        ReleaseMesh(&slot);
}
