// The cell list by place, for the editor's undo and its mouse. The operations of map_list.h
// find a cell by a search that the list's own order can defeat (a map file may bring cells in
// any order); these name a record by its place in the list instead, 0 being the first cell
// after the head sentinel. None of them moves a cursor or shows a box.
#pragma once

#include "map/map_list.h"

// The record at this place, or null when the list is shorter (or index is negative).
Data *DataAt(int index);
// The place of a record of the cell list: -1 for the head sentinel.
int DataIndex(const Data *d);
// Links in a new cell so that it ends up at this place (0 up to the number of cells); null,
// with nothing changed, when there is no such place or no memory.
Data *DataInsertAt(int index, int x, int y, int z, int code);
// Unlinks and frees one cell record; sentinels are left alone.
void DataRemove(Data *d);
// The first cell from the head with exactly these coordinates, or null.
Data *DataFind(int x, int y, int z);
// Frees a whole map set aside from the globals: both lists, sentinels included.
void ListFree(Data *head, XData *xhead);
// A click's place in one walk: false when a cell with these coordinates is anywhere in the
// list (as DataFind finds it); otherwise the cursor NextData where FindPlace leaves it for
// them, and in index the place in the list a cell linked in right after it takes. For
// coordinates inside the grid.
bool FindFreePlace(int x, int y, int z, int *index);
