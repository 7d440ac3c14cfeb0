#include "platform/qt/x_display.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// The check's connection, kept until Qt has its own: an X server whose last client leaves
// resets itself and refuses connections meanwhile (a bare Xvfb, as xvfb-run starts it), so
// closing it first would let Qt's connection fail and abort the process.
static xcb_connection_t *Held;

void XDisplayRelease() {
    if (Held) xcb_disconnect(Held);
    Held = nullptr;
}

bool XDisplayOpens(std::string *name) {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return true;
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return true;
    // A server in the middle of a reset refuses a connection (one in twenty, with a few
    // clients coming and going under Xvfb): a display is gone only when it keeps refusing.
    for (int attempt = 0; attempt < 10; attempt++) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        xcb_connection_t *c = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(c) == 0) {
            XDisplayRelease();
            Held = c;
            return true;
        }
        xcb_disconnect(c);
    }
    *name = display;
    return false;
}
