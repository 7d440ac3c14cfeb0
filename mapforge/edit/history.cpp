#include "edit/history.h"

#include "edit/map_changed.h"
#include "edit/map_touches.h"
#include "map/cell_ranks.h"
#include "map/map_cells.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The changes of a step above which undo and redo find their places through CellRanks.
constexpr int ManyChanges = 16;

void SetCell(Data *d, const int v[4], bool coords, bool code) {
    if (!d)
        return;
    if (coords) {
        d->X = v[0];
        d->Y = v[1];
        d->Z = v[2];
    }
    if (code)
        d->Code = v[3];
}

// The list operations of undo and redo, each told to whoever follows the list's records.
void InsertCell(CellRanks *ranks, int index, const int v[4]) {
    Data *d = ranks ? ranks->InsertAt(index, v[0], v[1], v[2], v[3])
                    : DataInsertAt(index, v[0], v[1], v[2], v[3]);
    if (d)
        MapTouchInserted(d);
}

void RemoveCell(CellRanks *ranks, int index) {
    Data *d = ranks ? ranks->At(index) : DataAt(index);
    if (!d)
        return;
    MapTouchRemoved(d, d->X, d->Y, d->Z);
    if (ranks)
        ranks->RemoveAt(index);
    else
        DataRemove(d);
}

void RecodeCell(CellRanks *ranks, int index, int code) {
    Data *d = ranks ? ranks->At(index) : DataAt(index);
    if (!d)
        return;
    d->Code = code;
    MapTouchRecoded(d);
}

// One change of one cell, which does and undoes itself. Before and After hold X, Y, Z and
// Code; a recode uses only the codes. A run of a rescale's moves is one Change of its own
// (Moves), its cells kept compactly in the step's byte stream (MoveRun).
struct Change {
    enum Kind : unsigned char { Insert, Remove, Recode, Moves } What;
    int Index;      // Moves: where the run's bytes begin in the step's stream
    int Before[4];  // Moves: [0] how many cells it moved
    int After[4];   // Moves: [0] where its bytes end, [1] the place of the last cell recorded

    // ranks: the places of a step of many changes, each found without a walk; null for a
    // few, each walking to its place.
    void Do(CellRanks *ranks) const {
        switch (What) {
        case Insert: InsertCell(ranks, Index, After); break;
        case Remove: RemoveCell(ranks, Index); break;
        case Recode: RecodeCell(ranks, Index, After[3]); break;
        case Moves: break;  // with the step's bytes: MoveRun
        }
    }

    void Undo(CellRanks *ranks) const {
        switch (What) {
        case Insert: RemoveCell(ranks, Index); break;
        case Remove: InsertCell(ranks, Index, Before); break;
        case Recode: RecodeCell(ranks, Index, Before[3]); break;
        case Moves: break;
        }
    }
};

// A rescale's moves as bytes: for each cell the step from the place of the one before it,
// then per axis the old coordinate and the move, each a variable-length number of 7 bits a
// byte (signed ones zigzagged, so that small values of either sign take one byte). A
// rescale of a million cells near the origin keeps some 7 bytes a cell instead of 40.
void PutNumber(std::vector<std::uint8_t> *out, std::uint64_t v) {
    while (v >= 0x80) {
        out->push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out->push_back(static_cast<std::uint8_t>(v));
}

std::uint64_t GetNumber(const std::uint8_t **p) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = *(*p)++;
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
}

std::uint64_t Zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

std::int64_t Unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// A run of a rescale's moves, in rising order of place: done or undone in one walk over the
// list, since they shift nothing.
void MoveRun(const std::vector<std::uint8_t> &bytes, const Change &run, bool undo) {
    MapTouchesLost();
    const std::uint8_t *p = bytes.data() + run.Index;
    Data *d = HeadData->Next;
    std::int64_t index = 0, at = 0;
    for (int k = 0; k < run.Before[0]; k++) {
        index += static_cast<std::int64_t>(GetNumber(&p));
        int v[4] = {0, 0, 0, 0};
        for (int a = 0; a < 3; a++) {
            const std::int64_t before = Unzigzag(GetNumber(&p));
            const std::int64_t move = Unzigzag(GetNumber(&p));
            v[a] = static_cast<int>(undo ? before : before + move);
        }
        for (; d != TailData && at < index; ++at)
            d = d->Next;
        if (d == TailData)
            return;
        SetCell(d, v, true, false);
    }
}

// The cell width a step set.
struct WidthChange {
    int Before, After;
    void Do() const { LineW = After; }
    void Undo() const { LineW = Before; }
};

// The map a load step does not have in the globals: the one before the load while the step
// is done, the loaded one while it is undone. Freed with the step.
struct OtherMap {
    Data *Head, *Tail;
    XData *XHead, *XTail;
    MapName Name;
    unsigned long long Saved;  // the saved state that goes with that map's name

    OtherMap(Data *head, Data *tail, XData *xhead, XData *xtail, const MapName &name,
             unsigned long long saved)
        : Head(head), Tail(tail), XHead(xhead), XTail(xtail), Name(name), Saved(saved) {}
    OtherMap(const OtherMap &) = delete;
    OtherMap &operator=(const OtherMap &) = delete;
    ~OtherMap() { ListFree(Head, XHead); }

    // What the lists held here take, by their records and the allocator's share of each.
    std::size_t Bytes() const {
        std::size_t n = 0;
        for (const Data *d = Head; d; d = d->Next)
            n += sizeof(Data) + 2 * sizeof(void *);
        for (const XData *x = XHead; x; x = x->Next)
            n += sizeof(XData) + 2 * sizeof(void *);
        return n;
    }

    // Puts this map in the globals and keeps the one that was there: a load's Do and Undo
    // alike.
    void Swap(unsigned long long *savedState) {
        std::swap(HeadData, Head);
        std::swap(TailData, Tail);
        std::swap(XHeadData, XHead);
        std::swap(XTailData, XTail);
        // The cursors pointed into the other lists; every walk places them again.
        NextData = HeadData;
        XNextData = XHeadData;
        MapName now = CurrentMapName;
        MapNameRestore(Name);
        Name = std::move(now);
        std::swap(*savedState, Saved);
        // Whoever keeps something made from the X-file list (the mesh slots) learns of it
        // from the change notification that follows.
        XFileListReplaced();
    }
};

// The X-file list a step replaced, whole: it holds a few names at most.
struct XFilesChange {
    std::vector<XFileEntry> Before, After;
    void Put(bool forward) const {
        XFileListSet(forward ? After : Before);
        XFileListReplaced();
    }
};

struct Step {
    unsigned long long Id = 0;
    std::vector<Change> Changes;
    std::vector<std::uint8_t> MoveBytes;  // the runs of moves (Change::Moves)
    bool Width = false;
    WidthChange Line{};
    std::unique_ptr<OtherMap> Load;
    std::unique_ptr<XFilesChange> XFiles;
    std::size_t Bytes = 0;  // as last counted (Count)

    bool Empty() const { return Changes.empty() && !Width && !Load && !XFiles; }
};

// The steps done (oldest first) and those undone (the next to redo last); from start-up to
// shutdown. The state of the map is named by the id of the last step done, or BaseId when
// none is; SavedState names the state its file holds.
std::deque<Step> Done;
std::vector<Step> Undone;
unsigned long long NextId = 1;
unsigned long long BaseId = 0;
unsigned long long SavedState = 0;
// The step being gathered between HistoryBegin and HistoryEnd.
Step Pending;
int Depth = 0;
// The bytes the steps done and undone hold together, and the most they may.
std::size_t Held = 0;
std::size_t Budget = HistoryBudget;

// Counts the step's bytes again (a load's other map changes with each undo and redo).
void Count(Step &s) {
    Held -= s.Bytes;
    s.Bytes = sizeof(Step) + s.Changes.capacity() * sizeof(Change) + s.MoveBytes.capacity() +
              (s.Load ? sizeof(OtherMap) + s.Load->Bytes() : 0);
    Held += s.Bytes;
}

void DropOldestDone() {
    BaseId = Done.front().Id;
    Held -= Done.front().Bytes;
    Done.pop_front();
}

// The oldest steps go beyond the limit of steps and beyond the budget, the newest one never:
// first the oldest done, then the redo furthest from the map as it is.
void Trim() {
    while (Done.size() > static_cast<std::size_t>(HistoryLimit))
        DropOldestDone();
    while (Held > Budget) {
        if (Done.size() > 1) {
            DropOldestDone();
        } else if (Undone.size() > (Done.empty() ? 1u : 0u)) {
            Held -= Undone.front().Bytes;
            Undone.erase(Undone.begin());
        } else {
            break;
        }
    }
}

unsigned long long CurrentState() {
    return Done.empty() ? BaseId : Done.back().Id;
}

void Push(Step step) {
    if (step.Empty())
        return;
    for (const Step &u : Undone)
        Held -= u.Bytes;
    Undone.clear();
    step.Changes.shrink_to_fit();
    step.MoveBytes.shrink_to_fit();
    step.Id = NextId++;
    step.Bytes = 0;
    Count(step);
    Done.push_back(std::move(step));
    Trim();
}

void Record(const Change &c) {
    HistoryBegin();
    Pending.Changes.push_back(c);
    HistoryEnd();
}

// Undoes (forward false) or redoes a step: the changes in the reverse order of their making
// or in their order, a load last done or first undone.
void Run(Step &s, bool forward) {
    // Another list or another X-file list: no touch tells what that changed.
    if (s.Load || s.XFiles)
        MapTouchesLost();
    if (!forward && s.Load)
        s.Load->Swap(&SavedState);
    const int n = static_cast<int>(s.Changes.size());
    // A few changes walk the list to their places; beyond that one walk that cuts the list
    // into runs costs less than one walk each (a box's fill on a large map).
    std::unique_ptr<CellRanks> ranks;
    if (n > ManyChanges)
        ranks = std::make_unique<CellRanks>();
    for (int k = 0; k < n; k++) {
        const Change &c = s.Changes[static_cast<std::size_t>(forward ? k : n - 1 - k)];
        if (c.What == Change::Moves)
            MoveRun(s.MoveBytes, c, !forward);
        else
            forward ? c.Do(ranks.get()) : c.Undo(ranks.get());
    }
    if (s.Width)
        forward ? s.Line.Do() : s.Line.Undo();
    if (s.XFiles)
        s.XFiles->Put(forward);
    if (forward && s.Load)
        s.Load->Swap(&SavedState);
}

} // namespace

void HistoryBegin() {
    if (Depth++ == 0)
        Pending = Step{};
    // A change announced inside the step (an Apply's cell, its LINE) is announced once the
    // step is in the history: the title would otherwise see the map as saved.
    MapChangesHold();
}

void HistoryEnd() {
    if (Depth <= 0)
        return;
    if (--Depth == 0)
        Push(std::move(Pending));
    MapChangesRelease();
}

void HistoryInsert(int index, const Data &cell) {
    Record({Change::Insert, index, {}, {cell.X, cell.Y, cell.Z, cell.Code}});
}

void HistoryRemove(int index, const Data &cell) {
    Record({Change::Remove, index, {cell.X, cell.Y, cell.Z, cell.Code}, {}});
}

void HistoryRecode(int index, int before, int after) {
    Record({Change::Recode, index, {0, 0, 0, before}, {0, 0, 0, after}});
}

void HistoryMove(int index, const int before[3], const int after[3]) {
    HistoryBegin();
    if (Pending.Changes.empty() || Pending.Changes.back().What != Change::Moves)
        Pending.Changes.push_back(
            {Change::Moves, static_cast<int>(Pending.MoveBytes.size()), {}, {}});
    Change &run = Pending.Changes.back();
    PutNumber(&Pending.MoveBytes, static_cast<std::uint64_t>(index - run.After[1]));
    for (int a = 0; a < 3; a++) {
        PutNumber(&Pending.MoveBytes, Zigzag(before[a]));
        const std::int64_t move =
            static_cast<std::int64_t>(after[a]) - static_cast<std::int64_t>(before[a]);
        PutNumber(&Pending.MoveBytes, Zigzag(move));
    }
    run.Before[0]++;
    run.After[0] = static_cast<int>(Pending.MoveBytes.size());
    run.After[1] = index;
    HistoryEnd();
}

void HistoryWidth(int before, int after) {
    HistoryBegin();
    if (!Pending.Width)
        Pending.Line.Before = before;
    Pending.Width = true;
    Pending.Line.After = after;
    HistoryEnd();
}

void HistoryLoad(Data *head, Data *tail, XData *xhead, XData *xtail, const MapName &before) {
    HistoryBegin();
    Pending.Load = std::make_unique<OtherMap>(head, tail, xhead, xtail, before, SavedState);
    HistoryEnd();
}

void HistoryXFiles(std::vector<XFileEntry> before, std::vector<XFileEntry> after) {
    HistoryBegin();
    // Within one step the list before its first change is the one to go back to.
    if (!Pending.XFiles)
        Pending.XFiles = std::make_unique<XFilesChange>(XFilesChange{std::move(before), {}});
    Pending.XFiles->After = std::move(after);
    HistoryEnd();
}

bool Undo() {
    if (Done.empty())
        return false;
    Step s = std::move(Done.back());
    Done.pop_back();
    Run(s, false);
    if (s.Load)
        Count(s);
    Undone.push_back(std::move(s));
    Trim();
    MapChanged();
    return true;
}

bool Redo() {
    if (Undone.empty())
        return false;
    Step s = std::move(Undone.back());
    Undone.pop_back();
    Run(s, true);
    if (s.Load)
        Count(s);
    Done.push_back(std::move(s));
    Trim();
    MapChanged();
    return true;
}

int UndoCount() { return static_cast<int>(Done.size()); }
int RedoCount() { return static_cast<int>(Undone.size()); }

std::size_t HistoryBytes() { return Held; }

void HistorySetBudget(std::size_t bytes) {
    Budget = bytes;
    Trim();
}

void HistoryMarkSaved() { SavedState = CurrentState(); }

bool HistoryUnsaved() { return CurrentState() != SavedState; }

void HistoryClear() {
    Done.clear();
    Undone.clear();
    Held = 0;
    Pending = Step{};
    Depth = 0;
    BaseId = NextId++;
    SavedState = BaseId;
}
