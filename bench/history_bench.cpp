// The history's memory with a million-cell map: the process's resident memory after 25 loads
// and then 25 LINE rescales of it (each answered Yes, each one step), against the same
// process with the map loaded once and the history cleared. Every step stays in the history
// as long as its budget (HistoryBudget) allows; the count kept is printed with the memory.
//
//   history_bench [--cells N] [--steps K]
//
// Prints key=value lines: after the first load (base_rss_mb), after the loads and after the
// rescales (rss_mb, history_mb by the history's own count, steps kept), and the time of each
// kind of step (median ms).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "edit/history.h"
#include "edit/map_edit.h"
#include "edit/map_load.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"

namespace {

int YesBox(HWND, const char *, const char *, unsigned style) {
    return (style & 0xF) == MB_YESNO || (style & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
}
bool NoFile(OPENFILENAMEA *) { return false; }
const DialogBackend YesDialogs = {YesBox, NoFile, NoFile};

double RssMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    int cells = 1000000, steps = 25;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        if (k == "--cells")
            cells = std::atoi(argv[i + 1]);
        else if (k == "--steps")
            steps = std::atoi(argv[i + 1]);
    }
    char dir[] = "/tmp/history_bench.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("history_bench: temp dir");
        return 1;
    }
    std::string text = "XFileName 1 box.x 2 tree.x 3 house.x ChipData ";
    char cell[64];
    for (int i = 0; i < cells; ++i) {
        std::snprintf(cell, sizeof cell, "%03d %03d %03d %03d ", i % 100 - 50, i / 100 % 100,
                      i / 10000 - 50, i % 3 + 1);
        text += cell;
    }
    WriteText("big.txt", text + "-999-999-999-01");
    SetDialogBackend(&YesDialogs);

    ListInit();
    ListUpInit();
    LoadMapFile("big.txt");
    HistoryClear();
    const double base = RssMb();
    std::printf("base_rss_mb=%.0f cells=%d budget_mb=%zu\n", base, cells, HistoryBudget >> 20);

    std::vector<double> loads, rescales;
    for (int k = 0; k < steps; k++) {
        const double t0 = NowMs();
        LoadMapFile("big.txt");
        loads.push_back(NowMs() - t0);
    }
    std::printf("after=loads rss_mb=%.0f grow_mb=%.0f history_mb=%.0f steps=%d load_ms=%.0f\n",
                RssMb(), RssMb() - base, HistoryBytes() / 1048576.0, UndoCount(), Median(loads));
    for (int k = 0; k < steps; k++) {
        const double t0 = NowMs();
        EditLine(k % 2 ? 20 : 40);
        rescales.push_back(NowMs() - t0);
    }
    std::printf("after=rescales rss_mb=%.0f grow_mb=%.0f history_mb=%.0f steps=%d "
                "rescale_ms=%.0f\n",
                RssMb(), RssMb() - base, HistoryBytes() / 1048576.0, UndoCount(), Median(rescales));
    HistoryClear();
    DataAllFree();
    std::string rm = std::string("rm -rf ") + dir;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
