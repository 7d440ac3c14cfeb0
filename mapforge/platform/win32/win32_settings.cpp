/*
 * Keeps the recent files' list in the current user's registry, as a pair of load and save
 * functions handed out through one store. Both work on the same value, and a registry failure is
 * silent: loading gives an empty list, saving leaves without a word.
 */
#include "platform/win32/win32_settings.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr const char *Key = "Software\\mapforge";
constexpr const char *Value = "recentFiles";

std::vector<std::string> LoadRecent() {
    std::vector<std::string> out;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Key, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return out;
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExA(key, Value, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ && bytes > 0) {
        // Two more NULs than asked for: a value written by hand may lack its ending ones.
        std::string data(bytes + 2, '\0');
        if (RegQueryValueExA(key, Value, nullptr, &type, reinterpret_cast<BYTE *>(data.data()),
                             &bytes) == ERROR_SUCCESS) {
            // An empty string ends the list. "a\0b\0\0" is read at offsets 0 and 2, and the NUL at
            // 4 stops the loop.
            for (const char *p = data.c_str(); *p; p += std::strlen(p) + 1)
                out.emplace_back(p);
        }
    }
    RegCloseKey(key);
    return out;
}

void SaveRecent(const std::vector<std::string> &paths) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    std::string data;
    // Each path takes its own NUL and the list one more: "a" and "b" make 5 bytes, no paths make
    // 1.
    for (const std::string &p : paths)
        data += p + '\0';
    data += '\0';
    RegSetValueExA(key, Value, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(data.data()),
                   static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

} // namespace

const RecentFilesStore *Win32RecentFilesStore() {
    static const RecentFilesStore store = {LoadRecent, SaveRecent};
    return &store;
}
