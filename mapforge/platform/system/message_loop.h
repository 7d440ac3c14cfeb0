// The end of the shell's event loop, for the editor's window procedure (each shell defines it:
// platform/qt/qt_loop.cpp, platform/win32/win32_loop.cpp).
#pragma once

// Ends the event loop (all nested ones too) with the given exit code.
void PostQuitMessage(int code);
