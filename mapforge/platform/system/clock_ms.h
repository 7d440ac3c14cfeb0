// The multimedia timer: milliseconds from a monotonic clock, wrapping at 2^32 like
// timeGetTime. Tests can hold the clock at a chosen value.
#pragma once

#include <cstdint>

std::uint32_t timeGetTime();
// The monotonic clock already has millisecond resolution; these keep the start-up and
// shutdown steps in their places.
void timeBeginPeriod(unsigned ms);
void timeEndPeriod(unsigned ms);

// Tests: makes timeGetTime return fn's value; null goes back to the real clock.
void SetClockSource(std::uint32_t (*fn)());
