// The help overlay (F2): every key and mouse action on a panel over the view.
#pragma once

#include "view/view_state.h"

// HelpShown is declared in view_state.h.
extern const char HelpText[];

// Draws the panel when HelpShown; called by the frame after the overlay.
void DrawHelp();
// Frees the panel's font; at shutdown, before the device goes.
void HelpRelease();
