// The help overlay (F2): every key and mouse action on a panel over the view.
#pragma once

// Whether the help is shown; F2 toggles it. Kept for the whole run.
extern bool HelpShown;
extern const char HelpText[];

// Draws the panel when HelpShown; called by the frame after the overlay.
void DrawHelp();
// Frees the panel's font; at shutdown, before the device goes.
void HelpRelease();
