#include "edit/slot_assign.h"

#include "edit/history.h"
#include "edit/map_changed.h"
#include "map/xfile_list.h"

bool EditAssignSlot(int slot, const std::string &name) {
    if (slot < 1 || slot > 3 || name.empty() || name.size() >= sizeof XData::Name)
        return false;
    if (XFileSlotName(slot) == name)
        return false;
    const std::vector<XFileEntry> before = XFileListEntries();
    std::vector<XFileEntry> after = before;
    bool named = false;
    for (XFileEntry &e : after)
        if (e.Number == slot) {
            e.Name = name;
            named = true;
        }
    // A new entry goes to the head, which the file holds last: slots given one after the
    // other are written in that order.
    if (!named)
        after.insert(after.begin(), {slot, name});
    XFileListSet(after);
    HistoryXFiles(before, after);
    XFileListReplaced();
    MapChanged();
    return true;
}
