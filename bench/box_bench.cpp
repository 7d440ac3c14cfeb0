// Box operations on a map that already holds cells: a floor filled by one drag, its undo, and
// a paste of it elsewhere, against the baseline of the same cells linked in by the list's own
// insertion (DataSerch and DataSort, no undo record, no announcement), all in one process.
//
//   box_bench [--map N] [--side S] [--no-raw]
//
// The map holds N cells (a 100-wide block, codes 1..3, above layer 0); the floor is S x S at
// layer 0. Up to 64,000 cells the map is built through the search, as the editor builds it;
// beyond, the cells are linked in sorted, as a map file may bring them, since the search
// alone would take minutes. Then a click's place of one cell
// beside the floor and its undo. --no-raw leaves out the baseline (at a million cells each of
// its searches walks most of the list). Prints key=value: fill_ms undo_ms paste_ms click_ms
// click_undo_ms insert_ms ratio=fill/insert cells.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_support.h"
#include "edit/box_edit.h"
#include "edit/history.h"
#include "edit/list_commands.h"
#include "edit/map_edit.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"

namespace {

// Links the block in from the highest X, Y, Z down (X, then Y, then Z, each falling), as a
// map file may bring it.
void Sorted(int cells) {
    for (int x = 99; x >= 0; x--)
        for (int y = 1 + (cells - 1) / 10000; y >= 1; y--)
            for (int z = 99; z >= 0; z--) {
                const int i = (y - 1) * 10000 + z * 100 + x;
                if (i >= cells)
                    continue;
                Data *d = new Data{TailData->Prev, TailData, x, y, z, i % 3 + 1};
                TailData->Prev->Next = d;
                TailData->Prev = d;
            }
}

void Fresh(int cells) {
    DataAllFree();
    ListInit();
    ListUpInit();
    HistoryClear();
    if (cells > 64000) {
        Sorted(cells);
        return;
    }
    for (int i = 0; i < cells; i++) {
        FindPlace(i % 100, 1 + i / 10000, i / 100 % 100);
        DataSort(i % 100, 1 + i / 10000, i / 100 % 100, 0, i % 3 + 1);
    }
}

} // namespace

int main(int argc, char **argv) {
    int map = 64000, side = 100;
    bool raw = true;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--no-raw") == 0)
            raw = false;
        else if (i + 1 < argc && std::strcmp(argv[i], "--map") == 0)
            map = std::atoi(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--side") == 0)
            side = std::atoi(argv[++i]);
    }
    SetDialogBackend(&SilentDialogs);
    const int a[3] = {-side / 2, 0, -side / 2}, b[3] = {a[0] + side - 1, 0, a[2] + side - 1};
    const CellBox box = BoxBetween(a, b);

    Fresh(map);
    double t = NowMs();
    const int filled = BoxFill(box, 0, 1);
    const double fill = NowMs() - t;
    t = NowMs();
    Undo();
    const double undo = NowMs() - t;
    Redo();
    BoxCopy(box);
    const int at[3] = {a[0], 0, a[2] + side + 5};
    t = NowMs();
    BoxPaste(at);
    const double paste = NowMs() - t;
    // One click beside the floor, in the middle of the block's X: a search and the place of
    // the undo record through half the list.
    t = NowMs();
    EditPlace(50, -1, 50);
    const double click = NowMs() - t;
    t = NowMs();
    Undo();
    const double clickUndo = NowMs() - t;

    double insert = 0;
    if (raw) {
        Fresh(map);
        t = NowMs();
        for (int z = box.Min[2]; z <= box.Max[2]; z++)
            for (int x = box.Min[0]; x <= box.Max[0]; x++) {
                DataSerch(x, 0, z);
                DataSort(x, 0, z, 0, 1);
            }
        insert = NowMs() - t;
    }
    std::printf("map=%d side=%d cells=%d fill_ms=%.1f undo_ms=%.1f paste_ms=%.1f click_ms=%.1f "
                "click_undo_ms=%.1f insert_ms=%.1f ratio=%.2f\n",
                map, side, filled, fill, undo, paste, click, clickUndo, insert,
                insert > 0 ? fill / insert : 0.0);
    return 0;
}
