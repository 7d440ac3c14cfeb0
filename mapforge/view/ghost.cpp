/*
 * Shows what a click or drag would do, as outlines and a see-through brush. DrawGhost picks what
 * to show from the selection, the pick and the gesture, and asks GestureBox for a drag's box, the
 * same call GestureEnd makes on release. Both drawing helpers set the world transform themselves,
 * so neither depends on what was drawn before.
 */
#include "view/ghost.h"

#include "edit/edit_state.h"
#include "map/map_list.h"
#include "platform/gl/render_state.h"
#include "view/device.h"
#include "view/gestures.h"
#include "view/view_state.h"
#include "view/xfile.h"

#include <cmath>
#include <cstdint>
#include <vector>

void DrawBoxOutline(const CellBox &box, unsigned colour) {
    const float w = static_cast<float>(LineW), h = std::fabs(w) / 2;
    float lo[3], hi[3];
    for (int a = 0; a < 3; a++) {
        const float p = static_cast<float>(static_cast<std::int64_t>(box.Min[a]) * LineW);
        const float q = static_cast<float>(static_cast<std::int64_t>(box.Max[a]) * LineW);
        // A negative LineW swaps the ends, so they are sorted before half a cell is added. With
        // cells 2 to 4 and LineW -10, p is -20 and q is -40, giving -45 to -15.
        lo[a] = (p < q ? p : q) - h;
        hi[a] = (p < q ? q : p) + h;
    }
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z; an edge joins corners one bit apart.
    D3DXVECTOR3 corner[8];
    for (int i = 0; i < 8; i++)
        corner[i] = {i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]};
    D3DXVECTOR3 lines[24];
    int n = 0;
    // Taking an edge only from the corner whose bit is clear lists it once: 12 edges, 24 points.
    // Corner 5 has only bit 1 clear and gives the edge 5-7.
    for (int i = 0; i < 8; i++)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) {
                lines[n++] = corner[i];
                lines[n++] = corner[i | bit];
            }
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
    DeviceDrawLineList(lpD3DDevice, lines, 24, colour);
}

// A slot's mesh drawn at a place with its materials made see-through.
static void DrawFaint(XFILE *slot, const D3DXVECTOR3 &at) {
    if (!slot->lpMesh)
        return;
    // The fading works on a copy; scaling the slot's own materials would make them fainter with
    // each frame.
    std::vector<D3DMATERIAL9> faint(slot->Materials, slot->Materials + slot->NumMaterials);
    for (D3DMATERIAL9 &m : faint) {
        m.Diffuse.a *= GhostAlpha;
        m.Ambient.a *= GhostAlpha;
    }
    XFILE ghost = *slot;
    ghost.Materials = faint.data();
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, at.x, at.y, at.z);
    DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
    DrawMesh(&ghost);
}

void DrawGhost() {
    if (!lpD3DDevice)
        return;
    // Drawn before the Pick.Inside test, so the selection stays visible when the pointer leaves
    // the view.
    if (HasSelection)
        DrawBoxOutline(Selection, SelectColour);
    if (!Pick.Inside)
        return;
    CellBox box;
    if (GestureBox(&box)) {
        DrawBoxOutline(box, Gesture.Kind == GestureFill    ? GhostColour
                            : Gesture.Kind == GestureErase ? EraseColour
                                                           : SelectColour);
        return;
    }
    // An orbit, or a drag that makes no box, shows no brush.
    if (Gesture.Kind != GestureNone || !Pick.HasTarget)
        return;
    const D3DXVECTOR3 at = {
        static_cast<float>(static_cast<std::int64_t>(Pick.Target[0]) * LineW),
        static_cast<float>(static_cast<std::int64_t>(Pick.Target[1]) * LineW),
        static_cast<float>(static_cast<std::int64_t>(Pick.Target[2]) * LineW)};
    SetRenderStateLighting(true);
    // The dialog can set any NO as the brush, so the range is checked before indexing Obj; NO 12
    // gets no mesh here, only the outline and, with a CP, the mark.
    if (BrushNO >= 1 && BrushNO <= 3)
        DrawFaint(&Obj[BrushNO], at);
    // As the drawing walk: a cell with NO 0 shows nothing, not even its mark.
    if (BrushCP != 0 && BrushNO != 0)
        DrawFaint(&Obj[0], at);
    SetRenderStateLighting(false);
    const CellBox cell = {{Pick.Target[0], Pick.Target[1], Pick.Target[2]},
                          {Pick.Target[0], Pick.Target[1], Pick.Target[2]}};
    DrawBoxOutline(cell, GhostColour);
}
