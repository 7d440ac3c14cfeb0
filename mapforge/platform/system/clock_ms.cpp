#include "platform/system/clock_ms.h"

#include <chrono>

// Replacement clock for tests; null while the real clock is in use.
static std::uint32_t (*ClockSource)();

std::uint32_t timeGetTime() {
    if (ClockSource)
        return ClockSource();
    // steady_clock is CLOCK_MONOTONIC on Linux and the performance counter on Windows.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void timeBeginPeriod(unsigned) {}
void timeEndPeriod(unsigned) {}

void SetClockSource(std::uint32_t (*fn)()) { ClockSource = fn; }
