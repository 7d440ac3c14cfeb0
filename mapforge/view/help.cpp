/*
 * Draws the help text over the view while HelpShown is set. The font is made by the first DrawHelp
 * that has something to show, then reused until HelpRelease.
 */
#include "view/help.h"

#include "view/device.h"

bool HelpShown;

// One string made of joined literals, so each line but the last needs its own \n. Nothing links it
// to the input handlers: a changed key or gesture must be changed here by hand too.
const char HelpText[] =
    "Keys\n"
    "  S / X  forward / back      C / Z  right / left      A / D  up / down\n"
    "  Up / Down  look up / down      Left / Right  turn\n"
    "  F1  map dialog (on the highlighted cell)      F2  this help\n"
    "  F3  palette: meshes to slots 1-3, the brush, recent files\n"
    "  1 / 2 / 3  brush slot      P  brush check-point on / off\n"
    "  F12  PNG of the view beside the map file      Escape  quit\n"
    "  Delete  erase the selection, else the highlighted cell\n"
    "  PageUp / PageDown  build plane up / down      Home / F  frame the map / the cell\n"
    "  Ctrl+C / X / V  copy / cut / paste the selection      Ctrl+arrows  move it\n"
    "  Ctrl+Z  undo      Ctrl+Y or Ctrl+Shift+Z  redo\n"
    "  Ctrl+S  save      Ctrl+Shift+S  save as      Ctrl+O  open      Ctrl+N  new map\n"
    "Mouse\n"
    "  point at a cell  highlight it (third overlay line: X Y Z code, brush)\n"
    "  left click  place the brush (set by 1 2 3 P, the palette or the dialog)\n"
    "    on the face pointed at, else on the build plane (the ghost shows where)\n"
    "  Shift + left click  erase the cell\n"
    "  left drag  fill the box      Shift + drag (left or right)  erase the box\n"
    "  Ctrl + drag  select a box      middle or Alt + left drag  orbit the pointed cell\n"
    "  right drag  turn the camera      wheel  zoom toward the pointer\n"
    "  drop a .txt map on the window  open it";

// The panel's font, made on first use on the view's device; freed by HelpRelease.
static OverlayFont *HelpFont;

constexpr int HelpLeft = 8, HelpTop = 84;

void DrawHelp() {
    // While the panel is hidden or there is no device, no font is made.
    if (!HelpShown || !lpD3DDevice)
        return;
    if (!HelpFont) {
        HelpFont = FontCreate(lpD3DDevice, 14, 400);
        // Black at alpha 0xC0, 192 of 255 or about 75%, so the map shows faintly behind the white
        // text.
        FontSetBackground(HelpFont, 0xC0000000u);
    }
    FontDrawTextAt(HelpFont, HelpLeft, HelpTop, HelpText, 0xFFFFFFFFu);
}

void HelpRelease() {
    FontRelease(HelpFont);
    // Cleared so that a later DrawHelp makes a new font instead of using the freed one.
    HelpFont = nullptr;
}
