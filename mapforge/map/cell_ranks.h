// The cell list's places for one operation of many cells (a box's fill, an undo of one): the
// list cut into runs of records, so that the record at a place, the place of a record and the
// place where the search would put a new cell are found without walking the whole list once
// per cell. Made by one walk when the operation starts; every change the operation makes to
// the list's links goes through it, and it is dropped when the operation ends: a change made
// around it leaves it wrong. Coordinates changed in place (a rescale's) leave its places
// right but not SearchPlace.
#pragma once

#include "map/map_list.h"

#include <unordered_map>
#include <vector>

class CellRanks {
  public:
    // Walks the list. With lo and hi, the cells inside that box (both corners included) are
    // remembered, in list order (Remembered), so that IndexOf knows them.
    CellRanks();
    CellRanks(const int lo[3], const int hi[3]);

    int Size() const { return size_; }
    // The record at this place, or null when there is none.
    Data *At(int index) const;
    // The place of a record it remembers (one it was made with in its box, or one it linked
    // in); -1 for any other.
    int IndexOf(const Data *d) const;
    const std::vector<Data *> &Remembered() const { return remembered_; }
    // The place of the record after which FindPlace leaves its cursor for a place of the grid,
    // plus one: where DataSort links a new cell in. Size() for the tail.
    int SearchPlace(int x, int y, int z) const;
    // Links in a new cell so that it ends up at this place, as DataInsertAt does; null, with
    // nothing changed, when there is no such place or no memory.
    Data *InsertAt(int index, int x, int y, int z, int code);
    // Unlinks and frees the cell at this place, as DataRemove does; nothing when there is none.
    void RemoveAt(int index);

  private:
    void Build(const int *lo, const int *hi);
    // The run (its position in order_) and the offset in it of a place; for the place after
    // the last record, the end of the last run.
    void Locate(int index, std::size_t *run, std::size_t *offset) const;
    // The first place from `from` whose coordinate `axis` is at most v, with its record (the
    // tail sentinel at Size()).
    int FirstAtMost(int from, int axis, int v, Data **found) const;
    void Split(std::size_t position);
    void AddRun(std::size_t position, int id, int start);
    void Shift(std::size_t after, int by);

    // Runs of records in list order, by id. By position in list order: the run's id, the place
    // of its first record, and the least of each coordinate it has held (the search passes
    // over a run that cannot stop it without looking at its records). Kept in arrays of their
    // own so that a pass over every run reads little memory.
    std::vector<std::vector<Data *>> runs_;
    std::vector<int> order_;
    std::vector<int> start_;
    std::vector<int> least_[3];
    std::unordered_map<const Data *, int> runOf_;  // the remembered records' runs
    std::vector<Data *> remembered_;
    int size_ = 0;
};
