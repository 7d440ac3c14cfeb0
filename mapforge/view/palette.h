// What the palette window shows and does, without its widgets: the meshes it offers, their
// previews drawn with the view's device, and the slots and brush it sets (through the
// editing layer). The window is the shell's (platform/qt/palette_window.h).
#pragma once

#include <string>
#include <vector>

#include "view/view_state.h"

// The X files of the work folder's data/xfile/, by name (as a map's XFileName section names
// them), sorted.
std::vector<std::string> PaletteMeshes();

// One mesh of data/xfile/ loaded for its preview, with the box around its points.
struct MeshPreview {
    XFILE Mesh;
    D3DXVECTOR3 Low, High;
};
// Loads data/xfile/name onto the view's device (which makes the device's context current and
// binds the view's own target: the preview's target is bound after it). False, with nothing
// held, when the mesh cannot be had.
bool MeshPreviewLoad(const std::string &name, MeshPreview *p);
// Draws it onto the device's current target, width x height pixels, framed whole from in
// front, above and to the left, on the view's clear colour. The viewport stays at that size
// and the transforms are the preview's: the caller puts the view's size back, and the next
// frame sets its camera.
void MeshPreviewDraw(const MeshPreview &p, int width, int height);
void MeshPreviewRelease(MeshPreview *p);

// F3: shows the palette or hides it; set by the shell that has one, else null.
extern void (*PaletteToggle)();
