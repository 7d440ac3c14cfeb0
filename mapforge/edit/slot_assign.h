// The palette's edits of the map's mesh slots: which X file of the work folder's data/xfile/
// a slot number's cells are drawn with, kept in the map's X-file list (its XFileName
// section).
#pragma once

#include <string>

// Gives slot 1, 2 or 3 the X file name (relative to data/xfile/, as the map file names it):
// every entry of that number takes the name, or a new entry is made when there is none. One
// undo step; the change is announced and the slot's mesh follows. False, with nothing
// changed, for another slot, an empty or too long name, or the name the slot has already.
bool EditAssignSlot(int slot, const std::string &name);
