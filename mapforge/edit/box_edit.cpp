#include "edit/box_edit.h"

#include "edit/history.h"
#include "edit/map_changed.h"
#include "edit/map_edit.h"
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
// walk the whole list to find what is there: the first record from the head for each place,
// as DataFind would find it. Made at the operation's start, kept up by Write.
class CellIndex {
  public:
    CellIndex() {
        for (Data *d = HeadData->Next; d != TailData; d = d->Next)
            cells_.emplace(Key(d->X, d->Y, d->Z), d);
    }
    Data *Find(int x, int y, int z) const {
        const auto it = cells_.find(Key(x, y, z));
        return it == cells_.end() ? nullptr : it->second;
    }
    void Add(Data *d) { cells_.emplace(Key(d->X, d->Y, d->Z), d); }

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
    static Place Key(int x, int y, int z) { return {x, y, z}; }
    std::unordered_map<Place, Data *, Hash> cells_;
};

// Writes a cell with this code, over a cell already there. The search can miss a cell that
// a map file brought out of its order, so the one there is looked for by its place first; a
// new one goes where the search puts it, as the dialog's Apply would.
bool Write(CellIndex &index, int x, int y, int z, int code) {
    if (!Writable(x, y, z))
        return false;
    if (Data *d = index.Find(x, y, z)) {
        if (d->Code != code) {
            HistoryRecode(DataIndex(d), d->Code, code);
            d->Code = code;
            MapChanged();
        }
        return true;
    }
    if (!EditSort(x, y, z, CellCP(code), CellNO(code)))
        return false;
    // The search's cursor stays where the new record went in, right before it.
    index.Add(NextData->Next);
    return true;
}

std::vector<Data *> CellsIn(const CellBox &box) {
    std::vector<Data *> cells;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next)
        if (InBox(box, d->X, d->Y, d->Z))
            cells.push_back(d);
    return cells;
}

int EraseIn(const CellBox &box) {
    const std::vector<Data *> cells = CellsIn(box);
    for (Data *d : cells)
        EditErase(d);
    return static_cast<int>(cells.size());
}
} // namespace

int BoxFill(const CellBox &box, int cp, int no) {
    if (!HeadData || BoxVolume(box) > BoxLimit)
        return 0;
    const int code = CellCode(cp, no);
    OneStep step;
    CellIndex index;
    int n = 0;
    for (int y = box.Min[1]; y <= box.Max[1]; y++)
        for (int z = box.Min[2]; z <= box.Max[2]; z++)
            for (int x = box.Min[0]; x <= box.Max[0]; x++)
                n += Write(index, x, y, z, code);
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
    for (Data *d : CellsIn(box))
        Clipboard.push_back({{d->X - box.Min[0], d->Y - box.Min[1], d->Z - box.Min[2]}, d->Code});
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
    OneStep step;
    CellIndex index;
    int n = 0;
    for (const ClipCell &c : Clipboard) {
        const long long p[3] = {static_cast<long long>(at[0]) + c.Offset[0],
                                static_cast<long long>(at[1]) + c.Offset[1],
                                static_cast<long long>(at[2]) + c.Offset[2]};
        if (p[0] > INT32_MAX || p[1] > INT32_MAX || p[2] > INT32_MAX)
            continue;
        n += Write(index, static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]),
                   c.Code);
    }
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
    const std::vector<Data *> cells = CellsIn(*box);
    std::vector<Data> values;
    for (Data *d : cells) {
        if (!Writable(d->X + step[0], d->Y + step[1], d->Z + step[2]))
            return false;
        values.push_back(*d);
    }
    *box = moved;
    if (cells.empty())
        return true;
    OneStep one;
    for (Data *d : cells)
        EditErase(d);
    CellIndex index;
    for (const Data &d : values)
        Write(index, d.X + step[0], d.Y + step[1], d.Z + step[2], d.Code);
    return true;
}
