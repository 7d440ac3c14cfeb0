#include "edit/file_commands.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "map/map_format.h"
#include "map/map_list.h"
#include "platform/files/name_text.h"
#include "platform/files/whole_file.h"

char FileName[256];
char FullFileName[1024];
char CurrentPath[260];
bool NameCurrentPath;

namespace {

constexpr char OpenFilter[] = "テキストファイル(*.txt)\0*.txt\0"
                              "データファイル\0*.dat\0"
                              "Xファイル(*.x)\0*.x\0";
constexpr char SaveFilter[] = "テキストファイル(*.txt)\0*.txt\0"
                              "データファイル\0*.dat\0"
                              "Xファイル(*.x)\0*.x\0"
                              "全てのファイル(*.*)\0*.*\0";

// The structure size the Win32 dialogs were given: OPENFILENAMEA without the fields that
// Windows 2000 added.
constexpr unsigned OpenFileNameSize = 76;

bool RunFileDialog(HWND owner, bool save) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OpenFileNameSize;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = save ? SaveFilter : OpenFilter;
    ofn.lpstrFile = FullFileName;
    ofn.nMaxFile = sizeof FullFileName;
    ofn.lpstrFileTitle = FileName;
    ofn.nMaxFileTitle = sizeof FileName;
    ofn.lpstrTitle = save ? "保存" : "開く";
    ofn.Flags =
        save ? OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    // A map saved as "level" would be listed by no filter of the open dialog and opened by
    // no drop: a name typed without an extension gets ".txt", the maps' own.
    ofn.lpstrDefExt = save ? "txt" : nullptr;
    return save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
}

// The box names the file and why: a full disk, a missing folder and a read-only map call for
// different things from the user.
void ShowFailure(const char *what, const std::string &why) {
    std::string text = what;
    text += ": ";
    text += NameToUtf8(FileName);
    text += " (" + why + ")";
    MessageBoxA(nullptr, text.c_str(), "ERROR", MB_OK | MB_ICONERROR);
}

} // namespace

void FileNameInit() {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    if (ec || cwd.size() >= sizeof CurrentPath) {
        CurrentPath[0] = '\0';
        MessageBoxA(nullptr, "_getcwt error", "ERROR", MB_OK);
    } else {
        std::memcpy(CurrentPath, cwd.c_str(), cwd.size() + 1);
        const std::string text =
            NameCurrentPath ? "取得\n作業フォルダ: " + NameToUtf8(CurrentPath) : "取得";
        MessageBoxA(nullptr, text.c_str(), "SUCCESS", MB_OK);
    }
    std::strcpy(FileName, "vol.txt");
}

// A cancelled dialog leaves FileName as it was; the caller learns of it from the result, so
// that it can keep the map in memory instead of saving or reloading under the old name.
// A dialog the user cancelled is no error and shows nothing; one that failed says why.
static bool FileDialog(HWND owner, bool save) {
    if (RunFileDialog(owner, save)) return true;
    if (const unsigned error = CommDlgExtendedError()) {
        std::string text = save ? "書き込みエラー" : "読み込みエラー";
        text += error == FNERR_BUFFERTOOSMALL
                    ? " (the chosen path is longer than " + std::to_string(sizeof FullFileName - 1) +
                          " bytes)"
                    : " (file dialog error " + std::to_string(error) + ")";
        MessageBoxA(owner, text.c_str(), "ERROR", MB_OK);
    }
    return false;
}

bool GetFileName(HWND owner) { return FileDialog(owner, false); }

bool SaveFileName(HWND owner) { return FileDialog(owner, true); }

bool DataSave() {
    const std::string bytes = MapWrite(CurrentLists());
    // The writer's walk leaves the cursors on the heads, as a walk with them would.
    NextData = HeadData;
    XNextData = XHeadData;
    std::string why;
    if (!WriteWholeFile(FileName, bytes, &why)) {
        ShowFailure("マップ書き込み失敗", why);
        return false;
    }
    return true;
}

bool MapFileReadable() {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(FileName, ec);
    return !std::filesystem::exists(st) || std::filesystem::is_regular_file(st);
}

void DataLoad() {
    NextData = HeadData;
    XNextData = XHeadData;
    if (!MapFileReadable()) {
        ShowFailure("マップ読み込み失敗", NotARegularFile);
        return;
    }
    std::string bytes, why;
    if (!ReadWholeFile(FileName, &bytes, &why)) {
        ShowFailure("マップ読み込み失敗", why);
        return;
    }
    const MapReadResult read = MapRead(bytes, CurrentLists());
    if (read.Error == MapReadError::NotMap) {
        MessageBoxA(nullptr, "Not MapData", "ERROR", MB_OK | MB_ICONERROR);
        return;
    }
    MessageBoxA(nullptr, "MapData", "SUCCESS", MB_OK);
    for (const std::string &name : read.Names)
        MessageBoxA(nullptr, NameToUtf8(name).c_str(), "SUCCESS", MB_OK);
}
