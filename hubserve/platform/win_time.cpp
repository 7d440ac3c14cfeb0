// Wall clock into SysTime, sleeping and the monotonic tick, on Win32.
#include "platform.h"

#include <windows.h>

static void Fill(SysTime *st, const SYSTEMTIME &w) {
    st->wYear = w.wYear;
    st->wMonth = w.wMonth;
    st->wDayOfWeek = w.wDayOfWeek;
    st->wDay = w.wDay;
    st->wHour = w.wHour;
    st->wMinute = w.wMinute;
    st->wSecond = w.wSecond;
    st->wMilliseconds = w.wMilliseconds;
}

void LocalTimeGet(SysTime *st) {
    SYSTEMTIME w;
    GetLocalTime(&w);
    Fill(st, w);
}

void SystemTimeGet(SysTime *st) {
    SYSTEMTIME w;
    GetSystemTime(&w);
    Fill(st, w);
}

void SleepMs(int ms) {
    Sleep(ms < 0 ? 0 : static_cast<DWORD>(ms));
}

// The performance counter rather than GetTickCount, whose steps are 10 to 16 ms.
uint32_t TickMs() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t whole = static_cast<uint64_t>(now.QuadPart) / freq.QuadPart;
    uint64_t rest = static_cast<uint64_t>(now.QuadPart) % freq.QuadPart;
    return static_cast<uint32_t>(whole * 1000 + rest * 1000 / freq.QuadPart);
}
