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
    int i = 0, flag = 0;
    D3DXMATRIX world;
    while (DrawData(&i, &flag, &world)) {
        if (i == 0) {
            i = 1;
            continue;
        }
        const D3DXVECTOR3 place = {world.m[3][0], world.m[3][1], world.m[3][2]};
        if (i >= 1 && i <= 3)
            At[i].push_back(place);
        if (flag != 0)
            At[0].push_back(place);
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
    Stale = true;
}
