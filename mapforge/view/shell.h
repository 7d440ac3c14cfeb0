// What the editor does with its window's messages, whichever shell hands them over (the Qt
// window in platform/qt/ turns its events into them).
#pragma once

#include "platform/dialogs/dialogs.h"

struct CommandLine;

// The window's message handling as Win32 hands it over (messages from view/messages.h); the
// window calls it with itself.
long WndFunc(HWND hwnd, unsigned msg, unsigned long wParam, long lParam);

// The device's settings for a back buffer of this size (param, adapter).
void ShellPresentParameters(unsigned width, unsigned height);
// The window's start-up once its device exists: the fixed settings, Target, the empty map,
// the title and the pick following the map, the command line's map and camera. The map it
// ends with is where undo stops.
void ShellStartUp(const CommandLine *cl);
