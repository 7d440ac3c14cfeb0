#include "view/xfile.h"

#include "edit/map_changed.h"
#include "map/map_list.h"
#include "platform/files/file_lookup.h"
#include "platform/gl/d3dx_load.h"
#include "view/device.h"
#include "view/startup_times.h"

#include <cstdio>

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

void XFileLoadAll() {
    int i = 0;
    char str[256];
    while (XFileData(&i, str)) {
        char path[256];
        int n = std::snprintf(path, sizeof path, "%s%s", XFilePrefix, str);
        // A name that leaves the mesh folder fails as a missing file does: the slot empties.
        if (n >= 0 && n < static_cast<int>(sizeof path) && i >= 0 && i <= 3)
            LoadMesh(&Obj[i], NameStaysInside(str) ? path : "");
        if (i == 0)
            i = 1;
    }
}

void XFileFollowMap() {
    if (!lpD3DDevice || XFileListRevision() == SlotsFromList)
        return;
    SlotsFromList = XFileListRevision();
    StartupMark("map-file");
    XFileLoadAll();
    StartupMark("map-meshes");
}

void XFileReleaseAll() {
    int i = 0;
    char str[256];
    while (XFileData(&i, str)) {
        if (i >= 0 && i <= 3)
            ReleaseMesh(&Obj[i]);
        if (i == 0)
            i = 1;
    }
}
