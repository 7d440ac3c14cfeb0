// The map file with a million cells: DataLoad and DataSave against a minimal scan of the same
// file (read it whole, parse every integer), all in one process, so the ratio holds whatever
// the machine's load. Also the memory the lists take.
//
//   map_bench [--cells N] [--dir DIR] [--warm K] [--top-pad BYTES] [--mmap-threshold BYTES]
//
// The first load runs on a fresh heap (as the editor's first map load does); the K loads
// after it reuse the cells the previous round freed (a reload). --top-pad and
// --mmap-threshold set glibc's M_TOP_PAD and M_MMAP_THRESHOLD before anything is allocated,
// to measure what heap tuning does to the load.
//
// Prints one line per round, key=value:
//   round=cold|warm scan_ms load_ms save_ms free_ms ratio=load/scan load_faults lists_mb
//   rss_grow_mb maxrss_mb cells
// load_faults counts the page faults taken during the load (first touches of new heap).
// lists_mb is the heap in use by the two lists (mallinfo2), rss_grow_mb how much the
// process's resident memory grew during the load, maxrss_mb the process's peak so far.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "edit/file_commands.h"
#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"

namespace {

// A map in the writer's own layout: three X files, then the cells of a 100 x 100 x ... block,
// codes 1..3 with every seventh cell a check point.
std::string MakeMap(int cells) {
    std::string s = "XFileName 1 box.x 2 tree.x 3 house.x ChipData ";
    s.reserve(static_cast<size_t>(cells) * 16 + 64);
    char cell[64];
    for (int i = 0; i < cells; ++i) {
        int code = i % 3 + 1 + (i % 7 == 0 ? 100 : 0);
        int n = std::snprintf(cell, sizeof cell, "%03d %03d %03d %03d ", i % 100, i / 100 % 100,
                              i / 10000, code);
        s.append(cell, static_cast<size_t>(n));
    }
    s += "-999-999-999-01";
    return s;
}

// The baseline: the whole file read through one reused 64 KB buffer (the size the map reader
// reads with) and every integer token parsed by the atoi rule; what a load costs beyond this
// is the lists. Returns the sum of the values, so that nothing is optimised away. A buffer
// for the whole file is not used: on this machine faulting in its 16 MB costs more than the
// parse, which would flatter the load.
long long Scan(const char *name, long long *count) {
    static char buf[1 << 16];
    std::FILE *f = std::fopen(name, "rb");
    if (!f) {
        std::perror(name);
        std::exit(1);
    }
    long long sum = 0, n = 0;
    // A token may straddle two reads: the parse state carries over.
    enum { Space, Sign, Digits, Rest } state = Space;
    bool neg = false;
    long long v = 0;
    size_t len;
    while ((len = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (size_t i = 0; i < len; ++i) {
            char c = buf[i];
            bool space = c == ' ' || (c >= '\t' && c <= '\r');
            if (space) {
                if (state == Digits) {
                    sum += neg ? -v : v;
                    ++n;
                }
                state = Space;
                continue;
            }
            switch (state) {
            case Space:
                v = 0;
                neg = c == '-';
                if (c == '-' || c == '+') state = Sign;
                else if (c >= '0' && c <= '9') v = c - '0', state = Digits;
                else state = Rest;
                break;
            case Sign:
                if (c >= '0' && c <= '9') v = c - '0', state = Digits;
                else state = Rest;
                break;
            case Digits:
                if (c >= '0' && c <= '9') {
                    v = v * 10 + (c - '0');
                } else {
                    sum += neg ? -v : v;
                    ++n;
                    state = Rest;
                }
                break;
            case Rest:
                break;
            }
        }
    }
    if (state == Digits) {
        sum += neg ? -v : v;
        ++n;
    }
    std::fclose(f);
    *count = n;
    return sum;
}

size_t HeapInUse() {
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

double RssMb() {
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    return rss * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double MaxRssMb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

long MinorFaults() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_minflt;
}

long CountCells() {
    long n = 0;
    for (Data *d = HeadData->Next; d != TailData; d = d->Next) ++n;
    return n;
}

} // namespace

int main(int argc, char **argv) {
    int cells = 1000000, warm = 2;
    std::string dir;
    long top_pad = -1, mmap_threshold = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--cells") cells = std::atoi(argv[i + 1]);
        else if (k == "--dir") dir = argv[i + 1];
        else if (k == "--warm") warm = std::atoi(argv[i + 1]);
        else if (k == "--top-pad") top_pad = std::atol(argv[i + 1]);
        else if (k == "--mmap-threshold") mmap_threshold = std::atol(argv[i + 1]);
        else {
            std::fprintf(stderr, "map_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (top_pad >= 0) mallopt(M_TOP_PAD, static_cast<int>(top_pad));
    if (mmap_threshold >= 0) mallopt(M_MMAP_THRESHOLD, static_cast<int>(mmap_threshold));
    SetDialogBackend(&SilentDialogs);

    char tmpl[] = "/tmp/map_bench.XXXXXX";
    if (dir.empty()) {
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = tmpl;
    }
    if (chdir(dir.c_str()) != 0) {
        std::perror(dir.c_str());
        return 1;
    }
    // Built and written before any measurement; the text is then dropped, so that the heap
    // the lists go into starts as a fresh process's would.
    size_t file_size;
    {
        std::string text = MakeMap(cells);
        file_size = text.size();
        WriteText("bench_map.txt", text);
    }
    std::printf("# cells=%d file_bytes=%zu top_pad=%ld mmap_threshold=%ld\n", cells, file_size,
                top_pad, mmap_threshold);

    int status = 0;
    for (int round = 0; round <= warm; ++round) {
        long long count = 0;
        double t0 = NowMs();
        long long sum = Scan("bench_map.txt", &count);
        double scan_ms = NowMs() - t0;

        ListInit();
        ListUpInit();
        std::strcpy(FileName, "bench_map.txt");
        size_t heap0 = HeapInUse();
        double rss0 = RssMb();
        long faults0 = MinorFaults();
        t0 = NowMs();
        DataLoad();
        double load_ms = NowMs() - t0;
        long load_faults = MinorFaults() - faults0;
        double lists_mb = (HeapInUse() - heap0) / double(1 << 20);
        double rss_grow = RssMb() - rss0;
        double maxrss = MaxRssMb();
        long got = CountCells();

        std::strcpy(FileName, "bench_saved.txt");
        t0 = NowMs();
        DataSave();
        double save_ms = NowMs() - t0;

        t0 = NowMs();
        DataAllFree();
        double free_ms = NowMs() - t0;

        // The saved text must be the loaded one: the format round-trips byte for byte.
        bool same = false;
        if (std::FILE *f = std::fopen("bench_saved.txt", "rb")) {
            std::vector<char> saved(file_size + 1);
            size_t n = std::fread(saved.data(), 1, saved.size(), f);
            std::fclose(f);
            if (n == file_size) {
                std::FILE *g = std::fopen("bench_map.txt", "rb");
                std::vector<char> orig(file_size);
                same = g && std::fread(orig.data(), 1, file_size, g) == file_size &&
                       std::memcmp(orig.data(), saved.data(), file_size) == 0;
                if (g) std::fclose(g);
            }
        }
        if (got != cells || count != 3 + 4LL * cells + 1 || !same) {
            std::fprintf(stderr, "map_bench: wrong result (cells %ld, integers %lld, saved %s)\n",
                         got, count, same ? "same" : "different");
            status = 1;
        }
        std::printf("round=%s scan_ms=%.1f load_ms=%.1f save_ms=%.1f free_ms=%.1f ratio=%.2f "
                    "load_faults=%ld lists_mb=%.1f rss_grow_mb=%.1f maxrss_mb=%.1f cells=%ld sum=%lld\n",
                    round == 0 ? "cold" : "warm", scan_ms, load_ms, save_ms, free_ms,
                    load_ms / scan_ms, load_faults, lists_mb, rss_grow, maxrss, got, sum);
        std::fflush(stdout);
    }
    std::remove("bench_map.txt");
    std::remove("bench_saved.txt");
    if (dir == tmpl) rmdir(tmpl);
    return status;
}
