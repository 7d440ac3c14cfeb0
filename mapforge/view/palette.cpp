/*
 * Lists the mesh files of the work folder and draws a still preview of one. Loading measures the
 * box around the mesh's points and keeps it beside the mesh; drawing works the camera out from
 * that box each time, so one loaded preview can be drawn at different sizes.
 */
#include "view/palette.h"

#include "platform/files/file_lookup.h"
#include "platform/files/folder_list.h"
#include "platform/gl/render_state.h"
#include "platform/xfile/mesh_file.h"
#include "view/camera.h"
#include "view/device.h"
#include "view/xfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void (*PaletteToggle)();

std::vector<std::string> PaletteMeshes() {
    const std::string &work = GetLookupFolder();
    std::string folder = work.empty() ? "" : work + "/";
    folder += XFilePrefix;
    std::vector<std::string> out;
    for (const std::string &name : PlainFilesOf(folder)) {
        // At least one character must stand before the dot: "a.x" has n = 3 and is listed, ".x"
        // has n = 2 and is not. The length test also keeps n - 2 inside the string.
        const std::size_t n = name.size();
        // The extension in any case: the files come from Windows.
        if (n > 2 && name[n - 2] == '.' && (name[n - 1] == 'x' || name[n - 1] == 'X'))
            out.push_back(name);
    }
    // Plain byte order, so "B.x" comes before "a.x".
    std::sort(out.begin(), out.end());
    return out;
}

// The box around the mesh's points; false when the file has none to give.
static bool MeshBounds(const std::string &path, D3DXVECTOR3 *lo, D3DXVECTOR3 *hi) {
    char resolved[1024];
    if (!ResolveFileName(path.c_str(), resolved, sizeof resolved))
        return false;
    MeshFile mesh{};
    if (!MeshFileRead(resolved, &mesh))
        return false;
    *lo = {mesh.Vertices[0].x, mesh.Vertices[0].y, mesh.Vertices[0].z};
    *hi = *lo;
    for (std::uint32_t i = 1; i < mesh.NumVertices; i++) {
        const MeshVertex &v = mesh.Vertices[i];
        *lo = {std::min(lo->x, v.x), std::min(lo->y, v.y), std::min(lo->z, v.z)};
        *hi = {std::max(hi->x, v.x), std::max(hi->y, v.y), std::max(hi->z, v.z)};
    }
    MeshFileFree(&mesh);
    return true;
}

// Clears *p without calling ReleaseMesh, so a mesh it still holds must be released beforehand.
bool MeshPreviewLoad(const std::string &name, MeshPreview *p) {
    *p = MeshPreview{};
    const std::string path = std::string(XFilePrefix) + name;
    // Tested left to right: the name is checked before the file is opened, and a mesh without
    // bounds does not reach LoadMesh.
    if (!lpD3DDevice || !NameStaysInside(path) || !MeshBounds(path, &p->Low, &p->High))
        return false;
    LoadMesh(&p->Mesh, path.c_str());
    return p->Mesh.lpMesh != nullptr;
}

void MeshPreviewDraw(const MeshPreview &p, int width, int height) {
    if (!lpD3DDevice || width <= 0 || height <= 0)
        return;
    DeviceSetSurfaceSize(lpD3DDevice, width, height);
    // The view's clear colour: a preview looks as the mesh will in the map.
    DeviceClear(lpD3DDevice, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
    const D3DXVECTOR3 &lo = p.Low, &hi = p.High;
    const D3DXVECTOR3 centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // Half the box's diagonal: a 2 x 2 x 1 box gives 3 / 2 = 1.5. The floor is for a mesh whose
    // points coincide; a radius of 0 would put the eye on the centre and leave no direction to
    // look in.
    const float radius = std::max(std::sqrt(dx * dx + dy * dy + dz * dz) / 2, 1e-3f);
    // From in front (the light's side), a little above and to the left, far enough that the
    // sphere around the mesh fills the 60-degree field.
    constexpr float Fov = 1.0471975803375244f;
    // Sine, not tangent, because the field's edges touch the sphere rather than cut through its
    // centre. sin 30° is 0.5, so the eye stands 2.1 radii away, 5% of it margin; radius 1.5 gives
    // 3.15.
    const float dist = radius / std::sin(Fov / 2) * 1.05f;
    D3DXMATRIX pitch, yaw, turn;
    D3DXMatrixRotationX(&pitch, 25 * k);
    D3DXMatrixRotationY(&yaw, 30 * k);
    // Pitch before yaw, so the eye's height depends on the pitch alone.
    D3DXMatrixMultiply(&turn, &pitch, &yaw);
    D3DXVECTOR3 back = {0, 0, -dist};
    D3DXVec3TransformCoord(&back, &back, &turn);
    const D3DXVECTOR3 eye = {centre.x + back.x, centre.y + back.y, centre.z + back.z};
    const D3DXVECTOR3 up = {0, 1, 0};
    D3DXMATRIX view, proj, world;
    D3DXMatrixLookAtLH(&view, &eye, &centre, &up);
    // At 2.1 radii the planes lie at 0.6 and 4.1 radii, and the sphere between them spans 1.1 to
    // 3.1.
    D3DXMatrixPerspectiveFovLH(&proj, Fov, static_cast<float>(width) / static_cast<float>(height),
                               std::max(dist - radius * 1.5f, dist * 0.01f), dist + radius * 2);
    D3DXMatrixIdentity(&world);
    DeviceSetTransform(lpD3DDevice, D3DTS_VIEW, &view);
    DeviceSetTransform(lpD3DDevice, D3DTS_PROJECTION, &proj);
    DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
    SetRenderStateLighting(true);
    DrawMesh(const_cast<XFILE *>(&p.Mesh));
    SetRenderStateLighting(false);
}

void MeshPreviewRelease(MeshPreview *p) {
    ReleaseMesh(&p->Mesh);
}
