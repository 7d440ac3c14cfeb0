// Appending to a file without ever blocking, on Win32: the event log.
#include "platform.h"

#include <windows.h>

#include <cstring>
#include <string>

// Writes all of data to h; 0 or the system's error number.
static int WriteAll(HANDLE h, const char *data, int len) {
    while (len > 0) {
        DWORD n = 0;
        if (!WriteFile(h, data, static_cast<DWORD>(len), &n, nullptr))
            return static_cast<int>(GetLastError());
        if (n == 0) return ERROR_WRITE_FAULT;
        data += n;
        len -= static_cast<int>(n);
    }
    return 0;
}

int FileAppend(const char *path, const void *data, int len) {
    // The null device takes everything and keeps nothing: `--log NUL` asks for no log.
    if (_stricmp(path, "NUL") == 0 || _stricmp(path, "\\\\.\\NUL") == 0) return 0;
    // A folder is not a plain file either; opening it would fail with a misleading "access
    // denied".
    DWORD attrs = GetFileAttributesA(path);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return FILE_NOT_REGULAR;
    HANDLE h =
        CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    // A pipe or a device (CON, COM1, \\.\pipe\...) could block a write or swallow the text.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return FILE_NOT_REGULAR;
    }
    // Line ends as Windows' own text files have them (what the C runtime's text mode wrote),
    // so that any editor shows the lines; still one write, so lines of two runs never mix.
    const char *p = static_cast<const char *>(data);
    std::string text;
    text.reserve(static_cast<size_t>(len) + 8);
    for (int i = 0; i < len; i++) {
        if (p[i] == '\n') text += '\r';
        text += p[i];
    }
    int err = WriteAll(h, text.data(), static_cast<int>(text.size()));
    CloseHandle(h);
    return err;
}

int FileReplace(const char *path, const void *data, int len) {
    std::string fresh = std::string(path) + ".new";
    HANDLE h = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    int err = WriteAll(h, static_cast<const char *>(data), len);
    CloseHandle(h);
    if (err == 0 && !MoveFileExA(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING))
        err = static_cast<int>(GetLastError());
    if (err != 0) DeleteFileA(fresh.c_str());
    return err;
}
