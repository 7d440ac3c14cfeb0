// Undo and redo of every change of the map. A step is what one user action did, recorded at
// the level of the list operations: the cells it inserted, removed or recoded (by their place
// in the list, with their values), the coordinates a rescale moved, the cell width it set,
// and for a load the whole map it replaced together with that map's name. A step holds
// memory in proportion to what it changed (a load: the map before it).
//
// The steps live from start-up to shutdown; the oldest go once there are HistoryLimit, or
// once the steps together hold more than HistoryBudget bytes (the newest step stays, however
// large). A step is undone by putting the lists back exactly as they were, so that saving
// after an undo writes what was written before the step.
#pragma once

#include "edit/map_name.h"
#include "map/map_list.h"
#include "map/xfile_list.h"

#include <vector>

#include <cstddef>

constexpr int HistoryLimit = 1000;
constexpr std::size_t HistoryBudget = std::size_t(256) << 20;

// Everything recorded between HistoryBegin and HistoryEnd is one step (pairs may nest);
// a record outside them is a step of its own. A group that records nothing adds no step.
void HistoryBegin();
void HistoryEnd();

// The records, made right after the change itself. index is the cell's place in the list.
void HistoryInsert(int index, const Data &cell);
void HistoryRemove(int index, const Data &cell);
void HistoryRecode(int index, int before, int after);
// A rescale moved the cell at index; records of one step come in rising order of index.
void HistoryMove(int index, const int before[3], const int after[3]);
void HistoryWidth(int before, int after);
// A load replaced these lists (taken over by the history) and the map's name was before.
void HistoryLoad(Data *head, Data *tail, XData *xhead, XData *xtail, const MapName &before);
// The X-file list was before and is after (a slot given another mesh); undo and redo put the
// one back and announce another X-file list, so that the mesh slots follow.
void HistoryXFiles(std::vector<XFileEntry> before, std::vector<XFileEntry> after);

// False when there is nothing to undo (or redo). Both announce the change of the map.
bool Undo();
bool Redo();
int UndoCount();
int RedoCount();
// The memory the steps hold now, by the history's own count (the records and a load's other
// map), and the budget it keeps them within: HistoryBudget unless set otherwise (tests).
std::size_t HistoryBytes();
void HistorySetBudget(std::size_t bytes);

// The map as it is now is what its file holds (after a load or save).
void HistoryMarkSaved();
// Whether the map differs from what was last loaded or saved.
bool HistoryUnsaved();
// Forgets every step and frees what they hold; the map as it is counts as saved.
void HistoryClear();
