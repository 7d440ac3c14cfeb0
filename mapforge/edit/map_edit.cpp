#include "edit/map_edit.h"

#include "edit/history.h"
#include "edit/list_commands.h"
#include "edit/map_changed.h"
#include "edit/map_touches.h"
#include "map/map_cells.h"

#include <array>
#include <vector>

int BrushNO = 1;
int BrushCP = 0;

bool EditSort(int x, int y, int z, int flag, int no) {
    DataSerch(x, y, z);
    // DataSort works right after the cursor: a new record there, or the code of the one there.
    Data *at = NextData, *next = at->Next;
    const int code = next->Code;
    DataSort(x, y, z, flag, no);
    if (at->Next != next) {
        HistoryInsert(DataIndex(at->Next), *at->Next);
        MapTouchInserted(at->Next);
    } else if (next != TailData && next->Code != code) {
        HistoryRecode(DataIndex(next), code, next->Code);
        MapTouchRecoded(next);
    } else {
        return false;
    }
    MapChanged();
    return true;
}

void EditDelete(int x, int y, int z) {
    DataSerch(x, y, z);
    Data *at = NextData, *next = at->Next;
    const Data removed = *next;
    DataDelete(x, y, z);
    if (at->Next == next)
        return;
    HistoryRemove(DataIndex(at) + 1, removed);
    MapTouchRemoved(next, removed.X, removed.Y, removed.Z);
    MapChanged();
}

void EditLine(int li) {
    // The rescale cannot be undone by arithmetic (it rounds), so the coordinates before it
    // are kept, and only those of the cells it moved go into the step.
    std::vector<std::array<int, 3>> before;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next)
        before.push_back({d->X, d->Y, d->Z});
    const int old = LineW;
    DataLine(li);
    HistoryBegin();
    int index = 0;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next, index++) {
        const std::array<int, 3> &b = before[static_cast<std::size_t>(index)];
        const int after[3] = {d->X, d->Y, d->Z};
        if (b[0] != after[0] || b[1] != after[1] || b[2] != after[2])
            HistoryMove(index, b.data(), after);
    }
    if (LineW != old)
        HistoryWidth(old, LineW);
    HistoryEnd();
    MapChanged();
}

bool EditPlace(int x, int y, int z) {
    // The mouse places where the dialog's Apply takes a cell without its range box: inside the
    // grid, which also keeps it off the file's terminator.
    // One walk finds both whether the place is held and where the search puts the cell.
    int index;
    if (!InGrid(x, y, z) || !FindFreePlace(x, y, z, &index))
        return false;
    Data *at = NextData, *next = at->Next;
    DataSort(x, y, z, BrushCP, BrushNO);
    if (at->Next == next)
        return false;
    HistoryInsert(index, *at->Next);
    MapTouchInserted(at->Next);
    MapChanged();
    return true;
}

void EditErase(Data *cell) {
    const Data removed = *cell;
    const int index = DataIndex(cell);
    DataRemove(cell);
    HistoryRemove(index, removed);
    MapTouchRemoved(cell, removed.X, removed.Y, removed.Z);
    MapChanged();
}
