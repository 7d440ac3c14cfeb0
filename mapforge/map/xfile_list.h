// The X-file list as plain entries, for whoever changes it as a whole (the palette's slot
// assignment and its undo) rather than record by record. No cursor is moved.
#pragma once

#include <string>
#include <vector>

#include "map/map_list.h"

struct XFileEntry {
    int Number;
    std::string Name;  // as the map file holds it, bytes
    bool operator==(const XFileEntry &) const = default;
};

// The entries from the head to the tail: the order XFileData walks them, which is the
// reverse of the file's.
std::vector<XFileEntry> XFileListEntries();
// Makes the list hold exactly these entries, head to tail. A name longer than a record holds
// is cut to fit.
void XFileListSet(const std::vector<XFileEntry> &entries);
// The name the walk loads into mesh slot number (the last entry of that number it meets), or
// "" when no entry has it.
std::string XFileSlotName(int number);
