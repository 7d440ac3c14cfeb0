// The mouse in the view. Positions are in back-buffer pixels (see PickPointer).
//   left click           places a cell with the brush where the pick says
//   Shift + left click   erases the highlighted cell
//   right drag           turns the camera (pitch within the arrow keys' limits)
//   wheel                zooms toward the pointer (framing.h)
// Drags that edit (a box fill, erase or selection) and the orbit are in gestures.h.
#pragma once

void MouseMove(float x, float y);
void MouseLeftClick(bool shift);
void MouseRightPress(float x, float y);
void MouseRightRelease();
// delta in eighths of a degree, as wheels report it: 120 for one notch, positive forward.
void MouseWheel(int delta);
