// The edits the user makes to the cells and the cell width, each done with the map
// operations of map/ and recorded for undo; each announces the change when there was one.
#pragma once

#include "edit/edit_state.h"
#include "map/map_list.h"

// The mouse's brush (BrushNO, BrushCP) is declared in edit_state.h.

// The map dialog's Apply and Erase: DataSerch, then DataSort or DataDelete, with their boxes.
// EditSort says whether the map changed.
bool EditSort(int x, int y, int z, int flag, int no);
void EditDelete(int x, int y, int z);
// The dialog's LINE: DataLine with its question; the rescaled coordinates and the new width.
void EditLine(int li);
// The mouse: a cell with the brush into a place of the grid no cell holds (false, with
// nothing changed, when one does or the place is outside the grid), and the erasing of the
// very record picked.
bool EditPlace(int x, int y, int z);
void EditErase(Data *cell);
