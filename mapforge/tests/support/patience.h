// The factor for every limit of the editor's tests: a wait ends as soon as what it waits for
// comes, so its limit is reached only by a failure, and a slower build or machine must not
// reach it. Sanitizer builds run several times slower; MAPFORGE_TEST_WAIT_SCALE in the
// environment overrides the build's factor, for a slower machine.
#pragma once

#include <cstdlib>

inline int Patience() {
    static const int factor = [] {
        const char *env = std::getenv("MAPFORGE_TEST_WAIT_SCALE");
        const int n = env ? std::atoi(env) : 0;
        if (n > 0) return n;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return 4;
#else
        return 1;
#endif
    }();
    return factor;
}
