/*
 * Lists a folder with the error-code forms of std::filesystem, so a failure part-way ends the loop
 * and the names gathered so far are returned.
 */
#include "platform/files/folder_list.h"

#include <filesystem>
#include <system_error>

std::vector<std::string> PlainFilesOf(const std::string &folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Separate from ec: an entry whose status cannot be read is skipped without ending the
        // walk.
        std::error_code sec;
        if (!fs::is_regular_file(it->status(sec)) || sec) continue;
#ifdef _WIN32
        names.push_back(it->path().filename().string());
#else
        // The native form: the name's own bytes, whatever their encoding.
        names.push_back(it->path().filename().native());
#endif
    }
    return names;
}
