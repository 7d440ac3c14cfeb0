// A camera that never gets lost: framing the whole map or the pointed cell, keeping the
// camera's angles, and the wheel's zoom toward the pointer.
#pragma once

#include "edit/box_edit.h"

// Moves the camera back along its view until every corner of the box's cells is inside the
// view, with the box's middle in the middle of the picture.
void FrameBox(const CellBox &box);
// Home: the whole map; an empty map brings the start camera's place back.
void FrameWholeMap();
// F: the pointed cell (or the place a click would take), from a few cells away.
void FramePointedCell();
// The wheel, by notches (positive forward): along the pointer's ray, a share of the way to
// what it points at (the key step when it points at nothing).
void ZoomTowardPointer(int notches);
