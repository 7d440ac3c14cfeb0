/*
 * Checks that a listed path is still a regular file before LoadDroppedMap gets it, and drops it
 * from the list otherwise.
 */
#include "edit/recent_open.h"

#include "edit/map_load.h"
#include "edit/recent_files.h"
#include "platform/files/name_text.h"

#include <filesystem>
#include <system_error>

bool LoadRecentMap(HWND owner, const std::string &path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        RecentFileRemove(path);
        const std::string text = "マップ読み込み失敗: " + NameToUtf8(path) + " (no such file)";
        MessageBoxA(owner, text.c_str(), "ERROR", MB_OK | MB_ICONERROR);
        return false;
    }
    // The unsaved-changes question is asked in here, after the file check.
    return LoadDroppedMap(owner, path.c_str());
}
