// Opening one of the recent files: the way Ctrl+O's dialog would have opened it.
#pragma once

#include <string>

#include "platform/dialogs/dialogs.h"

// The unsaved-changes question, then the load, with the map's folder current as after the
// open dialog. A file that has gone since is taken off the list after a box that says so,
// and the map stays. False when nothing was loaded.
bool LoadRecentMap(HWND owner, const std::string &path);
