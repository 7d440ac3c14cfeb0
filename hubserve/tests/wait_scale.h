// The tests' factor for their waits, shared by the process tests (server_process.h) and the
// unit tests that wait on loopback sockets and threads.
//
// A wait ends as soon as what it waits for comes; its limit is reached only by a failure, so
// it is multiplied by WaitScale(): a sanitizer build runs several times slower, and a busy
// machine slower still. A window in which something must not happen is multiplied the same
// way. A limit that proves one of the program's own bounds is that bound as it is plus a
// scaled margin (AfterBound), so that a slow machine widens the margin, never the bound.
#pragma once

#include <cstdlib>

#ifndef HUB_TEST_WAIT_SCALE
#define HUB_TEST_WAIT_SCALE 1
#endif

// The usual limit of a wait, in milliseconds before WaitScale().
constexpr int WAIT_MS = 5000;

// The build's factor for waits (HUB_TEST_WAIT_SCALE, set by the build for sanitizers);
// HUB_TEST_WAIT_SCALE in the environment overrides it, for a slower machine.
inline int WaitScale() {
    static const int scale = [] {
        const char *env = std::getenv("HUB_TEST_WAIT_SCALE");
        int n = env ? std::atoi(env) : 0;
        return n > 0 ? n : HUB_TEST_WAIT_SCALE;
    }();
    return scale;
}

// ms multiplied by WaitScale(), for waits written outside the helpers.
inline int Limit(int ms) {
    return ms * WaitScale();
}

// The limit for something the program may take up to bound_ms for, in milliseconds after
// scaling: the bound itself and margin_ms scaled.
inline int AfterBound(int bound_ms, int margin_ms = WAIT_MS) {
    return bound_ms + Limit(margin_ms);
}
