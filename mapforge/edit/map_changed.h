// The one place where every change of the map is announced: a cell placed, changed or
// erased, the cell width, a load, an undo or a redo. Whatever keeps something that follows
// from the map (the window's title, the pick, the mesh slots, the cell batches) listens here;
// the edits and the history call no one else.
#pragma once

using MapListener = void (*)();

// Adds a listener for the rest of the run; adding the same one again keeps one.
void OnMapChanged(MapListener fn);
// Called once a change is complete, never in the middle of one. Between MapChangesHold and
// MapChangesRelease (pairs may nest) the announcement waits, and comes once at the last
// release.
void MapChanged();
void MapChangesHold();
void MapChangesRelease();

// A load, or the undo or redo of one, put another X-file list in place: called before the
// change is announced. What keeps something made from that list compares the count.
void XFileListReplaced();
// How many times that has happened in this run.
unsigned XFileListRevision();
