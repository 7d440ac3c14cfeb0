// Message boxes and the common file dialogs on Win32. The program's texts are UTF-8 and go to
// the W calls as UTF-16; file names stay in the system's code page (932 on a Japanese
// Windows) through the A dialogs, whose titles and filters are converted to that code page.
#include "platform/win32/win32_bridge.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>

namespace {

std::wstring Wide(const char *utf8) {
    if (!utf8) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    w.resize(static_cast<std::size_t>(n - 1));
    return w;
}

// UTF-8 to the system's code page, for the A calls.
std::string Ansi(const char *utf8, std::size_t bytes) {
    if (!utf8 || bytes == 0) return {};
    const int wn = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(bytes), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wn), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(bytes), w.data(), wn);
    const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), wn, s.data(), n, nullptr, nullptr);
    return s;
}

// The length of a filter list: pairs of NUL-ended strings, ended by one more NUL.
std::size_t FilterBytes(const char *filter) {
    const char *p = filter;
    while (*p) p += std::strlen(p) + 1;
    return static_cast<std::size_t>(p - filter) + 1;
}

std::string OpenFolder;

}  // namespace

void Win32OpenDialogFolder(const std::string &folder) { OpenFolder = folder; }

int Win32MessageBox(void *owner, const char *text, const char *caption, unsigned style) {
    return MessageBoxW(static_cast<HWND>(owner), Wide(text).c_str(), Wide(caption).c_str(),
                       style);
}

bool Win32FileDialog(bool save, void *owner, const char *filter, char *file, unsigned maxFile,
                     char *fileTitle, unsigned maxFileTitle, const char *title, unsigned flags,
                     const char *defExt, unsigned *error) {
    const std::string ansiFilter = filter ? Ansi(filter, FilterBytes(filter)) : std::string();
    const std::string ansiTitle = title ? Ansi(title, std::strlen(title)) : std::string();
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(owner);
    ofn.lpstrFilter = filter ? ansiFilter.c_str() : nullptr;
    ofn.lpstrFile = file;
    ofn.nMaxFile = maxFile;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = maxFileTitle;
    ofn.lpstrTitle = title ? ansiTitle.c_str() : nullptr;
    // A save dialog that insists on an existing file could never save a new map: the
    // Qt dialogs leave that flag to the open dialog, and so does this one.
    ofn.Flags = (save ? flags & ~static_cast<unsigned>(OFN_FILEMUSTEXIST) : flags) | OFN_EXPLORER;
    ofn.lpstrDefExt = defExt;
    if (!save && !OpenFolder.empty()) ofn.lpstrInitialDir = OpenFolder.c_str();
    const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    *error = chosen ? 0 : CommDlgExtendedError();
    return chosen != FALSE;
}
