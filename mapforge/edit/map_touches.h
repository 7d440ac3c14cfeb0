// Which records of the cell list a change touched, told beside its announcement (MapChanged),
// so that whoever keeps something made from the list (the regions of the drawing and the
// pick) can follow a small change without walking the whole list. The edits and the history
// tell each record they link in, unlink or recode, as they do it; an announcement that comes
// without any (a load, a rescale, a slot's mesh, a caller that changes the list itself)
// means that only a walk of the list tells what changed.
#pragma once

#include "map/map_list.h"

#include <vector>

struct CellTouch {
    enum Kind : unsigned char { Inserted, Removed, Recoded } What;
    const Data *Cell;  // names the record; it may be freed by a later touch
    int Place[3];
    // Inserted: the records on either side of it then (null for the head and the tail), by
    // name and place.
    const Data *Prev, *Next;
    int PrevPlace[3], NextPlace[3];
};

// Right after linking a record in or recoding one; a record unlinked, by its name and the
// place it had (it is not read).
void MapTouchInserted(const Data *d);
void MapTouchRemoved(const Data *name, int x, int y, int z);
void MapTouchRecoded(const Data *d);
// The list changed in a way no touch describes; the next take says so.
void MapTouchesLost();
// Called by MapChanged for each announcement.
void MapTouchesAnnounced();
// The touches since the last take, in the order made; true when at least one change was
// announced since and every one came with its touches. Starts the next gathering.
bool MapTouchesTake(std::vector<CellTouch> *out);
