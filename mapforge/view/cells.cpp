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
std::uint64_t Frames;
// What the regions' batches take in the driver, all together. Beyond BatchBudget the regions
// out of view longest give theirs up; a region is built when the view first comes to it.
std::size_t BatchBytes;
constexpr std::size_t BatchBudget = std::size_t(384) << 20;

void FreeBatches(CellChunk *c) {
    for (int s = 0; s < 4; s++) {
        BatchBytes -= MeshBatchBytes(c->Batch[s]);
        MeshBatchRelease(c->Batch[s]);
        c->Batch[s] = nullptr;
        c->Filled[s] = false;
    }
    c->HasBuilt = false;
}

bool Stale(const CellChunk *c) {
    if (!c->HasBuilt || c->Built != c->Content)
        return true;
    for (int s = 0; s < 4; s++)
        if (c->Filled[s] && MeshBatchLost(c->Batch[s]))
            return true;
    return false;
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
void Build(CellChunk *c, std::uint64_t orderStart) {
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
            BatchBytes -= MeshBatchBytes(c->Batch[s]);
            MeshBatchRelease(c->Batch[s]);
            c->Batch[s] = nullptr;
            continue;
        }
        if (!c->Batch[s])
            c->Batch[s] = MeshBatchCreate(lpD3DDevice);
        BatchBytes -= MeshBatchBytes(c->Batch[s]);
        MeshBatchFill(c->Batch[s], Obj[s].lpMesh, At[s].data(),
                      static_cast<unsigned>(At[s].size()));
        BatchBytes += MeshBatchBytes(c->Batch[s]);
        for (const D3DXVECTOR3 &p : At[s])
            Widen(&c->Lo, &c->Hi, p, s);
    }
    c->Built = c->Content;
    c->HasBuilt = true;
}

// The box around whatever the region's cells may draw, before its batches are built: its
// cells' places with every slot's mesh around each.
void RegionBox(const CellChunk *c, D3DXVECTOR3 *lo, D3DXVECTOR3 *hi) {
    float a[3], b[3];
    for (int k = 0; k < 3; k++) {
        a[k] = static_cast<float>(static_cast<std::int64_t>(c->Min[k]) * LineW);
        b[k] = static_cast<float>(static_cast<std::int64_t>(c->Max[k]) * LineW);
        if (a[k] > b[k])
            std::swap(a[k], b[k]);
    }
    *lo = {a[0], a[1], a[2]};
    *hi = *lo;
    for (int s = 0; s < 4; s++) {
        Widen(lo, hi, {a[0], a[1], a[2]}, s);
        Widen(lo, hi, {b[0], b[1], b[2]}, s);
    }
}

// The six planes of what the frame's view and projection show (the far plane among them),
// each as (a, b, c, d) with a x + b y + c z + d >= 0 inside: Direct3D's clip volume is
// -w <= x, y <= w and 0 <= z <= w.
struct Frustum {
    float P[6][4];
    D3DXVECTOR3 Eye;

    void Make() {
        D3DXMATRIX view, proj, vp;
        DeviceGetTransform(lpD3DDevice, D3DTS_VIEW, &view);
        DeviceGetTransform(lpD3DDevice, D3DTS_PROJECTION, &proj);
        D3DXMatrixMultiply(&vp, &view, &proj);
        // The view's rows 0..2 hold the camera's axes in its columns, row 3 the eye's place
        // along each axis, negated.
        Eye = {0, 0, 0};
        for (int axis = 0; axis < 3; axis++) {
            const float along = -view.m[3][axis];
            Eye.x += along * view.m[0][axis];
            Eye.y += along * view.m[1][axis];
            Eye.z += along * view.m[2][axis];
        }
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
    // The regions drawn before and touched since; the others wait until the view comes to
    // them.
    const std::uint64_t start = CellChunksOrderStart();
    for (CellChunk *c : CellChunkList())
        if (c->HasBuilt && Stale(c))
            Build(c, start);
}

void DrawCells() {
    CellsPrepare();
    Frustum view;
    view.Make();
    Visible.clear();
    ++Frames;
    const std::uint64_t start = CellChunksOrderStart();
    for (CellChunk *c : CellChunkList()) {
        if (Stale(c)) {
            D3DXVECTOR3 lo, hi;
            RegionBox(c, &lo, &hi);
            if (!view.MaySee(lo, hi))
                continue;
            Build(c, start);
        }
        if ((c->Filled[0] || c->Filled[1] || c->Filled[2] || c->Filled[3]) &&
            view.MaySee(c->Lo, c->Hi)) {
            Visible.push_back(c);
            c->LastSeen = Frames;
        }
    }
    // Nearest first: what is drawn behind what is already drawn fails the depth test before
    // it is shaded. Regions do not overlap, so only coincident faces of neighbouring regions
    // could tell the order, and neighbouring cells' touching faces look away from each other.
    const auto distance = [&view](const CellChunk *c) {
        const float x = (c->Lo.x + c->Hi.x) / 2 - view.Eye.x;
        const float y = (c->Lo.y + c->Hi.y) / 2 - view.Eye.y;
        const float z = (c->Lo.z + c->Hi.z) / 2 - view.Eye.z;
        return x * x + y * y + z * z;
    };
    std::sort(Visible.begin(), Visible.end(),
              [&](const CellChunk *a, const CellChunk *b) { return distance(a) < distance(b); });
    if (BatchBytes > BatchBudget) {
        std::vector<CellChunk *> unseen;
        for (CellChunk *c : CellChunkList())
            if (c->HasBuilt && c->LastSeen != Frames)
                unseen.push_back(c);
        std::sort(unseen.begin(), unseen.end(),
                  [](const CellChunk *a, const CellChunk *b) { return a->LastSeen < b->LastSeen; });
        for (CellChunk *c : unseen) {
            if (BatchBytes <= BatchBudget)
                break;
            FreeBatches(c);
        }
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
        const auto shows = [s](const CellChunk *c) { return c->Filled[s]; };
        if (!x.lpMesh || std::none_of(Visible.begin(), Visible.end(), shows))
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
    MeshBatchScratchRelease();
    BatchBytes = 0;
    BoundsOf = ~0u;
}
