#include "edit/map_touches.h"

namespace {

// Beyond this many touches one walk of the list costs less than following them; the
// gathering stops there (and costs no memory while nobody takes them).
constexpr std::size_t MostTouches = 1 << 16;

std::vector<CellTouch> Touches;
std::size_t SinceAnnouncement;
bool Lost;
bool Announced;

void Put(CellTouch t) {
    SinceAnnouncement++;
    if (Lost)
        return;
    if (Touches.size() >= MostTouches) {
        MapTouchesLost();
        return;
    }
    Touches.push_back(t);
}

void PlaceOf(const Data *d, int out[3]) {
    out[0] = d->X;
    out[1] = d->Y;
    out[2] = d->Z;
}

CellTouch Of(CellTouch::Kind what, const Data *d) {
    CellTouch t{what, d, {d->X, d->Y, d->Z}, nullptr, nullptr, {}, {}};
    return t;
}

} // namespace

void MapTouchInserted(const Data *d) {
    CellTouch t = Of(CellTouch::Inserted, d);
    // The sentinels are the ones without a record on their far side.
    if (d->Prev->Prev) {
        t.Prev = d->Prev;
        PlaceOf(d->Prev, t.PrevPlace);
    }
    if (d->Next->Next) {
        t.Next = d->Next;
        PlaceOf(d->Next, t.NextPlace);
    }
    Put(t);
}

void MapTouchRemoved(const Data *name, int x, int y, int z) {
    Put(CellTouch{CellTouch::Removed, name, {x, y, z}, nullptr, nullptr, {}, {}});
}

void MapTouchRecoded(const Data *d) { Put(Of(CellTouch::Recoded, d)); }

void MapTouchesLost() {
    Lost = true;
    std::vector<CellTouch>().swap(Touches);
}

void MapTouchesAnnounced() {
    if (SinceAnnouncement == 0)
        MapTouchesLost();
    SinceAnnouncement = 0;
    Announced = true;
}

bool MapTouchesTake(std::vector<CellTouch> *out) {
    const bool whole = Announced && !Lost;
    out->clear();
    if (whole)
        out->swap(Touches);
    Touches.clear();
    Lost = false;
    Announced = false;
    SinceAnnouncement = 0;
    return whole;
}
