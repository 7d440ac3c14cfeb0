// Arbitrary bytes as a map file: DataLoad must neither overrun a buffer nor leave a list that
// is not a clean doubly linked chain between its sentinels, and whatever it loads must save
// and load again to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "map/map_file.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"

namespace {

std::string Dir;
// The boxes of one load, in order: the first tells whether the header matched ("MapData"
// or "Not MapData"); each later one is a SUCCESS box naming an X-file entry.
int Boxes;
bool FirstIsMapData;
bool FirstIsNotMapData;
int EntryBoxes;
int OtherBoxes;

int CountingBox(HWND, const char *text, const char *caption, unsigned) {
    const bool success = std::strcmp(caption, "SUCCESS") == 0;
    if (Boxes++ == 0) {
        FirstIsMapData = success && std::strcmp(text, "MapData") == 0;
        FirstIsNotMapData = std::strcmp(caption, "ERROR") == 0 && std::strcmp(text, "Not MapData") == 0;
        if (!FirstIsMapData && !FirstIsNotMapData) ++OtherBoxes;
    } else if (success) {
        ++EntryBoxes;
    } else {
        ++OtherBoxes;
    }
    return IDOK;
}

bool NoFile(OPENFILENAMEA *) { return false; }

const DialogBackend Counting = {CountingBox, NoFile, NoFile};

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "map file fuzz: %s\n", what);
        std::abort();
    }
}

void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr, "cannot write the input file");
    Check(std::fwrite(data, 1, size, f) == size, "short write of the input file");
    std::fclose(f);
}

std::string ReadFile(const std::string &path) {
    std::string text;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    Check(f != nullptr, "the saved map is missing");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

void UseFile(const std::string &path) {
    Check(path.size() < sizeof FileName, "temporary path too long for FileName");
    std::strcpy(FileName, path.c_str());
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Walks the cell list both ways and returns its length. limit bounds the walk, so a cycle
// shows as a failure instead of a hang.
size_t CheckCells(size_t limit) {
    Check(HeadData->Prev == nullptr, "cell head has a predecessor");
    Check(TailData->Next == nullptr, "cell tail has a successor");
    Check(TailData->X == -999 && TailData->Y == -999 && TailData->Z == -999 && TailData->Code == 0,
          "cell tail sentinel values changed");
    size_t forward = 0;
    for (Data *d = HeadData; d != TailData; d = d->Next) {
        Check(d->Next != nullptr, "cell list ends before its tail sentinel");
        Check(d->Next->Prev == d, "cell Next/Prev disagree");
        if (d != HeadData) {
            ++forward;
            // The reader stops at the first X of -999, so no loaded cell can carry it.
            Check(d->X != -999, "a cell with X -999 was loaded");
        }
        Check(forward <= limit, "cell list longer than the input allows (cycle?)");
    }
    size_t backward = 0;
    for (Data *d = TailData->Prev; d != HeadData; d = d->Prev) {
        Check(d != nullptr, "cell list ends before its head sentinel going back");
        ++backward;
        Check(backward <= limit, "cell list longer going back (cycle?)");
    }
    Check(forward == backward, "cell list differs in length going forward and back");
    return forward;
}

size_t CheckXFiles(size_t limit) {
    Check(XHeadData->Prev == nullptr, "X head has a predecessor");
    Check(XTailData->Next == nullptr, "X tail has a successor");
    Check(XTailData->Number == 101, "X tail sentinel number changed");
    size_t forward = 0;
    for (XData *x = XHeadData; x != XTailData; x = x->Next) {
        Check(x->Next != nullptr, "X list ends before its tail sentinel");
        Check(x->Next->Prev == x, "X Next/Prev disagree");
        if (x != XHeadData) {
            ++forward;
            const size_t len = strnlen(x->Name, sizeof x->Name);
            Check(len < sizeof x->Name, "X-file name not terminated within 256 bytes");
            for (size_t i = 0; i < len; ++i)
                Check(!IsSpace(x->Name[i]), "X-file name holds white space");
        }
        Check(forward <= limit, "X list longer than the input allows (cycle?)");
    }
    size_t backward = 0;
    for (XData *x = XTailData->Prev; x != XHeadData; x = x->Prev) {
        Check(x != nullptr, "X list ends before its head sentinel going back");
        ++backward;
        Check(backward <= limit, "X list longer going back (cycle?)");
    }
    Check(forward == backward, "X list differs in length going forward and back");
    return forward;
}

struct Loaded {
    size_t cells;
    size_t xfiles;
};

// Fresh lists, one load of the file, the lists checked.
Loaded LoadChecked(const std::string &path, size_t limit) {
    ListInit();
    ListUpInit();
    UseFile(path);
    Boxes = EntryBoxes = OtherBoxes = 0;
    FirstIsMapData = FirstIsNotMapData = false;
    DataLoad();
    Loaded l{CheckCells(limit), CheckXFiles(limit)};
    Check(OtherBoxes == 0, "an unexpected message box");
    Check(FirstIsMapData || FirstIsNotMapData, "the load did not start with MapData / Not MapData");
    if (FirstIsNotMapData) {
        Check(l.cells == 0 && l.xfiles == 0, "a file without the header filled the lists");
        Check(Boxes == 1, "more boxes after Not MapData");
    } else {
        Check(static_cast<size_t>(EntryBoxes) == l.xfiles, "not one SUCCESS box per X-file entry");
    }
    return l;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Memory-backed when there is such a folder: the target writes and reads three files per
    // input, and a disk-backed folder makes that the bulk of the time.
    char shm[] = "/dev/shm/fuzz-map-XXXXXX";
    char tmp[] = "/tmp/fuzz-map-XXXXXX";
    const char *dir = mkdtemp(shm);
    if (dir == nullptr) dir = mkdtemp(tmp);
    Check(dir != nullptr, "mkdtemp failed");
    Dir = dir;
    std::atexit([] {
        for (const char *f : {"/in.txt", "/out1.txt", "/out2.txt"})
            std::remove((Dir + f).c_str());
        std::remove(Dir.c_str());
    });
    SetDialogBackend(&Counting);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string in = Dir + "/in.txt";
    const std::string out1 = Dir + "/out1.txt";
    const std::string out2 = Dir + "/out2.txt";
    WriteFile(in, data, size);
    // Every record takes at least two bytes of input (a token and a separator).
    const size_t limit = size / 2 + 1;

    const Loaded first = LoadChecked(in, limit);
    UseFile(out1);
    DataSave();
    DataAllFree();

    // A name is whatever bytes a token holds up to its first NUL, so a NUL in the input can
    // turn a name into an empty one that the saved text no longer separates; the round trip
    // is only a property of NUL-free input.
    if (std::memchr(data, 0, size) == nullptr) {
        const std::string saved = ReadFile(out1);
        const Loaded second = LoadChecked(out1, saved.size() / 2 + 1);
        Check(second.cells == first.cells, "saved cells do not load back");
        Check(second.xfiles == first.xfiles, "saved X-file entries do not load back");
        UseFile(out2);
        DataSave();
        DataAllFree();
        Check(ReadFile(out2) == saved, "save, load, save does not give the same text");
    }
    return 0;
}
