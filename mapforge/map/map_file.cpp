// The map text file: white-space separated tokens, written with one space after each token
// but the last and no line break.
//
//   XFileName                      fixed word that marks a map file
//   <Number> <Name>  ...           X-file entries, 0 or more, tail of the list first
//   ChipData                       fixed word that starts the cells
//   <X> <Y> <Z> <Code>  ...        cells ("%03d"), 0 or more, tail of the list first
//   -999-999-999-01                terminator, read as a cell whose X is -999
//
// The reader links every record in right after its head sentinel, so writing from the tail
// back to the head gives back the lists in the order they were in. Numbers are read by the
// C library's atoi rule (sign and leading digits, the rest ignored); the terminator thus
// reads as -999, which ends the cells. The cell width is not part of the file.
#include "map/map_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "map/map_list.h"
#include "platform/files/atoi_rule.h"
#include "platform/files/name_text.h"
#include "platform/files/new_file.h"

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

constexpr int TerminatorX = -999;

// Reads a file's tokens through one big buffer: a map of a million cells is some 16 MB of
// text, and a stdio call per token would cost several times the disk read.
struct TokenReader {
    std::FILE *file;
    char buf[1 << 16];
    std::size_t pos = 0;
    std::size_t len = 0;

    explicit TokenReader(std::FILE *f) : file(f) {}

    // -1 at the end of the file.
    int Peek() {
        if (pos == len) {
            len = std::fread(buf, 1, sizeof buf, file);
            pos = 0;
            if (len == 0) return -1;
        }
        return static_cast<unsigned char>(buf[pos]);
    }

    static bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The next token into out (at most size - 1 bytes and a NUL); false at the end of the
    // file. A longer token keeps its first bytes and the rest of it is skipped, so that it
    // never spills into the tokens after it.
    bool Next(char *out, std::size_t size) {
        int c;
        while ((c = Peek()) != -1 && IsSpace(c))
            ++pos;
        if (c == -1) return false;
        std::size_t n = 0;
        while ((c = Peek()) != -1 && !IsSpace(c)) {
            if (n + 1 < size) out[n++] = static_cast<char>(c);
            ++pos;
        }
        out[n] = '\0';
        return true;
    }
};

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

constexpr char NotAFile[] = "not a regular file";

// The system's reason, as a clause ("no space left on device").
std::string Reason(const std::error_code &ec) {
    std::string text = ec.message();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string Reason(int err) {
    return err ? Reason(std::error_code(err, std::generic_category())) : "write error";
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

void ShowWriteFailure(const std::string &why) { ShowFailure("マップ書き込み失敗", why); }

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
bool GetFileName(HWND owner) {
    if (RunFileDialog(owner, false)) return true;
    MessageBoxA(owner, "読み込みエラー", "ERROR", MB_OK);
    return false;
}

bool SaveFileName(HWND owner) {
    if (RunFileDialog(owner, true)) return true;
    MessageBoxA(owner, "書き込みエラー", "ERROR", MB_OK);
    return false;
}

namespace {

namespace fs = std::filesystem;

// Where a save writes first: a new file beside the map, so that a save which fails half way
// (a full disk, a quota, a crash) leaves the map as it was last saved. Null when none can be
// made there, with the reason's errno in *why.
std::FILE *OpenBeside(const fs::path &target, fs::path *temp, int *why) {
    static unsigned made;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        char tag[16];
        std::snprintf(tag, sizeof tag, ".%08x",
                      static_cast<unsigned>(now) ^ (++made * 2654435761u));
        std::string name = ".";
        name += target.filename().string();
        name += tag;
        name += ".saving";
        *temp = target.parent_path() / name;
        if (std::FILE *fp = CreateNewFile(temp->string().c_str())) return fp;
        *why = errno;
        if (*why != EEXIST) break;
    }
    return nullptr;
}

void WriteMap(std::FILE *fp) {
    std::fputs("XFileName ", fp);
    for (XNextData = XTailData->Prev; XNextData != XHeadData; XNextData = XNextData->Prev)
        std::fprintf(fp, "%d %s ", XNextData->Number, XNextData->Name);
    std::fputs("ChipData ", fp);
    for (NextData = TailData->Prev; NextData != HeadData; NextData = NextData->Prev)
        std::fprintf(fp, "%03d %03d %03d %03d ", NextData->X, NextData->Y, NextData->Z,
                     NextData->Code);
    std::fprintf(fp, "%03d%03d%03d%03d", -999, -999, -999, -1);
}

// Writes and closes fp; 0 when all of it was written, else the errno of the failure. A full
// disk shows only here.
int WriteAndClose(std::FILE *fp) {
    errno = 0;
    WriteMap(fp);
    int err = std::ferror(fp) ? errno : 0;
    if (std::fclose(fp) != 0 && err == 0) err = errno ? errno : EIO;
    return err;
}

} // namespace

bool DataSave() {
    std::error_code ec;
    fs::path target = FileName;
    // A link stays a link: the file it points at is the one replaced.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path real = fs::canonical(target, ec);
        if (!ec) target = real;
    }
    const fs::file_status old = fs::status(target, ec);
    // A folder, a FIFO (whose open would wait for a reader for ever) or a device is not a
    // map file.
    if (fs::exists(old) && !fs::is_regular_file(old)) {
        ShowWriteFailure(NotAFile);
        return false;
    }
    if (fs::exists(old)) {
        // A map the user made read-only stays unchanged, as when it was written in place.
        // Opening it to append changes nothing.
        std::FILE *fp = std::fopen(target.string().c_str(), "ab");
        if (!fp) {
            ShowWriteFailure(Reason(errno));
            return false;
        }
        std::fclose(fp);
    }
    fs::path temp;
    int why = 0;
    // Binary on both sides: the file is 8-bit bytes, and Windows' text mode would end a read
    // at a 0x1A byte inside a name.
    if (std::FILE *fp = OpenBeside(target, &temp, &why)) {
        std::string failure;
        if (const int err = WriteAndClose(fp)) failure = Reason(err);
        if (failure.empty() && fs::exists(old))
            fs::permissions(temp, old.permissions(), ec); // the map keeps who may read it
        if (failure.empty()) {
            fs::rename(temp, target, ec);
            if (ec) failure = Reason(ec);
        }
        if (!failure.empty()) {
            fs::remove(temp, ec);
            ShowWriteFailure(failure);
            return false;
        }
        return true;
    }
    // A folder the user may not add files to, holding a map file he may write: written in
    // place, as the only way left. Any other failure to make the new file (no such folder, a
    // full disk) would only fail again, and on a full disk after emptying the map.
    if ((why != EACCES && why != EPERM) || !fs::exists(old)) {
        ShowWriteFailure(Reason(why));
        return false;
    }
    std::FILE *fp = std::fopen(FileName, "wb");
    if (fp == nullptr) why = errno;
    else why = WriteAndClose(fp);
    if (why != 0) {
        ShowWriteFailure(Reason(why));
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
        ShowFailure("マップ読み込み失敗", NotAFile);
        return;
    }
    std::FILE *fp = std::fopen(FileName, "rb");
    if (fp == nullptr) {
        ShowFailure("マップ読み込み失敗", Reason(errno));
        return;
    }
    // Heap, not stack: the reader's buffer is 64 KB.
    auto *in = new TokenReader(fp);
    char token[256];
    if (!in->Next(token, sizeof token) || std::strcmp(token, "XFileName") != 0) {
        MessageBoxA(nullptr, "Not MapData", "ERROR", MB_OK | MB_ICONERROR);
        delete in;
        std::fclose(fp);
        return;
    }
    MessageBoxA(nullptr, "MapData", "SUCCESS", MB_OK);

    // A file that ends between an entry's number and its name, or inside a cell, keeps what
    // came before it: the half-read record is dropped rather than filled with stale values.
    bool truncated = false;
    while (in->Next(token, sizeof token) && std::strcmp(token, "ChipData") != 0) {
        const int number = AtoiRule(token);
        char name[sizeof XData::Name];
        if (!in->Next(name, sizeof name)) {
            truncated = true;
            break;
        }
        MessageBoxA(nullptr, NameToUtf8(name).c_str(), "SUCCESS", MB_OK);
        auto *x = new (std::nothrow) XData{XHeadData, XHeadData->Next, number, {}};
        if (x == nullptr) continue;
        std::strcpy(x->Name, name);
        XHeadData->Next->Prev = x;
        XHeadData->Next = x;
    }

    while (!truncated && in->Next(token, sizeof token)) {
        int v[4];
        v[0] = AtoiRule(token);
        if (v[0] == TerminatorX) break;
        for (int k = 1; k < 4; ++k) {
            if (!in->Next(token, sizeof token)) {
                truncated = true;
                break;
            }
            v[k] = AtoiRule(token);
        }
        if (truncated) break;
        auto *d = new (std::nothrow) Data{HeadData, HeadData->Next, v[0], v[1], v[2], v[3]};
        if (d == nullptr) continue;
        HeadData->Next->Prev = d;
        HeadData->Next = d;
    }
    delete in;
    std::fclose(fp);
}
