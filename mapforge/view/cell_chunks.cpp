#include "view/cell_chunks.h"

#include "edit/map_changed.h"
#include "edit/map_touches.h"
#include "view/view_state.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace {

struct KeyHash {
    std::size_t operator()(std::uint64_t k) const { return static_cast<std::size_t>(k); }
};

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// The region keys of a cell; the grid reaches from -998 up to the int range's end, so a key
// fits in 29 bits and three of them in one hash input.
int KeyOf(int c) { return c >> 3; }  // ChunkSide 8, rounding down for negatives too
static_assert(ChunkSide == 8, "KeyOf divides by ChunkSide");

std::uint64_t Packed(int kx, int ky, int kz) {
    const auto u = [](int k) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(k)); };
    return Mix(u(kx) * 0x9E3779B97F4A7C15ULL ^ Mix(u(ky) << 21 ^ u(kz)));
}

// The regions by key; a region's record stays where it is until it goes empty. Several keys
// may hash alike: the map holds a list per hash.
std::unordered_multimap<std::uint64_t, CellChunk *, KeyHash> ByKey;
std::vector<CellChunk *> Chunks;
std::vector<CellChunk *> Gone;
std::vector<OrderedCell> Ordered;
std::uint64_t OrderStart = UINT64_MAX;
std::vector<CellTouch> Touches;

// The labels the walk gives: the room between two neighbours takes this many halvings.
constexpr int LabelRoom = 24;

// What the index was made from.
bool Stale = true;
bool Listening;
std::uint64_t Walk;
std::uint64_t Revision;
const Data *HeadMade;
int LineMade;
unsigned SlotsMade;

bool SlotBlends(int s) {
    const XFILE &x = Obj[s];
    if (!x.lpMesh)
        return false;
    for (unsigned m = 0; m < x.NumMaterials; m++)
        if (x.Materials[m].Diffuse.a < 1.0f || TextureTranslucent(x.lpTextures[m]))
            return true;
    return false;
}

// CellSlot and CellMark with the slots' meshes and their blending looked up once per walk.
struct SlotLookup {
    bool Blends[4], Loaded[4];

    static SlotLookup Now() {
        SlotLookup l{};
        for (int s = 0; s < 4; s++) {
            l.Blends[s] = SlotBlends(s);
            l.Loaded[s] = Obj[s].lpMesh != nullptr;
        }
        return l;
    }
    int Slot(const Data *d) const {
        const int no = CellNO(d->Code);
        return no >= 1 && no <= 3 && Loaded[no] ? no : 0;
    }
    bool Mark(const Data *d) const {
        return CellNO(d->Code) != 0 && CellCP(d->Code) != 0 && Loaded[0];
    }
    bool Blending(int slot, bool mark) const {
        return (slot && Blends[slot]) || (mark && Blends[0]);
    }
};

CellChunk *Find(int kx, int ky, int kz, std::uint64_t packed) {
    auto range = ByKey.equal_range(packed);
    for (auto it = range.first; it != range.second; ++it) {
        CellChunk *c = it->second;
        if (c->Key[0] == kx && c->Key[1] == ky && c->Key[2] == kz)
            return c;
    }
    return nullptr;
}

float World(int c) { return static_cast<float>(static_cast<std::int64_t>(c) * LineW); }

// What a region's hash starts from, and one cell's step in it: its place within the region
// (its low three bits on each axis), its slot and its mark, 12 bits in all.
std::uint64_t ContentSeed() {
    return Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(LineW)) ^
               static_cast<std::uint64_t>(MeshSlotsRevision) << 32);
}

std::uint64_t ContentStep(std::uint64_t content, const Data *d, int slot, bool mark) {
    const std::uint64_t v = static_cast<std::uint64_t>(d->X & 7) |
                            static_cast<std::uint64_t>(d->Y & 7) << 3 |
                            static_cast<std::uint64_t>(d->Z & 7) << 6 |
                            static_cast<std::uint64_t>(slot) << 9 |
                            static_cast<std::uint64_t>(mark) << 11;
    return (content + v + 1) * 0x9E3779B97F4A7C15ULL;
}

void Forget(CellChunk *c) {
    auto range = ByKey.equal_range(Packed(c->Key[0], c->Key[1], c->Key[2]));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == c) {
            ByKey.erase(it);
            break;
        }
    Gone.push_back(c);
}

CellChunk *RegionOf(const int place[3]) {
    return CellChunkAt(KeyOf(place[0]), KeyOf(place[1]), KeyOf(place[2]));
}

// The entry of a record in its region, or the end of the region's cells.
std::vector<ChunkCell>::iterator EntryOf(CellChunk *c, const Data *d) {
    return std::find_if(c->Cells.begin(), c->Cells.end(),
                        [d](const ChunkCell &e) { return e.Cell == d; });
}

bool LabelOf(const Data *d, const int place[3], std::uint64_t *label) {
    CellChunk *c = RegionOf(place);
    if (!c)
        return false;
    const auto it = EntryOf(c, d);
    if (it == c->Cells.end())
        return false;
    *label = it->Order;
    return true;
}

// Follows the touches of a change in the regions they lie in, in the order they were made,
// so that each names a record that is in the index at that moment. False when only a walk
// can tell (a record it does not know, no room for a label, a touch at or after the first
// cell drawn on its own, a cell before it that now blends): the walk that follows makes
// every region again. The cells drawn on their own are left as the walk found them.
bool Follow(const std::vector<CellTouch> &touches) {
    std::vector<CellChunk *> touched;
    const auto touch = [&touched](CellChunk *c) {
        if (std::find(touched.begin(), touched.end(), c) == touched.end())
            touched.push_back(c);
    };
    for (const CellTouch &t : touches) {
        switch (t.What) {
        case CellTouch::Removed: {
            CellChunk *c = RegionOf(t.Place);
            if (!c)
                return false;
            const auto it = EntryOf(c, t.Cell);
            if (it == c->Cells.end() || it->Order >= OrderStart)
                return false;
            c->Cells.erase(it);
            touch(c);
            break;
        }
        case CellTouch::Inserted: {
            std::uint64_t lo = 0, hi = UINT64_MAX;
            if ((t.Prev && !LabelOf(t.Prev, t.PrevPlace, &lo)) ||
                (t.Next && !LabelOf(t.Next, t.NextPlace, &hi)) || hi - lo < 2)
                return false;
            const std::uint64_t label = lo + (hi - lo) / 2;
            if (label >= OrderStart)
                return false;
            CellChunk *c = RegionOf(t.Place);
            if (!c) {
                c = new CellChunk{};
                for (int a = 0; a < 3; a++)
                    c->Key[a] = KeyOf(t.Place[a]);
                c->Seen = Walk;
                ByKey.emplace(Packed(c->Key[0], c->Key[1], c->Key[2]), c);
                Chunks.push_back(c);
            }
            const auto at = std::upper_bound(
                c->Cells.begin(), c->Cells.end(), label,
                [](std::uint64_t l, const ChunkCell &e) { return l < e.Order; });
            c->Cells.insert(at, {const_cast<Data *>(t.Cell), label});
            touch(c);
            break;
        }
        case CellTouch::Recoded: {
            CellChunk *c = RegionOf(t.Place);
            if (!c)
                return false;
            const auto it = EntryOf(c, t.Cell);
            if (it == c->Cells.end() || it->Order >= OrderStart)
                return false;
            touch(c);
            break;
        }
        }
    }
    // Every record the index holds now is in the list: the regions touched are hashed again.
    const SlotLookup slots = SlotLookup::Now();
    const std::uint64_t seed = ContentSeed();
    for (CellChunk *c : touched) {
        if (c->Cells.empty()) {
            Chunks.erase(std::find(Chunks.begin(), Chunks.end(), c));
            Forget(c);
            continue;
        }
        c->Content = seed;
        for (int a = 0; a < 3; a++) {
            c->Min[a] = INT_MAX;
            c->Max[a] = INT_MIN;
        }
        for (const ChunkCell &e : c->Cells) {
            const Data *d = e.Cell;
            const int g[3] = {d->X, d->Y, d->Z};
            for (int a = 0; a < 3; a++) {
                c->Min[a] = std::min(c->Min[a], g[a]);
                c->Max[a] = std::max(c->Max[a], g[a]);
            }
            // From the first cell drawn on its own on, cells count in the box but not in
            // what the batches are made of, as in the walk.
            if (e.Order >= OrderStart)
                continue;
            const int slot = slots.Slot(d);
            const bool mark = slots.Mark(d);
            if (slots.Blending(slot, mark))
                return false;
            if (slot || mark)
                c->Content = ContentStep(c->Content, d, slot, mark);
        }
    }
    return true;
}

} // namespace

int CellSlot(const Data *d) {
    const int no = CellNO(d->Code);
    return no >= 1 && no <= 3 && Obj[no].lpMesh ? no : 0;
}

// A cell with NO 0 shows nothing at all, not even its mark: the walk passes over it.
bool CellMark(const Data *d) {
    return CellNO(d->Code) != 0 && CellCP(d->Code) != 0 && Obj[0].lpMesh;
}

void CellChunksStale() { Stale = true; }

void CellChunksSync() {
    if (!Listening) {
        // Whoever draws or picks without the start-up's listeners still hears of changes.
        OnMapChanged(CellChunksStale);
        Listening = true;
    }
    const bool same = HeadMade == HeadData && LineMade == LineW && SlotsMade == MeshSlotsRevision;
    if (!Stale && same)
        return;
    Stale = false;
    ++Revision;
    const bool told = MapTouchesTake(&Touches);
    if (same && told && HeadData && Follow(Touches))
        return;
    HeadMade = HeadData;
    LineMade = LineW;
    SlotsMade = MeshSlotsRevision;
    ++Walk;
    Ordered.clear();
    OrderStart = UINT64_MAX;
    if (!HeadData) {
        for (CellChunk *c : Chunks)
            Gone.push_back(c);
        Chunks.clear();
        ByKey.clear();
        return;
    }
    const SlotLookup slots = SlotLookup::Now();
    const std::uint64_t seed = ContentSeed();

    CellChunk *cur = nullptr;
    std::uint64_t order = 0;
    bool ordering = false;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next, order++) {
        const int kx = KeyOf(d->X), ky = KeyOf(d->Y), kz = KeyOf(d->Z);
        // The list mostly runs through a region before the next one, so the region of the
        // cell before is tried first.
        if (!cur || cur->Key[0] != kx || cur->Key[1] != ky || cur->Key[2] != kz) {
            const std::uint64_t packed = Packed(kx, ky, kz);
            cur = Find(kx, ky, kz, packed);
            if (!cur) {
                cur = new CellChunk{};
                cur->Key[0] = kx;
                cur->Key[1] = ky;
                cur->Key[2] = kz;
                ByKey.emplace(packed, cur);
                Chunks.push_back(cur);
            }
            if (cur->Seen != Walk) {
                cur->Seen = Walk;
                cur->Cells.clear();
                cur->Content = seed;
                cur->Min[0] = cur->Max[0] = d->X;
                cur->Min[1] = cur->Max[1] = d->Y;
                cur->Min[2] = cur->Max[2] = d->Z;
            }
        }
        const std::uint64_t label = (order + 1) << LabelRoom;
        cur->Cells.push_back({d, label});
        const int g[3] = {d->X, d->Y, d->Z};
        for (int a = 0; a < 3; a++) {
            if (g[a] < cur->Min[a])
                cur->Min[a] = g[a];
            if (g[a] > cur->Max[a])
                cur->Max[a] = g[a];
        }
        const int slot = slots.Slot(d);
        const bool mark = slots.Mark(d);
        if (!ordering && slots.Blending(slot, mark)) {
            ordering = true;
            OrderStart = label;
        }
        if (ordering) {
            if (slot || mark)
                Ordered.push_back({{World(d->X), World(d->Y), World(d->Z)}, slot, mark});
        } else if (slot || mark) {
            cur->Content = ContentStep(cur->Content, d, slot, mark);
        }
    }

    // Regions the walk did not come to are empty now.
    std::size_t kept = 0;
    for (CellChunk *c : Chunks) {
        if (c->Seen == Walk) {
            Chunks[kept++] = c;
            continue;
        }
        Forget(c);
    }
    Chunks.resize(kept);
}

std::uint64_t CellChunksRevision() { return Revision; }

const std::vector<CellChunk *> &CellChunkList() { return Chunks; }

const std::vector<OrderedCell> &CellChunksOrdered() { return Ordered; }

std::uint64_t CellChunksOrderStart() { return OrderStart; }

CellChunk *CellChunkAt(int kx, int ky, int kz) { return Find(kx, ky, kz, Packed(kx, ky, kz)); }

Data *CellChunksFind(int x, int y, int z) {
    const CellChunk *c = CellChunkAt(KeyOf(x), KeyOf(y), KeyOf(z));
    if (!c)
        return nullptr;
    for (const ChunkCell &cell : c->Cells)
        if (cell.Cell->X == x && cell.Cell->Y == y && cell.Cell->Z == z)
            return cell.Cell;
    return nullptr;
}

std::vector<CellChunk *> CellChunksTakeGone() {
    std::vector<CellChunk *> out;
    out.swap(Gone);
    return out;
}

void CellChunksClear() {
    for (CellChunk *c : Chunks)
        delete c;
    for (CellChunk *c : Gone)
        delete c;
    Chunks.clear();
    Gone.clear();
    ByKey.clear();
    std::vector<OrderedCell>().swap(Ordered);
    Stale = true;
    HeadMade = nullptr;
}
