#include "edit/recent_files.h"

#include "edit/edit_state.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

// The store and the list; from start-up to shutdown.
static const RecentFilesStore *Store;
static std::vector<std::string> Paths;

static void Keep() {
    if (Store && Store->Save)
        Store->Save(Paths);
}

void RecentFilesUseStore(const RecentFilesStore *store) {
    Store = store;
    Paths.clear();
    if (!Store || !Store->Load)
        return;
    // What another version or a hand-edited file left is taken as a list would be kept.
    for (const std::string &p : Store->Load())
        if (!p.empty() && std::find(Paths.begin(), Paths.end(), p) == Paths.end() &&
            Paths.size() < static_cast<std::size_t>(RecentFilesMax))
            Paths.push_back(p);
}

const std::vector<std::string> &RecentFiles() { return Paths; }

void RecentFileAdd(const std::string &path) {
    if (path.empty())
        return;
    Paths.erase(std::remove(Paths.begin(), Paths.end(), path), Paths.end());
    Paths.insert(Paths.begin(), path);
    if (Paths.size() > static_cast<std::size_t>(RecentFilesMax))
        Paths.resize(RecentFilesMax);
    Keep();
}

void RecentFileRemove(const std::string &path) {
    const auto end = std::remove(Paths.begin(), Paths.end(), path);
    if (end == Paths.end())
        return;
    Paths.erase(end, Paths.end());
    Keep();
}

void RecentFileNoteCurrentMap() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A load that found no file leaves an empty map, which is nothing to go back to.
    if (!fs::is_regular_file(FileName, ec))
        return;
    const fs::path full = fs::absolute(FileName, ec).lexically_normal();
    if (!ec)
        RecentFileAdd(full.string());
}
