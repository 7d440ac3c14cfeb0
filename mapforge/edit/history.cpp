#include "edit/history.h"

#include "edit/map_changed.h"
#include "map/map_cells.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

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

// One change of one cell, which does and undoes itself. Before and After hold X, Y, Z and
// Code; a recode uses only the codes, a move only the coordinates. Moves are done and undone
// a run at a time (MoveRun), in one walk over the list.
struct Change {
    enum Kind : unsigned char { Insert, Remove, Recode, Move } What;
    int Index;
    int Before[4];
    int After[4];

    void Do() const {
        switch (What) {
        case Insert: DataInsertAt(Index, After[0], After[1], After[2], After[3]); break;
        case Remove: DataRemove(DataAt(Index)); break;
        case Recode: SetCell(DataAt(Index), After, false, true); break;
        case Move: break;  // a run at a time: MoveRun
        }
    }

    void Undo() const {
        switch (What) {
        case Insert: DataRemove(DataAt(Index)); break;
        case Remove: DataInsertAt(Index, Before[0], Before[1], Before[2], Before[3]); break;
        case Recode: SetCell(DataAt(Index), Before, false, true); break;
        case Move: break;
        }
    }
};

// A run of a rescale's moves, in rising order of place: done or undone in one walk over the
// list, since they shift nothing.
void MoveRun(const Change *first, const Change *last, bool undo) {
    Data *d = HeadData->Next;
    int at = 0;
    for (const Change *c = first; c != last; ++c) {
        for (; d != TailData && at < c->Index; ++at)
            d = d->Next;
        if (d == TailData)
            return;
        SetCell(d, undo ? c->Before : c->After, true, false);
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
    bool Width = false;
    WidthChange Line{};
    std::unique_ptr<OtherMap> Load;
    std::unique_ptr<XFilesChange> XFiles;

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

unsigned long long CurrentState() {
    return Done.empty() ? BaseId : Done.back().Id;
}

void Push(Step step) {
    if (step.Empty())
        return;
    Undone.clear();
    step.Changes.shrink_to_fit();
    step.Id = NextId++;
    Done.push_back(std::move(step));
    if (Done.size() > static_cast<std::size_t>(HistoryLimit)) {
        BaseId = Done.front().Id;
        Done.pop_front();
    }
}

void Record(const Change &c) {
    HistoryBegin();
    Pending.Changes.push_back(c);
    HistoryEnd();
}

// Undoes (forward false) or redoes a step: the changes in the reverse order of their making
// or in their order, a load last done or first undone.
void Run(Step &s, bool forward) {
    if (!forward && s.Load)
        s.Load->Swap(&SavedState);
    const int n = static_cast<int>(s.Changes.size());
    for (int k = 0; k < n; k++) {
        const int i = forward ? k : n - 1 - k;
        const Change &c = s.Changes[static_cast<std::size_t>(i)];
        if (c.What != Change::Move) {
            forward ? c.Do() : c.Undo();
            continue;
        }
        // A run of moves is one walk, whichever way the step goes: they shift nothing.
        int j = i;
        if (forward) {
            while (j + 1 < n && s.Changes[static_cast<std::size_t>(j + 1)].What == Change::Move)
                j++;
            MoveRun(&s.Changes[static_cast<std::size_t>(i)],
                    &s.Changes[static_cast<std::size_t>(j)] + 1, false);
            k += j - i;
        } else {
            while (j - 1 >= 0 && s.Changes[static_cast<std::size_t>(j - 1)].What == Change::Move)
                j--;
            MoveRun(&s.Changes[static_cast<std::size_t>(j)],
                    &s.Changes[static_cast<std::size_t>(i)] + 1, true);
            k += i - j;
        }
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
    Record({Change::Move, index, {before[0], before[1], before[2], 0},
            {after[0], after[1], after[2], 0}});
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
    Undone.push_back(std::move(s));
    MapChanged();
    return true;
}

bool Redo() {
    if (Undone.empty())
        return false;
    Step s = std::move(Undone.back());
    Undone.pop_back();
    Run(s, true);
    Done.push_back(std::move(s));
    MapChanged();
    return true;
}

int UndoCount() { return static_cast<int>(Done.size()); }
int RedoCount() { return static_cast<int>(Undone.size()); }

void HistoryMarkSaved() { SavedState = CurrentState(); }

bool HistoryUnsaved() { return CurrentState() != SavedState; }

void HistoryClear() {
    Done.clear();
    Undone.clear();
    Pending = Step{};
    Depth = 0;
    BaseId = NextId++;
    SavedState = BaseId;
}
