// One frame of the 3D view.
#pragma once

// Clears, sets the camera, applies the keys, draws every cell's meshes, draws the overlay and
// presents; a failed present resets the device for the next frame. With the mouse pointer
// over the view the cell under it is highlighted (see pick.h), and F2's help is drawn last.
// The caller makes sure no modal window is open: the cell walk shares the cursor with the
// dialog's list operations.
void DrawFrame();
