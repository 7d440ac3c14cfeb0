#include "platform/clock_ms.h"

#include <time.h>

// Replacement clock for tests; null while the real clock is in use.
static std::uint32_t (*ClockSource)();

std::uint32_t timeGetTime() {
    if (ClockSource)
        return ClockSource();
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

void timeBeginPeriod(unsigned) {}
void timeEndPeriod(unsigned) {}

void SetClockSource(std::uint32_t (*fn)()) { ClockSource = fn; }
