// Wall clock into SysTime, sleeping and the monotonic tick.
#include "platform.h"

#include <time.h>

// Shifts the C library's fields to the record's ranges: tm_year 124 and tm_mon 0 become 2024 and
// 1, while the weekday already counts from Sunday as 0.
static void Fill(SysTime *st, const struct tm &tm, long nsec) {
    st->wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    st->wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    st->wDay = static_cast<uint16_t>(tm.tm_mday);
    st->wHour = static_cast<uint16_t>(tm.tm_hour);
    st->wMinute = static_cast<uint16_t>(tm.tm_min);
    // A leap second (60) is folded into 59: the Win32 record never holds 60.
    st->wSecond = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    // Division truncates, so 999999999 ns gives 999 and never 1000.
    st->wMilliseconds = static_cast<uint16_t>(nsec / 1000000);
}

// Seconds and milliseconds come from one clock reading, so they cannot fall on different sides of
// a second's boundary.
void LocalTimeGet(SysTime *st) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    Fill(st, tm, ts.tv_nsec);
}

void SystemTimeGet(SysTime *st) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    gmtime_r(&ts.tv_sec, &tm);
    Fill(st, tm, ts.tv_nsec);
}

void SleepMs(int ms) {
    timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep leaves the unslept time in ts, so the next
    // round sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// Wraps to 0 after 2^32 ms, about 49.7 days, so compare ticks by unsigned subtraction: 5 -
// 4294967290 gives 11.
uint32_t TickMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000ULL + ts.tv_nsec / 1000000);
}
