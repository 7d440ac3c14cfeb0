/*
 * Decides from the build platform or the environment alone; a variable set but empty counts as
 * unset.
 */
#include "platform/qt/display.h"

#include <cstdlib>
#include <initializer_list>

bool DisplayAvailable() {
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *v = std::getenv(var);
        if (v && *v)
            return true;
    }
    return false;
#endif
}
