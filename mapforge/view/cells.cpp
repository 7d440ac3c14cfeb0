#include "view/cells.h"

#include "map/map_list.h"
#include "platform/gl/render_state.h"
#include "view/cell_chunks.h"
#include "view/device.h"
#include "view/xfile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The box around each slot's mesh, as of MeshSlotsRevision BoundsOf.
D3DXVECTOR3 MeshLo[4], MeshHi[4];
unsigned BoundsOf = ~0u;

// Scratch for a region's places per slot, kept to spare the memory's making at each build.
std::vector<D3DXVECTOR3> At[4];
// The regions of this frame that the view may see.
std::vector<CellChunk *> Visible;
unsigned DrawnLast, RegionsLast;

void FreeBatches(CellChunk *c) {
    for (int s = 0; s < 4; s++) {
        MeshBatchRelease(c->Batch[s]);
        c->Batch[s] = nullptr;
        c->Filled[s] = false;
    }
}

void SlotBounds() {
    if (BoundsOf == MeshSlotsRevision)
        return;
    BoundsOf = MeshSlotsRevision;
    for (int s = 0; s < 4; s++)
        MeshBounds(Obj[s].lpMesh, &MeshLo[s], &MeshHi[s]);
}

void Widen(D3DXVECTOR3 *lo, D3DXVECTOR3 *hi, const D3DXVECTOR3 &p, int slot) {
    lo->x = std::min(lo->x, p.x + MeshLo[slot].x);
    lo->y = std::min(lo->y, p.y + MeshLo[slot].y);
    lo->z = std::min(lo->z, p.z + MeshLo[slot].z);
    hi->x = std::max(hi->x, p.x + MeshHi[slot].x);
    hi->y = std::max(hi->y, p.y + MeshHi[slot].y);
    hi->z = std::max(hi->z, p.z + MeshHi[slot].z);
}

// The region's batches from its cells before the first one drawn on its own, with the box
// around all they draw.
void Build(CellChunk *c, std::uint32_t orderStart) {
    for (std::vector<D3DXVECTOR3> &at : At)
        at.clear();
    for (const ChunkCell &cell : c->Cells) {
        if (cell.Order >= orderStart)
            break;
        const Data *d = cell.Cell;
        const D3DXVECTOR3 place = {
            static_cast<float>(static_cast<std::int64_t>(d->X) * LineW),
            static_cast<float>(static_cast<std::int64_t>(d->Y) * LineW),
            static_cast<float>(static_cast<std::int64_t>(d->Z) * LineW)};
        if (const int slot = CellSlot(d))
            At[slot].push_back(place);
        if (CellMark(d))
            At[0].push_back(place);
    }
    const float big = 3.0e38f;
    c->Lo = {big, big, big};
    c->Hi = {-big, -big, -big};
    for (int s = 0; s < 4; s++) {
        c->Filled[s] = Obj[s].lpMesh && !At[s].empty();
        if (!c->Filled[s]) {
            // An empty region's storage goes; one refilled later makes it again.
            MeshBatchRelease(c->Batch[s]);
            c->Batch[s] = nullptr;
            continue;
        }
        if (!c->Batch[s])
            c->Batch[s] = MeshBatchCreate(lpD3DDevice);
        MeshBatchFill(c->Batch[s], Obj[s].lpMesh, At[s].data(),
                      static_cast<unsigned>(At[s].size()));
        for (const D3DXVECTOR3 &p : At[s])
            Widen(&c->Lo, &c->Hi, p, s);
    }
    c->Built = c->Content;
    c->HasBuilt = true;
}

// The six planes of what the frame's view and projection show (the far plane among them),
// each as (a, b, c, d) with a x + b y + c z + d >= 0 inside: Direct3D's clip volume is
// -w <= x, y <= w and 0 <= z <= w.
struct Frustum {
    float P[6][4];

    void Make() {
        D3DXMATRIX view, proj, vp;
        DeviceGetTransform(lpD3DDevice, D3DTS_VIEW, &view);
        DeviceGetTransform(lpD3DDevice, D3DTS_PROJECTION, &proj);
        D3DXMatrixMultiply(&vp, &view, &proj);
        const auto col = [&](int j, int i) { return vp.m[i][j]; };
        for (int i = 0; i < 4; i++) {
            P[0][i] = col(3, i) + col(0, i);
            P[1][i] = col(3, i) - col(0, i);
            P[2][i] = col(3, i) + col(1, i);
            P[3][i] = col(3, i) - col(1, i);
            P[4][i] = col(2, i);
            P[5][i] = col(3, i) - col(2, i);
        }
    }

    // False only when the box lies wholly outside one plane. The box is first widened a
    // little, so that rounding never leaves out a region that touches the picture.
    bool MaySee(D3DXVECTOR3 lo, D3DXVECTOR3 hi) const {
        const float m = 0.01f + 1e-4f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z,
                                                  std::fabs(lo.x), std::fabs(lo.y),
                                                  std::fabs(lo.z), std::fabs(hi.x),
                                                  std::fabs(hi.y), std::fabs(hi.z)});
        lo = {lo.x - m, lo.y - m, lo.z - m};
        hi = {hi.x + m, hi.y + m, hi.z + m};
        for (const float *p : P) {
            const float x = p[0] >= 0 ? hi.x : lo.x;
            const float y = p[1] >= 0 ? hi.y : lo.y;
            const float z = p[2] >= 0 ? hi.z : lo.z;
            if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0)
                return false;
        }
        return true;
    }
};

} // namespace

void CellsPrepare() {
    CellChunksSync();
    for (CellChunk *c : CellChunksTakeGone()) {
        FreeBatches(c);
        delete c;
    }
    SlotBounds();
    const std::uint32_t start = CellChunksOrderStart();
    for (CellChunk *c : CellChunkList())
        if (!c->HasBuilt || c->Built != c->Content)
            Build(c, start);
}

void DrawCells() {
    CellsPrepare();
    Frustum view;
    view.Make();
    Visible.clear();
    for (CellChunk *c : CellChunkList()) {
        if ((c->Filled[0] || c->Filled[1] || c->Filled[2] || c->Filled[3]) &&
            view.MaySee(c->Lo, c->Hi))
            Visible.push_back(c);
    }
    RegionsLast = static_cast<unsigned>(CellChunkList().size());
    DrawnLast = static_cast<unsigned>(Visible.size());

    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
    SetRenderStateLighting(true);
    // A slot's subsets one after the other, each over every region, as one batch of the
    // whole map drew them.
    for (int s : {1, 2, 3, 0}) {
        const XFILE &x = Obj[s];
        if (!x.lpMesh ||
            std::none_of(Visible.begin(), Visible.end(), [s](CellChunk *c) { return c->Filled[s]; }))
            continue;
        for (unsigned m = 0; m < x.NumMaterials; m++) {
            DeviceSetMaterial(lpD3DDevice, &x.Materials[m]);
            DeviceSetTexture(lpD3DDevice, 0, x.lpTextures[m]);
            for (CellChunk *c : Visible)
                if (c->Filled[s])
                    MeshBatchDrawSubset(c->Batch[s], m);
        }
    }
    for (const OrderedCell &c : CellChunksOrdered()) {
        D3DXVECTOR3 lo = {c.Place.x, c.Place.y, c.Place.z}, hi = lo;
        if (c.Slot)
            Widen(&lo, &hi, c.Place, c.Slot);
        if (c.Mark)
            Widen(&lo, &hi, c.Place, 0);
        if (!view.MaySee(lo, hi))
            continue;
        D3DXMatrixTranslation(&world, c.Place.x, c.Place.y, c.Place.z);
        DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
        if (c.Slot)
            DrawMesh(&Obj[c.Slot]);
        if (c.Mark)
            DrawMesh(&Obj[0]);
    }
    SetRenderStateLighting(false);
}

void CellsChanged() { CellChunksStale(); }

void CellsDrawnLast(unsigned *drawn, unsigned *regions) {
    *drawn = DrawnLast;
    *regions = RegionsLast;
}

void ReleaseCells() {
    for (CellChunk *c : CellChunkList())
        FreeBatches(c);
    for (CellChunk *c : CellChunksTakeGone()) {
        FreeBatches(c);
        delete c;
    }
    CellChunksClear();
    for (std::vector<D3DXVECTOR3> &at : At)
        std::vector<D3DXVECTOR3>().swap(at);
    std::vector<CellChunk *>().swap(Visible);
    BoundsOf = ~0u;
}
