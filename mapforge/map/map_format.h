// The map text file on bytes: reading it into lists and writing lists out, with no file, box
// or dialog involved. The file's layout:
//
//   XFileName                      fixed word that marks a map file
//   <Number> <Name>  ...           X-file entries, 0 or more, tail of the list first
//   ChipData                       fixed word that starts the cells
//   <X> <Y> <Z> <Code>  ...        cells ("%03d"), 0 or more, tail of the list first
//   -999-999-999-01                terminator, read as a cell whose X is -999
//
// White-space separated tokens, written with one space after each token but the last and no
// line break. The reader links every record in right after its head sentinel, so writing
// from the tail back to the head gives back the lists in the order they were in. Numbers are
// read by the C library's atoi rule (sign and leading digits, the rest ignored); the
// terminator thus reads as -999, which ends the cells. The cell width is not part of the file.
#pragma once

#include <string>
#include <vector>

#include "map/map_list.h"

// The two lists of one map, each between its sentinels.
struct MapLists {
    Data *Head;
    Data *Tail;
    XData *XHead;
    XData *XTail;
};

// The editor's map: the lists the globals hold.
MapLists CurrentLists();

enum class MapReadError {
    None,
    NotMap,  // the first token is not "XFileName": nothing was read
};

struct MapReadResult {
    MapReadError Error = MapReadError::None;
    // The X-file entries' names in the order the bytes hold them, as bytes.
    std::vector<std::string> Names;
};

// Links what the bytes hold into lists, each record right after its head sentinel. Bytes that
// end between an entry's number and its name, or inside a cell, keep what came before: the
// half-read record is dropped rather than filled with stale values. A record for which there
// is no memory is left out.
MapReadResult MapRead(const std::string &bytes, const MapLists &lists);

// The lists as the map file holds them.
std::string MapWrite(const MapLists &lists);
