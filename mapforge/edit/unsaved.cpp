/*
 * Ties saving, the window's title and the question about unsaved changes together. On Yes,
 * MayDiscardChanges hands its answer over to SaveMap, which goes on to MapSaved only once DataSave
 * has succeeded.
 */
#include "edit/unsaved.h"

#include "edit/file_commands.h"
#include "edit/history.h"
#include "edit/map_name.h"
#include "edit/recent_files.h"

void (*ShowTitle)(const std::string &title);

std::string MapTitle() {
    // Appended piece by piece: "*" + name as one expression trips a false -Wrestrict in
    // g++ 12 at -O3 (the Windows build).
    std::string title = HistoryUnsaved() ? "*" : "";
    title += MapNameShown();
    title += " - Direct X";
    return title;
}

void RefreshTitle() {
    if (ShowTitle)
        ShowTitle(MapTitle());
}

bool SaveMap(HWND owner, bool choose) {
    // The dialog is skipped only when the map has a file and no new name was asked for.
    if ((choose || !CurrentMapName.HasFile) && !SaveFileName(owner))
        return false;
    if (!DataSave())
        return false;
    MapSaved();
    return true;
}

// The title comes last, since MapTitle reads the name and the saved mark set before it.
void MapSaved() {
    MapNameFromFile();
    HistoryMarkSaved();
    RecentFileNoteCurrentMap();
    RefreshTitle();
}

bool MayDiscardChanges(HWND owner) {
    if (!HistoryUnsaved())
        return true;
    switch (MessageBoxA(owner, "変更を保存しますか?", "mapforge",
                        MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveMap(owner, false);
    case IDNO: return true;
    default: return false;
    }
}
