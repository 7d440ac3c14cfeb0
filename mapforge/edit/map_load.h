// Loading a map file: the one sequence behind the map dialog's Load, Ctrl+O, a dropped file
// and the command line's --map.
#pragma once

#include "platform/dialogs/dialogs.h"

// Loads the map FileName names: fresh lists, DataLoad (with its boxes), then the change is
// announced (the mesh slots follow the map's X-file list). The map before it is kept for undo; the loaded one counts as saved.
// A name that is there but is no regular file shows the read-failure box and
// leaves the map and the slots as they are.
void LoadMap();
// Sets FileName to name and loads it as LoadMap does. False, with nothing changed, when name
// does not fit FileName.
bool LoadMapFile(const char *name);
// The dialog's Load and Ctrl+O: the unsaved-changes question, the open dialog, the load.
// False when the question or the open dialog was cancelled.
bool LoadChosenMap(HWND owner);
// A map file dropped on the window (a full path): the question, then the load, as if the open
// dialog had chosen it. False when the question was cancelled or the path does not fit.
bool LoadDroppedMap(HWND owner, const char *path);
