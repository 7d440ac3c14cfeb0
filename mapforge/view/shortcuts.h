// The keys the view takes beyond the original ones, which stay as they are:
//   Ctrl+Z undo, Ctrl+Y or Ctrl+Shift+Z redo, Ctrl+S save, Ctrl+Shift+S save as,
//   Ctrl+O open, Ctrl+N new map, Delete erase the highlighted cell, F2 help, F3 palette,
//   F12 picture of the view, 1 2 3 and P the brush (view/brush.h).
#pragma once

#include "platform/dialogs/dialogs.h"

// vk is a virtual-key code (platform/system/keys_state.h); view is the view's window. True when the key was one of these; it is then done, except that only
// undo and redo repeat while their key is held.
bool ShortcutKey(HWND view, int vk, bool ctrl, bool shift, bool repeat);
