// Between the Win32 palette's two halves (as win32_bridge.h is for the main window): the
// window with its controls (win32_palette.cpp, <windows.h>) and what they do to the map, the
// brush and the recent files (win32_palette_editor.cpp, the editor's headers). Only plain
// types cross.
#pragma once

#include <string>
#include <vector>

// The window half.

// Made hidden, owned by the main window; F3 (PaletteToggle) shows it beside the view.
void Win32PaletteCreate(void *mainWindow);
void Win32PaletteDestroy();
void Win32PaletteToggle();
// The message loop's look at each message before it is dispatched: the palette's keys (its
// mnemonics, Alt+1..3, the brush keys, Tab between its controls). True when it was taken.
bool Win32PaletteMessage(void *msg);

// The editor half.

std::vector<std::string> PaletteMeshNames();
// The mesh file's time of change, so that a preview of a file changed since is drawn again.
long long PaletteMeshTime(const std::string &name);
// The mesh drawn by the view's device onto its current target (the palette binds its own
// frame buffer between the two calls): side x side pixels. Load false: nothing to draw.
bool PalettePreviewLoad(const std::string &name);
void PalettePreviewDraw(int side);
// Lets the mesh go and gives the device the view's size back.
void PalettePreviewDone(int viewWidth, int viewHeight);
// The name a slot's entry gives, or "" for none.
std::string PaletteSlotName(int slot);
int PaletteBrushNumber();
bool PaletteBrushCheckPoint();
void PaletteSetBrush(int number);
void PaletteSetCheckPoint(bool on);
// The brush keys (1, 2, 3, P) pressed while the palette has the keyboard.
void PaletteBrushKey(int vk);
// The chosen mesh to slot 1..3, and the brush follows.
void PaletteAssign(int slot, const std::string &name);
const std::vector<std::string> &PaletteRecentFiles();
// Opened as Ctrl+O would (the unsaved question first).
void PaletteOpenRecent(void *owner, const std::string &path);
// A file name's bytes (the system's code page) as UTF-8, for the controls' texts.
std::string PaletteNameText(const std::string &bytes);
