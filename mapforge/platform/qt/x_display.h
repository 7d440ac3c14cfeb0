// Whether the X display that Qt is about to connect to is there. Qt's X11 platform plugin
// aborts the process when it cannot connect (a stale DISPLAY, ssh without forwarding); asked
// first, the editor can say so and exit.
#pragma once

#include <string>

// False, with the display's name in *name, when Qt will use X11 (QT_QPA_PLATFORM unset or
// naming xcb) and the display DISPLAY names keeps refusing a connection (for half a second);
// true otherwise, an unset DISPLAY included. The connection that succeeded stays open until
// XDisplayRelease, to be called once Qt has connected.
bool XDisplayOpens(std::string *name);
void XDisplayRelease();
