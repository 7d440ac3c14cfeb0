/*
 * Copies the map's file name between the globals that loading and saving use and a record of its
 * own, together with the folder that gives the name its meaning.
 */
#include "edit/map_name.h"

#include "edit/file_commands.h"

#include <cstring>
#include <filesystem>
#include <system_error>

MapName CurrentMapName;

static std::string CurrentFolder() {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    // An empty folder stands for one that could not be read; MapNameRestore then leaves the
    // current folder alone.
    return ec ? std::string() : folder;
}

void MapNameReset() {
    MapNameFromFile();
    // Cleared last, because MapNameFromFile has just set it.
    CurrentMapName.HasFile = false;
}

void MapNameFromFile() {
    CurrentMapName.HasFile = true;
    // The sizes are those of the globals, here and in MapNameRestore, so the record's arrays must
    // match them.
    std::memcpy(CurrentMapName.FileName, FileName, sizeof FileName);
    std::memcpy(CurrentMapName.FullFileName, FullFileName, sizeof FullFileName);
    CurrentMapName.Folder = CurrentFolder();
}

void MapNameRestore(const MapName &name) {
    CurrentMapName = name;
    std::memcpy(FileName, name.FileName, sizeof FileName);
    std::memcpy(FullFileName, name.FullFileName, sizeof FullFileName);
    // A folder that has gone since leaves the current one: saving then says what failed.
    std::error_code ec;
    if (!name.Folder.empty())
        std::filesystem::current_path(name.Folder, ec);
}

std::string MapNameShown() {
    if (!CurrentMapName.HasFile)
        return "無題";
    const char *slash = std::strrchr(CurrentMapName.FileName, '/');
    return slash ? slash + 1 : CurrentMapName.FileName;
}
