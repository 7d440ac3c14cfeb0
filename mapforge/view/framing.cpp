#include "view/framing.h"

#include "map/map_list.h"
#include "view/camera.h"
#include "view/pick.h"
#include "view/view_state.h"

#include <cmath>
#include <cstdint>

// The frame's projection (see SetCamera): half the vertical field's tangent, the aspect.
static const float TanHalfY = std::tan(1.0471975803375244f / 2);
constexpr float Aspect = 1.3333333730697632f;
// Room left around a framed box, as a share of the view.
constexpr float Margin = 1.1f;
// The share of the distance to the pointed place one wheel notch covers, and the least step
// (the S and X keys' step).
constexpr float ZoomShare = 0.15f;
constexpr float KeyStep = 5.0f;
// How many cell widths away F puts the pointed cell.
constexpr float CellFrameDistance = 6.0f;

static void Axes(D3DXVECTOR3 *right, D3DXVECTOR3 *up, D3DXVECTOR3 *fwd) {
    D3DXMATRIX mx, my, m;
    D3DXMatrixRotationX(&mx, RotX * k);
    D3DXMatrixRotationY(&my, RotY * k);
    D3DXMatrixMultiply(&m, &mx, &my);
    *right = {m.m[0][0], m.m[0][1], m.m[0][2]};
    *up = {m.m[1][0], m.m[1][1], m.m[1][2]};
    *fwd = {m.m[2][0], m.m[2][1], m.m[2][2]};
}

static float Dot(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void FrameBox(const CellBox &box) {
    const float h = std::fabs(static_cast<float>(LineW)) / 2;
    float lo[3], hi[3];
    for (int a = 0; a < 3; a++) {
        const float p = static_cast<float>(static_cast<std::int64_t>(box.Min[a]) * LineW);
        const float q = static_cast<float>(static_cast<std::int64_t>(box.Max[a]) * LineW);
        lo[a] = (p < q ? p : q) - h;
        hi[a] = (p < q ? q : p) + h;
    }
    const D3DXVECTOR3 mid = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    D3DXVECTOR3 r, u, f;
    Axes(&r, &u, &f);
    // With the camera at mid - f * d, a corner c (relative to mid) is at depth c.f + d and
    // inside the view when |c.r| <= tan(x) (c.f + d) and |c.u| <= tan(y) (c.f + d).
    float d = 1.0f;
    for (int i = 0; i < 8; i++) {
        const D3DXVECTOR3 c = {(i & 1 ? hi[0] : lo[0]) - mid.x, (i & 2 ? hi[1] : lo[1]) - mid.y,
                               (i & 4 ? hi[2] : lo[2]) - mid.z};
        const float depth = Dot(c, f);
        const float need = std::fmax(std::fabs(Dot(c, r)) * Margin / (TanHalfY * Aspect),
                                     std::fabs(Dot(c, u)) * Margin / TanHalfY) - depth;
        // The near plane is one unit ahead of the camera.
        d = std::fmax(d, std::fmax(need, 1.5f - depth));
    }
    CameraPos = {mid.x - f.x * d, mid.y - f.y * d, mid.z - f.z * d};
}

void FrameWholeMap() {
    if (!HeadData || HeadData->Next == TailData) {
        CameraPos = {0, 0, -200};
        return;
    }
    CellBox box = {{HeadData->Next->X, HeadData->Next->Y, HeadData->Next->Z},
                   {HeadData->Next->X, HeadData->Next->Y, HeadData->Next->Z}};
    for (Data *d = HeadData->Next; d != TailData; d = d->Next) {
        const int c[3] = {d->X, d->Y, d->Z};
        for (int a = 0; a < 3; a++) {
            if (c[a] < box.Min[a])
                box.Min[a] = c[a];
            if (c[a] > box.Max[a])
                box.Max[a] = c[a];
        }
    }
    FrameBox(box);
}

void FramePointedCell() {
    PickUpdate();
    int c[3];
    if (Pick.Cell) {
        c[0] = Pick.Cell->X;
        c[1] = Pick.Cell->Y;
        c[2] = Pick.Cell->Z;
    } else if (Pick.HasTarget) {
        for (int a = 0; a < 3; a++)
            c[a] = Pick.Target[a];
    } else {
        return;
    }
    D3DXVECTOR3 r, u, f;
    Axes(&r, &u, &f);
    const float d = CellFrameDistance * std::fabs(static_cast<float>(LineW));
    CameraPos = {static_cast<float>(static_cast<std::int64_t>(c[0]) * LineW) - f.x * d,
                 static_cast<float>(static_cast<std::int64_t>(c[1]) * LineW) - f.y * d,
                 static_cast<float>(static_cast<std::int64_t>(c[2]) * LineW) - f.z * d};
}

void ZoomTowardPointer(int notches) {
    D3DXVECTOR3 eye, dir;
    float reach;
    if (!PickPointerRay(&eye, &dir, &reach)) {
        D3DXVECTOR3 r, u;
        Axes(&r, &u, &dir);
    }
    // How far the pointed place is; with nothing pointed, the key step.
    float dist = 0;
    PickUpdate();
    if (Pick.Cell || Pick.HasTarget) {
        const int *g = Pick.Target;
        int cell[3];
        if (Pick.Cell) {
            cell[0] = Pick.Cell->X;
            cell[1] = Pick.Cell->Y;
            cell[2] = Pick.Cell->Z;
            g = cell;
        }
        const D3DXVECTOR3 to = {
            static_cast<float>(static_cast<std::int64_t>(g[0]) * LineW) - CameraPos.x,
            static_cast<float>(static_cast<std::int64_t>(g[1]) * LineW) - CameraPos.y,
            static_cast<float>(static_cast<std::int64_t>(g[2]) * LineW) - CameraPos.z};
        dist = std::sqrt(Dot(to, to));
    }
    // Toward a pointed place the camera closes a share of the distance per notch and never
    // reaches it; a notch back undoes a notch forward.
    const float sign = notches > 0 ? 1.0f : -1.0f;
    for (int n = notches > 0 ? notches : -notches; n > 0; n--) {
        const float step = dist <= 0    ? KeyStep
                           : sign > 0 ? dist * ZoomShare
                                      : dist * ZoomShare / (1 - ZoomShare);
        CameraPos = {CameraPos.x + sign * dir.x * step, CameraPos.y + sign * dir.y * step,
                     CameraPos.z + sign * dir.z * step};
        if (dist > 0)
            dist -= sign * step;
    }
}
