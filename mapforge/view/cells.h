// The map's cells as the frame draws them. Drawing each cell with its own world transform
// and draw calls costs more than the triangles themselves on a large map, so the cells are
// kept as mesh batches (the slot's mesh copied to every cell that shows it), one per slot and
// region of the grid (view/cell_chunks.h): a change of the map builds again only the
// regions it touched, and a region wholly outside the view is not drawn.
#pragma once

// Every cell: the meshes of slots 1 to 3, then the check-point marks (slot 0), lit; from the
// first cell whose meshes blend on, cell by cell in the list's order instead. Lighting
// is off again afterwards.
void DrawCells();
// What the next frame would do first: the regions found again after a change of the map,
// and the batches of those it touched built again. DrawCells calls it.
void CellsPrepare();
// The map changed: the next frame finds the regions it touched. A listener of MapChanged.
void CellsChanged();
// Of the last frame: the regions drawn, and all regions that hold a cell.
void CellsDrawnLast(unsigned *drawn, unsigned *regions);
// Frees the batches; at shutdown, with the device's context current.
void ReleaseCells();
