/*
 * Cuts the cell list into runs of records, so that work on many cells need not walk the whole list
 * for each. Build fills the runs in one walk; At, IndexOf and SearchPlace read them, while
 * InsertAt and RemoveAt change the linked list and the runs together. A run keeps its id, its
 * index in runs_, for good; order_, start_ and the three least_ arrays run parallel, indexed by
 * the run's position in list order. Shift and Split keep those arrays matching the list after a
 * change.
 */
#include "map/cell_ranks.h"

#include <algorithm>
#include <climits>
#include <new>

#include "map/map_cells.h"

namespace {

// Long enough that the runs' count stays small beside the list, short enough that a look
// inside one costs little; a run grown to twice this is cut in two.
constexpr std::size_t RunLength = 512;

int Coordinate(const Data *d, int axis) { return axis == 0 ? d->X : axis == 1 ? d->Y : d->Z; }

} // namespace

CellRanks::CellRanks() { Build(nullptr, nullptr); }

CellRanks::CellRanks(const int lo[3], const int hi[3]) { Build(lo, hi); }

// All five arrays get their entry at the same position, or they would no longer describe the same
// run. INT_MAX lets the first record's coordinates replace it in the min that follows.
void CellRanks::AddRun(std::size_t position, int id, int start) {
    const auto at = [position](auto &v) { return v.begin() + static_cast<std::ptrdiff_t>(position); };
    order_.insert(at(order_), id);
    start_.insert(at(start_), start);
    for (std::vector<int> &least : least_)
        least.insert(at(least), INT_MAX);
}

void CellRanks::Shift(std::size_t after, int by) {
    for (std::size_t j = after + 1; j < start_.size(); j++)
        start_[j] += by;
}

void CellRanks::Build(const int *lo, const int *hi) {
    runs_.reserve(1024);
    // Even an empty list gets one run, so Locate has a run to return and InsertAt a place to put
    // the first cell.
    runs_.emplace_back();
    AddRun(0, 0, 0);
    // These point into least_, which AddRun may reallocate, so they are taken again after each new
    // run.
    int *least[3] = {&least_[0].back(), &least_[1].back(), &least_[2].back()};
    for (Data *d = HeadData->Next; d != TailData; d = d->Next) {
        if (runs_.back().size() == RunLength) {
            runs_.emplace_back();
            runs_.back().reserve(RunLength);
            AddRun(order_.size(), static_cast<int>(runs_.size() - 1), size_);
            for (int a = 0; a < 3; a++)
                least[a] = &least_[a].back();
        }
        runs_.back().push_back(d);
        *least[0] = std::min(*least[0], d->X);
        *least[1] = std::min(*least[1], d->Y);
        *least[2] = std::min(*least[2], d->Z);
        size_++;
        if (lo && d->X >= lo[0] && d->X <= hi[0] && d->Y >= lo[1] && d->Y <= hi[1] &&
            d->Z >= lo[2] && d->Z <= hi[2]) {
            runOf_.emplace(d, order_.back());
            remembered_.push_back(d);
        }
    }
}

void CellRanks::Locate(int index, std::size_t *run, std::size_t *offset) const {
    // The last run that starts at or before the place: an empty run before it starts where it
    // does, and the place after the last record falls in the last run.
    const auto it = std::upper_bound(start_.begin(), start_.end(), index);
    // start_[0] stays 0, so the subtraction cannot go below the first run. With starts 0, 512, 512
    // the middle run is empty, and place 512 gives position 2, offset 0.
    const std::size_t j = static_cast<std::size_t>(it - start_.begin()) - 1;
    *run = j;
    *offset = static_cast<std::size_t>(index - start_[j]);
}

Data *CellRanks::At(int index) const {
    if (index < 0 || index >= size_)
        return nullptr;
    std::size_t j, k;
    Locate(index, &j, &k);
    return runs_[static_cast<std::size_t>(order_[j])][k];
}

int CellRanks::IndexOf(const Data *d) const {
    const auto it = runOf_.find(d);
    if (it == runOf_.end())
        return -1;
    // runOf_ holds ids, which stay valid when runs are added in front; the position has to be
    // looked up. A record at offset 3 of a run starting at 512 has place 515.
    const auto j = std::find(order_.begin(), order_.end(), it->second);
    if (j == order_.end())
        return -1;
    const std::size_t position = static_cast<std::size_t>(j - order_.begin());
    const std::vector<Data *> &cells = runs_[static_cast<std::size_t>(it->second)];
    const auto at = std::find(cells.begin(), cells.end(), d);
    return at == cells.end() ? -1 : start_[position] + static_cast<int>(at - cells.begin());
}

int CellRanks::FirstAtMost(int from, int axis, int v, Data **found) const {
    if (from < size_) {
        std::size_t j, k;
        Locate(from, &j, &k);
        const std::vector<int> &least = least_[axis];
        for (; j < order_.size(); j++, k = 0) {
            // The least value is a lower bound, so a run above v holds no match. The offset k
            // counts only for the first run looked at; later ones start at 0.
            if (least[j] > v)
                continue;
            const std::vector<Data *> &cells = runs_[static_cast<std::size_t>(order_[j])];
            for (; k < cells.size(); k++)
                if (Coordinate(cells[k], axis) <= v) {
                    *found = cells[k];
                    return start_[j] + static_cast<int>(k);
                }
        }
    }
    // The tail's coordinates lie below every place of the grid: the search stops there.
    *found = TailData;
    return size_;
}

int CellRanks::SearchPlace(int x, int y, int z) const {
    // FindPlace's three phases, each going on from where the one before stopped.
    Data *at = nullptr;
    // With cells (5,2,0) and (3,2,0), a search for (4,1,0) stops at place 1, whose X is 3, and
    // returns 1 without looking at Y or Z.
    int p = FirstAtMost(0, 0, x, &at);
    if (at->X != x)
        return p;
    p = FirstAtMost(p, 1, y, &at);
    if (at->Y != y)
        return p;
    return FirstAtMost(p, 2, z, &at);
}

Data *CellRanks::InsertAt(int index, int x, int y, int z, int code) {
    if (index < 0 || index > size_)
        return nullptr;
    // At gives null for the place after the last record, so the tail sentinel is taken there
    // instead.
    Data *next = index == size_ ? TailData : At(index);
    Data *d = new (std::nothrow) Data{next->Prev, next, x, y, z, code};
    if (d == nullptr)
        return nullptr;
    next->Prev->Next = d;
    next->Prev = d;
    std::size_t j, k;
    Locate(index, &j, &k);
    const int id = order_[j];
    std::vector<Data *> &cells = runs_[static_cast<std::size_t>(id)];
    cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(k), d);
    least_[0][j] = std::min(least_[0][j], x);
    least_[1][j] = std::min(least_[1][j], y);
    least_[2][j] = std::min(least_[2][j], z);
    Shift(j, 1);
    runOf_.emplace(d, id);
    size_++;
    // Split comes after the new record is in runOf_, so that its id is corrected too if it lands
    // in the back half. The reference cells must not be used after it, as runs_ may have been
    // reallocated.
    if (cells.size() >= 2 * RunLength)
        Split(j);
    return d;
}

void CellRanks::RemoveAt(int index) {
    if (index < 0 || index >= size_)
        return;
    std::size_t j, k;
    Locate(index, &j, &k);
    std::vector<Data *> &cells = runs_[static_cast<std::size_t>(order_[j])];
    Data *d = cells[k];
    // A run left empty stays in the arrays, with the same start as the run after it; Locate passes
    // over it.
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(k));
    Shift(j, -1);
    // The entry goes before the record is freed: a later cell could get the same address, and
    // emplace would then keep the old run's id.
    runOf_.erase(d);
    size_--;
    // The least coordinates may now lie below the run's: the search only looks inside it
    // once more than it needs to.
    DataRemove(d);
}

// A run of 1024 becomes two of 512. The new one gets the next free id but the position right after
// the old one; later starts stay as they are, since no record was added.
void CellRanks::Split(std::size_t position) {
    const int id = order_[position];
    const int added = static_cast<int>(runs_.size());
    runs_.emplace_back();
    // The references are taken only after emplace_back, which may move the runs.
    std::vector<Data *> &old = runs_[static_cast<std::size_t>(id)];
    std::vector<Data *> &back = runs_.back();
    const std::size_t half = old.size() / 2;
    back.assign(old.begin() + static_cast<std::ptrdiff_t>(half), old.end());
    old.resize(half);
    AddRun(position + 1, added, start_[position] + static_cast<int>(half));
    // Both halves are measured afresh, which also drops any least value left over from a removed
    // record.
    for (std::size_t j : {position, position + 1}) {
        for (std::vector<int> &least : least_)
            least[j] = INT_MAX;
        for (const Data *d : runs_[static_cast<std::size_t>(order_[j])]) {
            least_[0][j] = std::min(least_[0][j], d->X);
            least_[1][j] = std::min(least_[1][j], d->Y);
            least_[2][j] = std::min(least_[2][j], d->Z);
        }
    }
    // The front half keeps its id, so only these entries change; records outside the box have
    // none.
    for (const Data *d : back) {
        const auto it = runOf_.find(d);
        if (it != runOf_.end())
            it->second = added;
    }
}
