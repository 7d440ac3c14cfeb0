#include "view/pick.h"

#include "view/build_plane.h"
#include "view/cell_chunks.h"
#include "view/camera.h"
#include "view/device.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

PickResult Pick;

// The pointer in back-buffer pixels while it is over the view, and the camera of the frame
// last drawn (the picture the user points into); kept from start-up to shutdown.
static bool PointerIn;
static float PointerX, PointerY;
static bool HaveFrame;
static D3DXVECTOR3 FrameEye;
static float FrameRotX, FrameRotY;

// The frame's projection (see SetCamera).
constexpr float FovY = 1.0471975803375244f;
constexpr float Aspect = 1.3333333730697632f;
constexpr float FarPlane = 1000.0f;

static float Dot(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

static D3DXVECTOR3 Unit(const D3DXVECTOR3 &v) {
    const float len = std::sqrt(Dot(v, v));
    return len > 0 ? D3DXVECTOR3{v.x / len, v.y / len, v.z / len} : v;
}

float PickRay(float rotx, float roty, float px, float py, int width, int height,
              D3DXVECTOR3 *dir) {
    // The camera's axes as the frame's look-at builds them: forward from the look vector
    // turned by pitch then yaw, right from up x forward, up from forward x right.
    D3DXMATRIX mx, my, m;
    D3DXMatrixRotationX(&mx, rotx * k);
    D3DXMatrixRotationY(&my, roty * k);
    D3DXMatrixMultiply(&m, &mx, &my);
    D3DXVECTOR3 look = {0, 0, 100};
    D3DXVec3TransformCoord(&look, &look, &m);
    const D3DXVECTOR3 f = Unit(look);
    const D3DXVECTOR3 r = Unit({f.z, 0, -f.x});  // (0, 1, 0) x f
    const D3DXVECTOR3 u = {f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
    const float ty = std::tan(FovY / 2), tx = ty * Aspect;
    const float nx = (px / static_cast<float>(width)) * 2 - 1;
    const float ny = 1 - (py / static_cast<float>(height)) * 2;
    *dir = Unit({f.x + nx * tx * r.x + ny * ty * u.x, f.y + nx * tx * r.y + ny * ty * u.y,
                 f.z + nx * tx * r.z + ny * ty * u.z});
    return FarPlane / Dot(*dir, f);
}

// The ray's entry into the box of one cell, as the walk over every cell met it: false when
// it misses, or the box lies behind the eye or around it. axis is the one of the face it
// enters by.
static bool EnterCell(const Data *cell, const float o[3], const float d[3], int linew, float half,
                      float *entry, int *entryAxis) {
    const int g[3] = {cell->X, cell->Y, cell->Z};
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    for (int a = 0; a < 3; a++) {
        const float c = static_cast<float>(static_cast<std::int64_t>(g[a]) * linew);
        const float rel = o[a] - c;
        if (d[a] == 0) {
            if (std::fabs(rel) > half)
                return false;
            continue;
        }
        float t1 = (-half - rel) / d[a], t2 = (half - rel) / d[a];
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > tmin) {
            tmin = t1;
            axis = a;
        }
        if (t2 < tmax)
            tmax = t2;
    }
    // Boxes behind the eye or around it are not in the picture.
    if (axis < 0 || tmin > tmax || tmin < 0)
        return false;
    *entry = tmin;
    *entryAxis = axis;
    return true;
}

// Where the ray enters and leaves the box around a region's cells, widened a little so that
// rounding never has it pass a cell box the ray meets; false when it misses.
static bool EnterRegion(const CellChunk &c, const float o[3], const float d[3], int linew,
                        float half, float reach, float *entry) {
    float tmin = 0, tmax = reach;
    for (int a = 0; a < 3; a++) {
        float lo = static_cast<float>(static_cast<std::int64_t>(c.Min[a]) * linew);
        float hi = static_cast<float>(static_cast<std::int64_t>(c.Max[a]) * linew);
        if (lo > hi)
            std::swap(lo, hi);
        const float m = half + 0.01f + 1e-5f * std::max(std::fabs(lo), std::fabs(hi));
        lo -= m;
        hi += m;
        if (d[a] == 0) {
            if (o[a] < lo || o[a] > hi)
                return false;
            continue;
        }
        float t1 = (lo - o[a]) / d[a], t2 = (hi - o[a]) / d[a];
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    *entry = tmin;
    return true;
}

void PickCells(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &dir, float reach, int linew,
               PickResult *out) {
    out->Cell = nullptr;
    out->HasTarget = false;
    out->Outside = false;
    if (linew == 0 || !HeadData)
        return;
    CellChunksSync();
    const float half = std::fabs(static_cast<float>(linew)) / 2;
    const float o[3] = {eye.x, eye.y, eye.z}, d[3] = {dir.x, dir.y, dir.z};
    // The regions the ray passes through, nearest first: a cell of a region further on is
    // entered no sooner than the region is. Equal entries go to the cell first in the list,
    // as a walk down the list finds it.
    static std::vector<std::pair<float, const CellChunk *>> along;
    along.clear();
    for (const CellChunk *c : CellChunkList()) {
        float t;
        if (EnterRegion(*c, o, d, linew, half, reach, &t))
            along.push_back({t, c});
    }
    std::sort(along.begin(), along.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    float best = reach;
    int bestAxis = 0;
    std::uint64_t bestOrder = 0;
    for (const auto &[enter, c] : along) {
        if (enter > best)
            break;
        for (const ChunkCell &cell : c->Cells) {
            float t;
            int axis;
            if (!EnterCell(cell.Cell, o, d, linew, half, &t, &axis) || t >= reach)
                continue;
            if (out->Cell && (t > best || (t == best && cell.Order > bestOrder)))
                continue;
            best = t;
            bestAxis = axis;
            bestOrder = cell.Order;
            out->Cell = cell.Cell;
        }
    }

    int target[3];
    if (out->Cell) {
        // The face entered looks back at the eye; across it, one grid step away.
        const int step = (d[bestAxis] > 0 ? -1 : 1) * (linew > 0 ? 1 : -1);
        const int g[3] = {out->Cell->X, out->Cell->Y, out->Cell->Z};
        for (int a = 0; a < 3; a++) {
            out->Face[a] = a == bestAxis ? step : 0;
            target[a] = g[a] + out->Face[a];
        }
    } else if (!PlaneTarget(eye, dir, reach, linew, target)) {
        return;
    }
    if (CellChunksFind(target[0], target[1], target[2]))
        return;
    for (int a = 0; a < 3; a++)
        out->Target[a] = target[a];
    // Outside the grid a click places nothing, and the overlay says so before it.
    out->Outside = !InGrid(target[0], target[1], target[2]);
    out->HasTarget = !out->Outside;
}

bool PickPointerRay(D3DXVECTOR3 *eye, D3DXVECTOR3 *dir, float *reach) {
    if (!Pick.Inside)
        return false;
    *eye = FrameEye;
    *reach = PickRay(FrameRotX, FrameRotY, PointerX, PointerY,
                     static_cast<int>(param.BackBufferWidth),
                     static_cast<int>(param.BackBufferHeight), dir);
    return true;
}

void PickPointer(float x, float y) {
    PointerIn = true;
    PointerX = x;
    PointerY = y;
    PickUpdate();
}

void PickLeave() {
    PointerIn = false;
    PickUpdate();
}

void PickFrame() {
    FrameEye = CameraPos;
    FrameRotX = RotX;
    FrameRotY = RotY;
    HaveFrame = true;
    PickUpdate();
}

// What the pick now was worked out from: the same again gives the same pick, so the frame,
// the click and the map's announcement that follow one pointer move share one search.
struct PickInputs {
    bool In;
    float X, Y;
    D3DXVECTOR3 Eye;
    float RotX, RotY;
    unsigned Width, Height;
    int Line;
    const Data *Head;
    std::uint64_t Map;
    bool operator==(const PickInputs &o) const {
        return In == o.In && X == o.X && Y == o.Y && Eye.x == o.Eye.x && Eye.y == o.Eye.y &&
               Eye.z == o.Eye.z && RotX == o.RotX && RotY == o.RotY && Width == o.Width &&
               Height == o.Height && Line == o.Line && Head == o.Head && Map == o.Map;
    }
};
static PickInputs Picked;
static bool HavePicked;

void PickUpdate() {
    if (!HaveFrame) {
        FrameEye = CameraPos;
        FrameRotX = RotX;
        FrameRotY = RotY;
    }
    if (HeadData)
        CellChunksSync();
    const PickInputs now = {PointerIn, PointerX, PointerY, FrameEye, FrameRotX, FrameRotY,
                            param.BackBufferWidth, param.BackBufferHeight, LineW, HeadData,
                            CellChunksRevision()};
    if (HavePicked && now == Picked)
        return;
    Picked = now;
    HavePicked = true;
    Pick = PickResult{};
    if (!PointerIn || !HeadData || param.BackBufferWidth == 0 || param.BackBufferHeight == 0)
        return;
    Pick.Inside = true;
    D3DXVECTOR3 dir;
    const float reach =
        PickRay(FrameRotX, FrameRotY, PointerX, PointerY,
                static_cast<int>(param.BackBufferWidth), static_cast<int>(param.BackBufferHeight),
                &dir);
    PickCells(FrameEye, dir, reach, LineW, &Pick);
}

void DrawPickBox() {
    if (!Pick.Cell || !lpD3DDevice)
        return;
    const float h = std::fabs(static_cast<float>(LineW)) / 2;
    const float c[3] = {static_cast<float>(static_cast<std::int64_t>(Pick.Cell->X) * LineW),
                        static_cast<float>(static_cast<std::int64_t>(Pick.Cell->Y) * LineW),
                        static_cast<float>(static_cast<std::int64_t>(Pick.Cell->Z) * LineW)};
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z; an edge joins corners one bit apart.
    D3DXVECTOR3 corner[8];
    for (int i = 0; i < 8; i++)
        corner[i] = {c[0] + (i & 1 ? h : -h), c[1] + (i & 2 ? h : -h), c[2] + (i & 4 ? h : -h)};
    D3DXVECTOR3 lines[24];
    int n = 0;
    for (int i = 0; i < 8; i++)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) {
                lines[n++] = corner[i];
                lines[n++] = corner[i | bit];
            }
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
    DeviceDrawLineList(lpD3DDevice, lines, 24, PickColour);
}

void PickOverlayLine(char *buf, std::size_t size) {
    if (Pick.Cell)
        std::snprintf(buf, size, "cell x:%d y:%d z:%d code:%d", Pick.Cell->X, Pick.Cell->Y,
                      Pick.Cell->Z, Pick.Cell->Code);
    else if (Pick.HasTarget)
        std::snprintf(buf, size, "empty x:%d y:%d z:%d", Pick.Target[0], Pick.Target[1],
                      Pick.Target[2]);
    else if (Pick.Outside)
        std::snprintf(buf, size, "outside the grid x:%d y:%d z:%d", Pick.Target[0],
                      Pick.Target[1], Pick.Target[2]);
    else if (size > 0)
        buf[0] = '\0';
}
