#include "edit/new_map.h"

#include "edit/history.h"
#include "edit/map_changed.h"
#include "edit/map_name.h"
#include "edit/unsaved.h"
#include "map/xfile_list.h"

void NewMap() {
    // The slots as the old map gives them, one entry each, head first: the file then lists
    // them 1, 2, 3.
    std::vector<XFileEntry> slots;
    for (int n = 3; n >= 1; n--) {
        std::string name = XFileSlotName(n);
        if (!name.empty())
            slots.push_back({n, std::move(name)});
    }
    // The old lists are set aside whole, as a load does: undo brings them back.
    Data *head = HeadData, *tail = TailData;
    XData *xhead = XHeadData, *xtail = XTailData;
    const MapName before = CurrentMapName;
    ListInit();
    ListUpInit();
    NextData = HeadData;
    XFileListSet(slots);
    HistoryLoad(head, tail, xhead, xtail, before);
    MapNameReset();
    HistoryMarkSaved();
    XFileListReplaced();
    MapChanged();
}

bool NewMapChosen(HWND owner) {
    if (!MayDiscardChanges(owner))
        return false;
    NewMap();
    return true;
}
