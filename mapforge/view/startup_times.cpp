/*
 * Latches the first drawn frame and then the first show after it, so each is marked once and the
 * quit is posted once.
 */
#include "view/startup_times.h"

#include "platform/system/message_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Set once at start, from the environment.
bool TimesOn;
bool Drawn, Shown;

} // namespace

bool StartupTimesOn() {
    return TimesOn;
}

void StartupTimesInit() {
    const char *v = std::getenv("MAPFORGE_STARTUP_TIMES");
    // A variable that is set but empty leaves timing off.
    TimesOn = v && *v;
}

void StartupMark(const char *step) {
    if (!TimesOn)
        return;
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "mapforge: startup %s %.6f\n", step, now);
    std::fflush(stderr);
}

void StartupFrameDrawn() {
    if (TimesOn && !Drawn)
        StartupMark("frame-drawn");
    Drawn = true;
}

void StartupFrameShown() {
    // A show before any drawn frame must not count, or the run would end with nothing timed.
    if (!TimesOn || !Drawn || Shown)
        return;
    Shown = true;
    StartupMark("first-frame");
    PostQuitMessage(0);
}
