// Whether a window can be opened at all: on X11 and Wayland systems the environment has to
// name a display (or a Qt platform plugin); Windows and macOS always have their desktop.
#pragma once

bool DisplayAvailable();
