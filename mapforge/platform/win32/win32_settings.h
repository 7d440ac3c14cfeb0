// The user's settings of the Win32 shell, in the registry under the key
// HKEY_CURRENT_USER\Software\mapforge, where a Windows program keeps them (Wine: in its
// prefix's user.reg).
#pragma once

#include "edit/recent_files.h"

// The recent files kept there as the value "recentFiles" (REG_MULTI_SZ) of full paths, in
// the system's code page as the file dialogs give them.
const RecentFilesStore *Win32RecentFilesStore();
