// The map's cells as the frame draws them. Drawing each cell with its own world transform
// and draw calls costs more than the triangles themselves on a large map, so the cells are
// kept as one mesh batch per slot (the slot's mesh copied to every cell that shows it),
// gathered by the map's own drawing walk and gathered again when the map, the cell width or
// a slot's mesh has changed.
#pragma once

// Every cell: the meshes of slots 1 to 3, then the check-point marks (slot 0), lit; from the
// first cell whose meshes blend on, cell by cell in the list's order instead. Lighting
// is off again afterwards.
void DrawCells();
// The map changed: the next frame gathers the cells again. A listener of MapChanged.
void CellsChanged();
// Frees the batches; at shutdown, with the device's context current.
void ReleaseCells();
