#include "edit/map_load.h"

#include "edit/file_commands.h"
#include "edit/history.h"
#include "edit/map_changed.h"
#include "edit/map_name.h"
#include "edit/recent_files.h"
#include "edit/unsaved.h"
#include "map/map_list.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

void LoadMap() {
    // A name that is no regular file is refused (DataLoad shows its box) before the map in
    // memory is set aside.
    if (!MapFileReadable()) {
        DataLoad();
        return;
    }
    // The lists are set aside whole rather than freed: undoing the load brings them back.
    Data *head = HeadData, *tail = TailData;
    XData *xhead = XHeadData, *xtail = XTailData;
    const MapName before = CurrentMapName;
    ListInit();
    ListUpInit();
    DataLoad();
    HistoryLoad(head, tail, xhead, xtail, before);
    MapNameFromFile();
    HistoryMarkSaved();
    RecentFileNoteCurrentMap();
    // The mesh slots follow the new X-file list when the change is announced.
    XFileListReplaced();
    MapChanged();
}

bool LoadMapFile(const char *name) {
    if (std::strlen(name) >= sizeof FileName)
        return false;
    std::strcpy(FileName, name);
    LoadMap();
    return true;
}

bool LoadChosenMap(HWND owner) {
    // A cancelled open dialog keeps the map in memory instead of reloading the old file.
    if (!MayDiscardChanges(owner) || !GetFileName(owner))
        return false;
    LoadMap();
    return true;
}

bool LoadDroppedMap(HWND owner, const char *path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    const std::string title = full.filename().string(), folder = full.parent_path().string();
    if (ec || title.empty() || title.size() >= sizeof FileName ||
        full.string().size() >= sizeof FullFileName)
        return false;
    if (!MayDiscardChanges(owner))
        return false;
    // As the open dialog leaves it: the title, the full path, and the file's folder current.
    fs::current_path(folder, ec);
    if (ec)
        return false;
    std::strcpy(FileName, title.c_str());
    std::strcpy(FullFileName, full.string().c_str());
    LoadMap();
    return true;
}
