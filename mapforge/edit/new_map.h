// Ctrl+N: a map started from nothing.
#pragma once

#include "platform/dialogs/dialogs.h"

// Puts an empty, untitled map in place whose X-file list names the meshes the slots 1 to 3
// have now, so that what is placed next is drawn with them. One undo step, as a load is; the
// new map counts as saved until it is changed.
void NewMap();
// The unsaved-changes question, then NewMap. False when the question was cancelled.
bool NewMapChosen(HWND owner);
