// F12: a PNG of the view as --render draws it for the camera (the map and the overlay's two
// lines; no help, pointer outline or notes), written next to the map's file (in the working
// folder while the map has none) as <map>-NNN.png, the map's name as its own bytes, with the
// first number no file has, never over a file; the overlay names it for two seconds.
#pragma once

#include "platform/dialogs/dialogs.h"
#include "view/view_state.h"

// view is the view's window.
void SaveViewPicture(HWND view);
// PictureFrame, true while F12 draws its frame, is in view_state.h.
// What the overlay says about the last picture while that is fresh, else "".
const char *SnapshotNote();
