// The editor's map in memory: the cell list and the X-file list, each a doubly linked list
// between a head and a tail sentinel, with one cursor per list. Everything here runs on the
// editor's one thread; the map dialog and the drawing walk share the cell cursor and never
// interleave, because no frame is drawn while a modal window is open.
#pragma once

#include <cstdint>

#include "platform/math/d3dx_math.h"

// One occupied grid cell. Code = CP * 100 + NO (object number NO selects a mesh slot, a
// non-zero check-point mark CP adds the check-point mesh).
struct Data {
    Data *Prev;
    Data *Next;
    int X;
    int Y;
    int Z;
    int Code;
};

// A cell's Code from its check-point mark and object number. Unsigned arithmetic wraps as the
// 32-bit machine code did, where a signed overflow from typed-in values would be undefined.
constexpr int CellCode(int cp, int no) {
    return static_cast<int>(static_cast<std::uint32_t>(cp) * 100u + static_cast<std::uint32_t>(no));
}
constexpr int CellCP(int code) { return code / 100; }
constexpr int CellNO(int code) { return code % 100; }

// A cell whose X reads as this ends the map file's cells: one stored there would cut off every
// cell saved after it. No way of adding or moving a cell stores one there.
constexpr int FileTerminatorX = -999;
constexpr bool StorableCell(int x) { return x != FileTerminatorX; }

// The grid: every coordinate from one above the tail sentinel's (-999) up. The search walks
// the list down to the tail, so a coordinate at or below the tail's would run past it; the
// same bound keeps every cell off the file's terminator. The mouse places only inside it and
// the map dialog's range box warns outside it, so that every cell the mouse can place or
// point at is one the dialog takes without a box. (A fixed 0..199 would box every cell of a
// map that, like the sample, spreads around the origin.)
constexpr int GridMin = -998;
constexpr bool InGrid(int x, int y, int z) { return x >= GridMin && y >= GridMin && z >= GridMin; }

// One X file that the map names, loaded into mesh slot Number.
struct XData {
    XData *Prev;
    XData *Next;
    int Number;
    char Name[256];
};

// The map's state. Sentinels: allocated by ListInit, linked by ListUpInit, freed by
// DataAllFree; a load's undo keeps the other map's in its step.
extern Data *HeadData;
extern Data *TailData;      // X, Y, Z = -999, Code = 0
extern XData *XHeadData;
extern XData *XTailData;    // Number = 101
// Cursors: placed by FindPlace (DataSerch) and the walks; undefined until first placed.
extern Data *NextData;
extern XData *XNextData;
// World units per grid step; 20 at start, changed by DataLine. Lives for the whole run.
extern int LineW;
// The check-point mesh file (mesh slot 0); never changes.
extern char CPXName[256];

void ListInit();
void ListUpInit();
void DataAllFree();

// Places the cursor NextData on the record after which a cell at these coordinates is or would
// be; false, with the cursor on the head, for coordinates outside the grid (DataSerch shows
// its box then).
bool FindPlace(int x, int y, int z);
int DataChange(int x, int y, int z, int no);
// Stores nothing at X = -999, the map file's terminator (the search has shown the range box).
void DataSort(int x, int y, int z, int flag, int no);
// Unlinks and frees the cell right after the cursor when it has these coordinates; false when
// it has not.
bool RemoveCell(int x, int y, int z);
// Makes li the cell width; with rescale, the cells' coordinates follow it (rounded). A cell that
// cannot be rescaled (a result beyond the int range, or X = -999) keeps its old coordinates;
// the result is how many did.
int SetLineWidth(int li, bool rescale);

bool XFileData(int *i, char *str);
bool DrawData(int *i, int *flag, D3DXMATRIX *mXData);
