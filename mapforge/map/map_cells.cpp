#include "map/map_cells.h"

#include <new>

Data *DataAt(int index) {
    if (index < 0) return nullptr;
    Data *d = HeadData->Next;
    for (; d != TailData && index > 0; --index)
        d = d->Next;
    return d == TailData ? nullptr : d;
}

int DataIndex(const Data *d) {
    int index = -1;
    for (const Data *p = HeadData; p != nullptr && p != d; p = p->Next)
        ++index;
    return index;
}

Data *DataInsertAt(int index, int x, int y, int z, int code) {
    Data *before = index == 0 ? HeadData : DataAt(index - 1);
    if (index < 0 || before == nullptr) return nullptr;
    Data *d = new (std::nothrow) Data{before, before->Next, x, y, z, code};
    if (d == nullptr) return nullptr;
    before->Next->Prev = d;
    before->Next = d;
    return d;
}

void DataRemove(Data *d) {
    if (d == nullptr || d->Prev == nullptr || d->Next == nullptr) return;
    d->Prev->Next = d->Next;
    d->Next->Prev = d->Prev;
    // The cursor must not be left on freed memory; the walks place it again before use.
    if (NextData == d) NextData = d->Prev;
    delete d;
}

Data *DataFind(int x, int y, int z) {
    for (Data *d = HeadData->Next; d != TailData; d = d->Next)
        if (d->X == x && d->Y == y && d->Z == z) return d;
    return nullptr;
}

void ListFree(Data *head, XData *xhead) {
    while (head) {
        Data *next = head->Next;
        delete head;
        head = next;
    }
    while (xhead) {
        XData *next = xhead->Next;
        delete xhead;
        xhead = next;
    }
}

bool FindFreePlace(int x, int y, int z, int *index) {
    // FindPlace's three phases, run alongside the search for the same coordinates: each phase
    // passes a record while the coordinate it compares lies below the record's, and hands the
    // record it stops at to the next phase when that coordinate matches.
    Data *cursor = HeadData;
    int at = 0;
    int phase = 0;
    bool placed = false;
    int i = 0;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next, i++) {
        if (d->X == x && d->Y == y && d->Z == z)
            return false;
        while (!placed) {
            const int mine = phase == 0 ? x : phase == 1 ? y : z;
            const int its = phase == 0 ? d->X : phase == 1 ? d->Y : d->Z;
            if (mine < its) {
                cursor = d;
                at = i + 1;
                break;
            }
            if (its != mine || phase == 2)
                placed = true;
            else
                phase++;
        }
    }
    NextData = cursor;
    *index = at;
    return true;
}
