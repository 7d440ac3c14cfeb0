#include "map/map_list.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>


Data *HeadData = nullptr;
Data *TailData = nullptr;
XData *XHeadData = nullptr;
XData *XTailData = nullptr;
Data *NextData = nullptr;
XData *XNextData = nullptr;
int LineW = 20;
char CPXName[256] = "check.x";

namespace {

// The tail sentinel's coordinates lie below every coordinate the search accepts, so the
// search phases stop before it without testing for the end of the list.
constexpr int TailCoord = -999;
// One above the highest slot a map can name, so no entry number ever matches it.
constexpr int XTailNumber = 101;

// The record after the cursor when it is a cell (not the tail sentinel) with exactly these
// coordinates; the tail's -999 values must never be taken for a cell.
Data *CellAfterCursor(int x, int y, int z) {
    Data *d = NextData->Next;
    if (d == nullptr || d->Next == nullptr) return nullptr;
    if (d->X != x || d->Y != y || d->Z != z) return nullptr;
    return d;
}

// The coordinate c rescaled from LineW to w; false when the result leaves the int range.
bool Rescale(int c, int w, int *out) {
    // 64-bit so that large coordinates or widths read from a map file cannot overflow.
    const std::int64_t p = static_cast<std::int64_t>(LineW) * c;
    const std::int64_t q = p / w;
    const std::int64_t r = p % w;
    const std::int64_t v = r >= w / 2 ? q + 1 : q;
    if (v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

void ListInit() {
    HeadData = new Data{};
    TailData = new Data{};
    XHeadData = new XData{};
    XTailData = new XData{};
}

void ListUpInit() {
    HeadData->Prev = nullptr;
    HeadData->Next = TailData;
    TailData->Prev = HeadData;
    TailData->Next = nullptr;
    TailData->X = TailCoord;
    TailData->Y = TailCoord;
    TailData->Z = TailCoord;
    TailData->Code = 0;

    XHeadData->Prev = nullptr;
    XHeadData->Next = XTailData;
    XTailData->Prev = XHeadData;
    XTailData->Next = nullptr;
    XTailData->Number = XTailNumber;
}

void DataAllFree() {
    NextData = HeadData;
    while (NextData) {
        Data *next = NextData->Next;
        delete NextData;
        NextData = next;
    }
    XNextData = XHeadData;
    while (XNextData) {
        XData *next = XNextData->Next;
        delete XNextData;
        XNextData = next;
    }
    HeadData = TailData = NextData = nullptr;
    XHeadData = XTailData = XNextData = nullptr;
}

bool FindPlace(int x, int y, int z) {
    NextData = HeadData;
    if (!InGrid(x, y, z))
        return false;
    while (x < NextData->Next->X)
        NextData = NextData->Next;
    if (NextData->Next->X != x) return true;
    while (y < NextData->Next->Y)
        NextData = NextData->Next;
    if (NextData->Next->Y != y) return true;
    while (z < NextData->Next->Z)
        NextData = NextData->Next;
    return true;
}

int DataChange(int x, int y, int z, int no) {
    const Data *d = CellAfterCursor(x, y, z);
    return d ? d->Code : no;
}

void DataSort(int x, int y, int z, int flag, int no) {
    // The search has shown its range box for it; storing the cell would cut the file.
    if (!StorableCell(x)) return;
    const int code = CellCode(flag, no);
    if (Data *d = CellAfterCursor(x, y, z)) {
        d->Code = code;
        return;
    }
    if (code == -1) return;
    Data *d = new (std::nothrow) Data{NextData, NextData->Next, x, y, z, code};
    if (d == nullptr) return;
    NextData->Next->Prev = d;
    NextData->Next = d;
}

bool RemoveCell(int x, int y, int z) {
    Data *d = CellAfterCursor(x, y, z);
    if (d == nullptr) return false;
    d->Prev->Next = d->Next;
    d->Next->Prev = d->Prev;
    delete d;
    return true;
}

int SetLineWidth(int li, bool rescale) {
    // Below 2 the half-step threshold is 0 (every cell would move up a step) or there is
    // nothing to divide by, so such widths keep the grid coordinates, as a No does. From an
    // old width below 1 the world positions are all the origin (or mirrored): rescaling them
    // would fold the map onto one cell, so the coordinates stay then too.
    //
    // A cell whose new coordinates would leave the int range (or put X on the file's
    // terminator) keeps all its old ones: wrapped around, it would jump to the far side of
    // the map, and clamped, several cells would pile onto one coordinate for good.
    int kept = 0;
    if (rescale && li >= 2 && LineW >= 1) {
        for (NextData = HeadData->Next; NextData != TailData; NextData = NextData->Next) {
            int x, y, z;
            if (Rescale(NextData->X, li, &x) && Rescale(NextData->Y, li, &y) &&
                Rescale(NextData->Z, li, &z) && StorableCell(x)) {
                NextData->X = x;
                NextData->Y = y;
                NextData->Z = z;
            } else {
                kept++;
            }
        }
    }
    LineW = li;
    return kept;
}

bool XFileData(int *i, char *str) {
    if (*i == 0) {
        XNextData = XHeadData->Next;
        std::memcpy(str, CPXName, sizeof CPXName);
        return true;
    }
    if (XNextData == XTailData) return false;
    std::memcpy(str, XNextData->Name, sizeof XNextData->Name);
    *i = XNextData->Number;
    XNextData = XNextData->Next;
    return true;
}

// Lighting is the drawing code's business (DrawCells lights the meshes and turns it off
// after them): the walk only hands out cells.
bool DrawData(int *i, int *flag, D3DXMATRIX *mXData) {
    if (*i == 0) {
        NextData = HeadData->Next;
        return true;
    }
    if (NextData == TailData) return false;
    const auto world = [](int c) {
        return static_cast<float>(static_cast<std::int64_t>(c) * LineW);
    };
    D3DXMatrixTranslation(mXData, world(NextData->X), world(NextData->Y), world(NextData->Z));
    *flag = CellCP(NextData->Code);
    *i = CellNO(NextData->Code);
    NextData = NextData->Next;
    return true;
}
