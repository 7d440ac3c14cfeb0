#include "platform/file_lookup.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <dirent.h>
#include <strings.h>
#endif

#include <cstring>

static bool IsFile(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

bool ResolveFileName(const char *name, char *out, std::size_t size) {
    std::size_t len = std::strlen(name);
    if (len + 1 > size)
        return false;
    for (std::size_t i = 0; i <= len; i++)
        out[i] = name[i] == '\\' ? '/' : name[i];
    if (len == 0)
        return false;
    if (IsFile(out))
        return true;
#ifdef _WIN32
    // Windows' file systems have already ignored the case.
    return false;
#else

    // Only the last component is matched loosely: the folders of the map layout are the
    // program's own and are spelt as it spells them.
    char *slash = std::strrchr(out, '/');
    const char *base = slash ? slash + 1 : out;
    char folder[1024];
    if (slash) {
        std::size_t flen = static_cast<std::size_t>(slash - out);
        if (flen + 1 > sizeof folder)
            return false;
        std::memcpy(folder, out, flen);
        folder[flen] = '\0';
        if (flen == 0)
            std::strcpy(folder, "/");
    } else {
        std::strcpy(folder, ".");
    }
    DIR *dir = opendir(folder);
    if (!dir)
        return false;
    bool found = false;
    while (struct dirent *entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, base) != 0)
            continue;
        std::size_t prefix = static_cast<std::size_t>(base - out);
        if (prefix + std::strlen(entry->d_name) + 1 > size)
            break;
        std::strcpy(out + prefix, entry->d_name);
        found = IsFile(out);
        if (found)
            break;
    }
    closedir(dir);
    return found;
#endif
}
