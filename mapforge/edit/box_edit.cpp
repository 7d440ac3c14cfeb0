#include "edit/box_edit.h"

#include "edit/history.h"
#include "edit/map_changed.h"
#include "edit/map_touches.h"
#include "edit/map_edit.h"
#include "map/cell_ranks.h"
#include "map/map_cells.h"
#include "map/map_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

bool HasSelection;
CellBox Selection;
std::vector<ClipCell> Clipboard;

CellBox BoxBetween(const int a[3], const int b[3]) {
    CellBox box;
    for (int i = 0; i < 3; i++) {
        box.Min[i] = std::min(a[i], b[i]);
        box.Max[i] = std::max(a[i], b[i]);
    }
    return box;
}

bool InBox(const CellBox &box, int x, int y, int z) {
    return x >= box.Min[0] && x <= box.Max[0] && y >= box.Min[1] && y <= box.Max[1] &&
           z >= box.Min[2] && z <= box.Max[2];
}

long long BoxVolume(const CellBox &box) {
    long long n = 1;
    for (int i = 0; i < 3; i++)
        n *= static_cast<long long>(box.Max[i]) - box.Min[i] + 1;
    return n;
}

// The one step and the one announcement around an operation: the announcement comes after
// the step is complete, so that its listeners (the title's unsaved mark) see it recorded.
namespace {
struct OneStep {
    OneStep() {
        MapChangesHold();
        HistoryBegin();
    }
    ~OneStep() {
        HistoryEnd();
        MapChangesRelease();
    }
    OneStep(const OneStep &) = delete;
    OneStep &operator=(const OneStep &) = delete;
};

// The same rule as a click's: inside the grid, which keeps X off the file's terminator too.
bool Writable(int x, int y, int z) { return InGrid(x, y, z) && StorableCell(x); }

// The map's cells by place for one operation, so that writing each cell of a box does not
// walk the whole list to find what is there, where a new one goes or the place its undo
// record names: the first record from the head for each place inside the box the operation
// writes to, as DataFind would find it. Made at the operation's start, kept up by Write.
class BoxWriter {
  public:
    BoxWriter(const int lo[3], const int hi[3]) : ranks_(lo, hi) {
        for (Data *d : ranks_.Remembered())
            cells_.emplace(Place{d->X, d->Y, d->Z}, d);
    }

    // Writes a cell with this code, over a cell already there. The search can miss a cell
    // that a map file brought out of its order, so the one there is looked for by its place
    // first; a new one goes where the search puts it, as the dialog's Apply would, with the
    // same undo record and announcement.
    bool Write(int x, int y, int z, int code) {
        if (!Writable(x, y, z))
            return false;
        const auto it = cells_.find(Place{x, y, z});
        if (it != cells_.end()) {
            Data *d = it->second;
            if (d->Code != code) {
                HistoryRecode(ranks_.IndexOf(d), d->Code, code);
                d->Code = code;
                MapTouchRecoded(d);
                MapChanged();
            }
            return true;
        }
        // DataSort stores no cell of this code.
        if (code == -1)
            return false;
        const int index = ranks_.SearchPlace(x, y, z);
        Data *d = ranks_.InsertAt(index, x, y, z, code);
        if (d == nullptr)
            return false;
        // Where the search's cursor stays after the dialog's Apply: right before the new cell.
        NextData = d->Prev;
        HistoryInsert(index, *d);
        MapTouchInserted(d);
        MapChanged();
        cells_.emplace(Place{x, y, z}, d);
        return true;
    }

  private:
    struct Place {
        int X, Y, Z;
        bool operator==(const Place &) const = default;
    };
    struct Hash {
        std::size_t operator()(const Place &p) const {
            const std::uint64_t h = static_cast<std::uint32_t>(p.X) * 0x9E3779B97F4A7C15ULL ^
                                    static_cast<std::uint32_t>(p.Y) * 0xC2B2AE3D27D4EB4FULL ^
                                    static_cast<std::uint32_t>(p.Z) * 0x165667B19E3779F9ULL;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };
    CellRanks ranks_;
    std::unordered_map<Place, Data *, Hash> cells_;
};

// The cells in the box, in list order, with their places in the list.
struct Found {
    Data *Cell;
    int Index;
};

std::vector<Found> CellsIn(const CellBox &box) {
    std::vector<Found> cells;
    int index = 0;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next, index++)
        if (InBox(box, d->X, d->Y, d->Z))
            cells.push_back({d, index});
    return cells;
}

// Erases the cells found, each with the undo record and announcement of a click's erasing.
// Taken in list order, each one's place is its place before the operation less the cells
// already taken, all of which lay before it.
void EraseAll(const std::vector<Found> &cells) {
    int taken = 0;
    for (const Found &f : cells) {
        const Data removed = *f.Cell;
        DataRemove(f.Cell);
        HistoryRemove(f.Index - taken, removed);
        MapTouchRemoved(f.Cell, removed.X, removed.Y, removed.Z);
        MapChanged();
        taken++;
    }
}

int EraseIn(const CellBox &box) {
    const std::vector<Found> cells = CellsIn(box);
    EraseAll(cells);
    return static_cast<int>(cells.size());
}
} // namespace

int BoxFill(const CellBox &box, int cp, int no) {
    if (!HeadData || BoxVolume(box) > BoxLimit)
        return 0;
    const int code = CellCode(cp, no);
    OneStep step;
    BoxWriter writer(box.Min, box.Max);
    int n = 0;
    for (int y = box.Min[1]; y <= box.Max[1]; y++)
        for (int z = box.Min[2]; z <= box.Max[2]; z++)
            for (int x = box.Min[0]; x <= box.Max[0]; x++)
                n += writer.Write(x, y, z, code);
    return n;
}

int BoxErase(const CellBox &box) {
    if (!HeadData)
        return 0;
    OneStep step;
    return EraseIn(box);
}

int BoxCopy(const CellBox &box) {
    if (!HeadData)
        return 0;
    Clipboard.clear();
    for (const Found &f : CellsIn(box)) {
        const Data *d = f.Cell;
        Clipboard.push_back({{d->X - box.Min[0], d->Y - box.Min[1], d->Z - box.Min[2]}, d->Code});
    }
    return static_cast<int>(Clipboard.size());
}

int BoxCut(const CellBox &box) {
    const int n = BoxCopy(box);
    BoxErase(box);
    return n;
}

int BoxPaste(const int at[3]) {
    if (!HeadData)
        return 0;
    // The places the clipboard lands on, as long as each lies in the int range; the box
    // around them is what the writer needs to know of the map.
    std::vector<ClipCell> places;
    int lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (const ClipCell &c : Clipboard) {
        const long long p[3] = {static_cast<long long>(at[0]) + c.Offset[0],
                                static_cast<long long>(at[1]) + c.Offset[1],
                                static_cast<long long>(at[2]) + c.Offset[2]};
        if (p[0] > INT32_MAX || p[1] > INT32_MAX || p[2] > INT32_MAX)
            continue;
        ClipCell place{{static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2])},
                       c.Code};
        for (int i = 0; i < 3; i++) {
            lo[i] = std::min(lo[i], place.Offset[i]);
            hi[i] = std::max(hi[i], place.Offset[i]);
        }
        places.push_back(place);
    }
    OneStep step;
    BoxWriter writer(lo, hi);
    int n = 0;
    for (const ClipCell &p : places)
        n += writer.Write(p.Offset[0], p.Offset[1], p.Offset[2], p.Code);
    return n;
}

bool BoxMove(CellBox *box, const int step[3]) {
    if (!HeadData)
        return false;
    CellBox moved = *box;
    for (int i = 0; i < 3; i++) {
        const long long lo = static_cast<long long>(box->Min[i]) + step[i];
        const long long hi = static_cast<long long>(box->Max[i]) + step[i];
        if (lo < INT32_MIN || hi > INT32_MAX)
            return false;
        moved.Min[i] = static_cast<int>(lo);
        moved.Max[i] = static_cast<int>(hi);
    }
    // Taken whole or not at all: a move that dropped the cells leaving the grid would break
    // the shape the user selected.
    const std::vector<Found> cells = CellsIn(*box);
    std::vector<Data> values;
    for (const Found &f : cells) {
        const Data *d = f.Cell;
        if (!Writable(d->X + step[0], d->Y + step[1], d->Z + step[2]))
            return false;
        values.push_back(*d);
    }
    *box = moved;
    if (cells.empty())
        return true;
    OneStep one;
    EraseAll(cells);
    BoxWriter writer(moved.Min, moved.Max);
    for (const Data &d : values)
        writer.Write(d.X + step[0], d.Y + step[1], d.Z + step[2], d.Code);
    return true;
}
