// Unsaved work: the window's title that shows it, saving under the map's name or a new one,
// and the question before unsaved changes would be thrown away (Escape, the close box, a
// load).
#pragma once

#include "platform/dialogs/dialogs.h"

#include <string>

// Shows the title (UTF-8) on the window; set by the window while it exists, else null.
extern void (*ShowTitle)(const std::string &title);
// "[*]name - Direct X": the map's file name ("無題" before it has one), "*" while unsaved.
std::string MapTitle();
// Shows MapTitle through ShowTitle; the window listens for map changes with it.
void RefreshTitle();

// Ctrl+S (choose false: the map's file, or the save dialog while it has none) and
// Ctrl+Shift+S (choose true: always the save dialog). True when the map was written.
bool SaveMap(HWND owner, bool choose);
// After the map was written to FileName, by whichever way: its name and saved state follow.
void MapSaved();

// While the map has unsaved changes, asks "変更を保存しますか?" (Yes / No / Cancel). True when
// the caller may go on and drop the map: nothing was unsaved, No, or Yes and the map was
// saved. Cancel, or a save that was cancelled or failed, gives false.
bool MayDiscardChanges(HWND owner);
