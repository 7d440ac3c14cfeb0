#include "platform/x_display.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

bool XDisplayOpens(std::string *name) {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return true;
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return true;
    // A busy X server refuses a connection now and then (one in twenty, with a few clients
    // connecting at once under Xvfb): a display counts as gone only when it keeps refusing.
    for (int attempt = 0; attempt < 10; attempt++) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        xcb_connection_t *c = xcb_connect(display, nullptr);
        const bool ok = xcb_connection_has_error(c) == 0;
        xcb_disconnect(c);
        if (ok) return true;
    }
    *name = display;
    return false;
}
