// Box operations on a map that already holds cells: a floor filled by one drag, its undo, and
// a paste of it elsewhere, against the baseline of the same cells linked in by the list's own
// insertion (DataSerch and DataSort, no undo record, no announcement), all in one process.
//
//   box_bench [--map N] [--side S]
//
// The map holds N cells (a 100-wide block, codes 1..3, above layer 0); the floor is S x S at
// layer 0. Prints key=value: fill_ms undo_ms paste_ms insert_ms ratio=fill/insert cells.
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

void Fresh(int cells) {
    DataAllFree();
    ListInit();
    ListUpInit();
    HistoryClear();
    for (int i = 0; i < cells; i++) {
        FindPlace(i % 100, 1 + i / 10000, i / 100 % 100);
        DataSort(i % 100, 1 + i / 10000, i / 100 % 100, 0, i % 3 + 1);
    }
}

} // namespace

int main(int argc, char **argv) {
    int map = 64000, side = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--map") == 0)
            map = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--side") == 0)
            side = std::atoi(argv[i + 1]);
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

    Fresh(map);
    t = NowMs();
    for (int z = box.Min[2]; z <= box.Max[2]; z++)
        for (int x = box.Min[0]; x <= box.Max[0]; x++) {
            DataSerch(x, 0, z);
            DataSort(x, 0, z, 0, 1);
        }
    const double insert = NowMs() - t;
    std::printf("map=%d side=%d cells=%d fill_ms=%.1f undo_ms=%.1f paste_ms=%.1f insert_ms=%.1f "
                "ratio=%.2f\n",
                map, side, filled, fill, undo, paste, insert, insert > 0 ? fill / insert : 0.0);
    return 0;
}
