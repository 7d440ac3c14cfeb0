// The maps opened or saved last, newest first, each as its full path (so with its folder).
// Kept by the shell where the system keeps a user's settings (the Qt shell: QSettings); the
// list itself knows no storage.
#pragma once

#include <string>
#include <vector>

constexpr int RecentFilesMax = 8;

// Where the shell keeps the list between runs. Load gives it as it was last saved.
struct RecentFilesStore {
    std::vector<std::string> (*Load)();
    void (*Save)(const std::vector<std::string> &paths);
};

// Set once by the shell at start-up (the list is read from it then); null keeps the list in
// memory only.
void RecentFilesUseStore(const RecentFilesStore *store);
// Newest first, at most RecentFilesMax, no path twice.
const std::vector<std::string> &RecentFiles();
// path to the front (the oldest drops out past RecentFilesMax); stored at once.
void RecentFileAdd(const std::string &path);
void RecentFileRemove(const std::string &path);
// After a load or a save: the map's file (FileName, relative to the current folder) when it
// is a file there.
void RecentFileNoteCurrentMap();
