#include "view/cells.h"

#include "map/map_list.h"
#include "platform/gl/render_state.h"
#include "view/device.h"
#include "view/xfile.h"

#include <vector>

namespace {

// One batch per mesh slot, and whether it holds anything to draw (a slot with a mesh that
// some cell shows). Made by the first frame, filled again by the first frame after a change,
// freed at shutdown.
GLBatch *Batches[4];
bool Filled[4];
// The cells' places per slot, kept to spare the memory's making at each gathering.
std::vector<D3DXVECTOR3> At[4];

// A cell drawn on its own, in the list's order: one at or after the first cell whose meshes
// blend. What blends shows what was drawn before it and hides (through the depth it writes)
// what is drawn after it behind it, so from there on only the walk's own order gives the
// walk's picture. Before that cell nothing blends and the batches' order cannot be told
// from the walk's.
struct OrderedCell {
    D3DXVECTOR3 Place;
    int Slot;   // 1..3 with a mesh, or 0: no object
    bool Mark;  // the check-point mesh after the object
};
std::vector<OrderedCell> Ordered;

// Whether some subset of the slot's mesh blends: its material's alpha, or its texture's, is
// below 1 (the stage multiplies the two).
bool SlotBlends(int s) {
    const XFILE &x = Obj[s];
    if (!x.lpMesh)
        return false;
    for (unsigned m = 0; m < x.NumMaterials; m++)
        if (x.Materials[m].Diffuse.a < 1.0f || TextureTranslucent(x.lpTextures[m]))
            return true;
    return false;
}

// What the batches were gathered from: a change of any of these gathers them again. The
// map's changes are announced (CellsChanged); the cell width and the list itself are
// compared as well, since both are globals that can be set without an announcement.
bool Stale = true;
unsigned SlotsGathered;
int LineGathered;
const Data *HeadGathered;

// The walk's own placement and choice of meshes: a cell with NO 1 to 3 shows that slot, a
// non-zero CP adds the mark, and a cell with NO 0 shows nothing at all.
void Gather() {
    for (std::vector<D3DXVECTOR3> &at : At)
        at.clear();
    Ordered.clear();
    bool blends[4];
    for (int s = 0; s < 4; s++)
        blends[s] = SlotBlends(s);
    int i = 0, flag = 0;
    D3DXMATRIX world;
    while (DrawData(&i, &flag, &world)) {
        if (i == 0) {
            i = 1;
            continue;
        }
        const D3DXVECTOR3 place = {world.m[3][0], world.m[3][1], world.m[3][2]};
        const int slot = i >= 1 && i <= 3 && Obj[i].lpMesh ? i : 0;
        const bool mark = flag != 0 && Obj[0].lpMesh;
        if (Ordered.empty() && !(slot && blends[slot]) && !(mark && blends[0])) {
            if (slot)
                At[slot].push_back(place);
            if (mark)
                At[0].push_back(place);
        } else if (slot || mark) {
            Ordered.push_back({place, slot, mark});
        }
    }
    for (int s = 0; s < 4; s++) {
        Filled[s] = Obj[s].lpMesh && !At[s].empty();
        if (!Filled[s])
            continue;
        if (!Batches[s])
            Batches[s] = MeshBatchCreate(lpD3DDevice);
        MeshBatchFill(Batches[s], Obj[s].lpMesh, At[s].data(), static_cast<unsigned>(At[s].size()));
    }
    Stale = false;
    SlotsGathered = MeshSlotsRevision;
    LineGathered = LineW;
    HeadGathered = HeadData;
}

} // namespace

void DrawCells() {
    if (Stale || SlotsGathered != MeshSlotsRevision || LineGathered != LineW ||
        HeadGathered != HeadData)
        Gather();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
    SetRenderStateLighting(true);
    for (int s : {1, 2, 3, 0})
        if (Filled[s])
            DrawMeshBatch(&Obj[s], Batches[s]);
    for (const OrderedCell &c : Ordered) {
        D3DXMatrixTranslation(&world, c.Place.x, c.Place.y, c.Place.z);
        DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
        if (c.Slot)
            DrawMesh(&Obj[c.Slot]);
        if (c.Mark)
            DrawMesh(&Obj[0]);
    }
    SetRenderStateLighting(false);
}

void CellsChanged() { Stale = true; }

void ReleaseCells() {
    for (int s = 0; s < 4; s++) {
        MeshBatchRelease(Batches[s]);
        Batches[s] = nullptr;
        Filled[s] = false;
        std::vector<D3DXVECTOR3>().swap(At[s]);
    }
    std::vector<OrderedCell>().swap(Ordered);
    Stale = true;
}
