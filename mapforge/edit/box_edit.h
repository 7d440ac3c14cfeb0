// Edits of many cells at once: a box of the grid filled with the brush or erased, a box of
// cells selected, copied, cut, pasted and moved. Each operation is one undo step and one
// announcement of the change, however many cells it touches, and writes only cells the grid
// takes (InGrid, never X = -999).
#pragma once

#include <vector>

// A box of grid cells, both corners included.
struct CellBox {
    int Min[3];
    int Max[3];
};

// One cell of the clipboard: its place relative to the copied box's low corner, and its code.
struct ClipCell {
    int Offset[3];
    int Code;
};

// The selection (Ctrl+drag): from the gesture that made it until another replaces or clears
// it; a load leaves it, since it is a box of places, not of records.
extern bool HasSelection;
extern CellBox Selection;
// What the last copy or cut took; kept for the whole run.
extern std::vector<ClipCell> Clipboard;

// The box with a and b as opposite corners.
CellBox BoxBetween(const int a[3], const int b[3]);
bool InBox(const CellBox &box, int x, int y, int z);
// The number of places in the box.
long long BoxVolume(const CellBox &box);

// Every place of the box the grid takes gets a cell with this CP and NO (a cell already there
// takes the code). The number of cells written; 0 for a box beyond BoxLimit places.
constexpr long long BoxLimit = 1000000;
int BoxFill(const CellBox &box, int cp, int no);
// Erases every cell in the box; how many.
int BoxErase(const CellBox &box);
// The cells in the box into the clipboard (the box's low corner is their origin); how many.
int BoxCopy(const CellBox &box);
// Copy, then erase, as one step.
int BoxCut(const CellBox &box);
// The clipboard's cells with the origin at `at`, over whatever is there; cells that would
// leave the grid are left out. How many were written.
int BoxPaste(const int at[3]);
// The cells in the box one step along `step`, the box with them. Refused (false, nothing
// changed) when a cell would leave the grid.
bool BoxMove(CellBox *box, const int step[3]);
