// The map dialog's Qt window, built from res/map_dialog.ui; its procedure is DialogFunc
// (view/map_dialog.h), which reaches the widgets through dialog_controls.h.
#pragma once

#include "platform/dialogs/dialogs.h"

class QDialog;

// Builds the dialog from its template (owner: a QWidget*, or null for none), runs
// WM_INITDIALOG and gives the focus to the X field, but does not show it. The caller owns
// the dialog. Closing it (close box, Alt+F4) ends it with result 0.
QDialog *CreateMapDialog(HWND owner);
