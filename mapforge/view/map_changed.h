// The one place where every change of the map is announced: a cell placed, changed or
// erased, the cell width, a load, an undo or a redo. Whatever keeps something that follows
// from the map (the window's title, anything the frame keeps for drawing) listens here.
#pragma once

using MapListener = void (*)();

// Adds a listener for the rest of the run; adding the same one again keeps one.
void OnMapChanged(MapListener fn);
// Called once a change is complete, never in the middle of one.
void MapChanged();
