#include "map/xfile_list.h"

#include <algorithm>
#include <cstring>
#include <new>

std::vector<XFileEntry> XFileListEntries() {
    std::vector<XFileEntry> out;
    if (!XHeadData)
        return out;
    for (const XData *x = XHeadData->Next; x != XTailData; x = x->Next) {
        const char *end = static_cast<const char *>(std::memchr(x->Name, '\0', sizeof x->Name));
        out.push_back({x->Number, std::string(x->Name, end ? end : x->Name + sizeof x->Name)});
    }
    return out;
}

void XFileListSet(const std::vector<XFileEntry> &entries) {
    if (!XHeadData)
        return;
    for (XData *x = XHeadData->Next; x != XTailData;) {
        XData *next = x->Next;
        delete x;
        x = next;
    }
    XHeadData->Next = XTailData;
    XTailData->Prev = XHeadData;
    // Linked in before the tail one by one: the list ends up in the entries' order.
    for (const XFileEntry &e : entries) {
        auto *x = new (std::nothrow) XData{XTailData->Prev, XTailData, e.Number, {}};
        if (!x)
            continue;
        std::memcpy(x->Name, e.Name.c_str(), std::min(e.Name.size(), sizeof x->Name - 1));
        XTailData->Prev->Next = x;
        XTailData->Prev = x;
    }
    // The cursor may have pointed at a freed record; every walk places it again.
    XNextData = XHeadData;
}

std::string XFileSlotName(int number) {
    std::string name;
    for (const XFileEntry &e : XFileListEntries())
        if (e.Number == number)
            name = e.Name;
    return name;
}
