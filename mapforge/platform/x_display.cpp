#include "platform/x_display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

bool XDisplayOpens(std::string *name) {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return true;
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return true;
    xcb_connection_t *c = xcb_connect(display, nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    if (!ok) *name = display;
    return ok;
}
