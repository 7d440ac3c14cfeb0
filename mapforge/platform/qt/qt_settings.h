// The user's settings of the Qt shell, in QSettings (on Linux the file
// $XDG_CONFIG_HOME/mapforge/mapforge.conf, ~/.config when that is not set).
#pragma once

#include "edit/recent_files.h"

// The recent files kept there as the list "recentFiles" of full paths.
const RecentFilesStore *QtRecentFilesStore();
