// The map dialog: the editor's only editing surface. It addresses one cell by X, Y and Z,
// edits its object number NO and check-point mark CP, sets the cell width LINE, saves and
// loads maps and proposes random values. DialogFunc holds the behaviour, one case per
// message and command, in the shape of a Win32 dialog procedure, and reaches the controls
// through platform/dialogs/dialog_controls.h; each shell's window (Qt: res/map_dialog.ui,
// Win32: res/map_dialog.rc) only turns its events into those messages.
#pragma once

#include <cstdint>

#include "platform/dialogs/dialogs.h"
#include "view/messages.h"

using UINT = unsigned;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using BOOL = int;
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Notification codes carried in the high word of a WM_COMMAND's wParam.
constexpr unsigned BN_CLICKED = 0;
constexpr unsigned EN_CHANGE = 0x0300;

constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
    return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

// Control ids of the "MAP_DIALOG" template; each control's object name is "IDC_<id>".
constexpr int IDC_X = 1001;
constexpr int IDC_Y = 1002;
constexpr int IDC_Z = 1003;
constexpr int IDC_NO = 1010;
constexpr int IDC_CP = 1013;
constexpr int IDC_LINE = 1012;
constexpr int IDC_RANDOM = 1018;
constexpr int IDC_APPLY = 1016;
constexpr int IDC_ERASE = 1017;
constexpr int IDC_SAVE = 1004;
constexpr int IDC_LOAD = IDCANCEL; // so Escape in the dialog loads, as on Windows
constexpr int IDC_ADD = 1008;
constexpr int IDC_REMOVE = 1011;
constexpr int IDC_FILES = 1005;
constexpr int IDC_LIST = 1009;

// hWnd is the dialog (the shell's). Returns what a dialog procedure returns.
BOOL DialogFunc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Fills X, Y, Z, NO and CP with a cell's coordinates and its code's two parts, without the
// coordinate look-up, and selects the X field's text.
struct Data;
void ShowCellInMapDialog(HWND dialog, const Data *cell);

// Runs the map dialog modally and returns once it is closed. The view's F1 calls it with no
// owner window and the main window as view, and with the highlighted cell when there is one
// (null: the fields start as WM_INITDIALOG sets them); no frame is drawn until it returns.
// The template's position is measured from the client area of view (the shell's window);
// with none, the system places the dialog. Each shell defines it (platform/qt/qt_map_dialog.cpp,
// platform/win32/win32_map_dialog.cpp).
void OpenMapDialog(HWND owner, HWND view, const Data *cell = nullptr);
