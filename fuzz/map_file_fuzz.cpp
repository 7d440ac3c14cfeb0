// Arbitrary bytes as a map file: MapRead must neither overrun a buffer nor leave a list that
// is not a clean doubly linked chain between its sentinels, and whatever it reads must write
// and read again to the same text. The model is fed bytes directly: no file, no box.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "map/map_format.h"
#include "map/map_list.h"

namespace {

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "map file fuzz: %s\n", what);
        std::abort();
    }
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
    std::string written;
};

// Fresh lists, one read of the bytes, the lists checked, then written out and freed.
Loaded ReadChecked(const std::string &bytes, size_t limit) {
    ListInit();
    ListUpInit();
    const MapReadResult read = MapRead(bytes, CurrentLists());
    Loaded l{CheckCells(limit), CheckXFiles(limit), {}};
    if (read.Error == MapReadError::NotMap)
        Check(l.cells == 0 && l.xfiles == 0, "bytes without the header filled the lists");
    else
        Check(read.Names.size() == l.xfiles, "not one name per X-file entry");
    l.written = MapWrite(CurrentLists());
    DataAllFree();
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string in(reinterpret_cast<const char *>(data), size);
    // Every record takes at least two bytes of input (a token and a separator).
    const Loaded first = ReadChecked(in, size / 2 + 1);

    // A name is whatever bytes a token holds up to its first NUL, so a NUL in the input can
    // turn a name into an empty one that the written text no longer separates; the round trip
    // is only a property of NUL-free input.
    if (std::memchr(data, 0, size) == nullptr) {
        const std::string &saved = first.written;
        const Loaded second = ReadChecked(saved, saved.size() / 2 + 1);
        Check(second.cells == first.cells, "written cells do not read back");
        Check(second.xfiles == first.xfiles, "written X-file entries do not read back");
        Check(second.written == saved, "write, read, write does not give the same text");
    }
    return 0;
}
