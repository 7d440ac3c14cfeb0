// The cell list's operations as the map dialog offers them: each shows its boxes and calls
// the map model (map/map_list.h) for the change itself.
#pragma once

// FindPlace, with the range box for coordinates outside the grid.
void DataSerch(int x, int y, int z);
// RemoveCell, with a box when no cell has these coordinates.
void DataDelete(int x, int y, int z);
// Asks whether the cells follow the new width, then SetLineWidth; a box says how many cells
// could not be rescaled and kept their coordinates.
void DataLine(int li);
