// The name of the map's file (MapName and CurrentMapName, in edit_state.h): set from the
// file names after a load or save, and put back by undoing or redoing a load.
#pragma once

#include <string>

#include "edit/edit_state.h"

// At start-up, before any load: no file; FileName (the default "vol.txt") in the current
// folder.
void MapNameReset();
// After a load or save: FileName, FullFileName and the current folder are the map's name now.
void MapNameFromFile();
// Makes name the map's name again: the globals and the current folder follow (undo and redo
// of a load).
void MapNameRestore(const MapName &name);
// The file's name without its folder, or "無題" (untitled) while the map has no file.
std::string MapNameShown();
