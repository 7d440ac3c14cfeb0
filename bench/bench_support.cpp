/*
 * Gives benchmarks a timer, dialog callbacks that return at once, and a file writer.
 */
#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

double NowMs() {
    using namespace std::chrono;
    // The clock's epoch is arbitrary, so only differences between calls mean anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

int SilentBox(HWND, const char *, const char *, unsigned) { return IDOK; }
bool NoFile(OPENFILENAMEA *) { return false; }

} // namespace

const DialogBackend SilentDialogs = {SilentBox, NoFile, NoFile};

void WriteText(const std::string &name, const std::string &text) {
    std::FILE *f = std::fopen(name.c_str(), "wb");
    // Buffered bytes may fail to be written only at fclose, so its result counts too.
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::perror(name.c_str());
        std::exit(1);
    }
}
