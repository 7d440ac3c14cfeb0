// What shows before a click or a drag acts, drawn over the map while the pointer is over the
// view (never into a picture of it): the brush's mesh, faint, where a click would place it,
// in an outline of that cell; the box a drag would fill, erase or select; the selection.
#pragma once

#include "edit/box_edit.h"

// Colours no map uses, as the pointed cell's magenta.
constexpr unsigned GhostColour = 0xFF00FFFFu;   // cyan: where the brush goes
constexpr unsigned EraseColour = 0xFFFF0000u;   // red: what an erasing drag takes
constexpr unsigned SelectColour = 0xFFFFFF00u;  // yellow: the selection
// How opaque the brush's mesh is drawn.
constexpr float GhostAlpha = 0.5f;

void DrawGhost();
// The outline of a box of cells, one colour, over everything.
void DrawBoxOutline(const CellBox &box, unsigned colour);
