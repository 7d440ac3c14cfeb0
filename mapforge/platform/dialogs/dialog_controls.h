// The controls of a dialog, addressed by the dialog and a control id, in the shape of the
// Win32 calls a dialog procedure makes. Each shell defines them for its own dialogs (Qt: the
// widget named IDC_<id>; Win32: the calls themselves). Texts are names as the system stores
// them (code page 932 on Windows, UTF-8 on Linux), as the "A" calls take them.
#pragma once

#include "platform/dialogs/dialogs.h"

// Copies at most max - 1 bytes of the control's text and a NUL into text; returns the bytes
// copied. An unknown control gives "".
unsigned GetDlgItemTextA(HWND dialog, int id, char *text, int max);
// Writing an edit field notifies the dialog procedure as typing does (EN_CHANGE).
void SetDlgItemTextA(HWND dialog, int id, const char *text);
// The same write without the notification.
void SetDlgItemTextQuietA(HWND dialog, int id, const char *text);
// Selects the whole text of an edit field (EM_SETSEL 0, -1).
void SelectDlgItemText(HWND dialog, int id);
// The list of a combo box: emptied (CB_RESETCONTENT), and one item added (CB_ADDSTRING); the
// list keeps its items sorted (CBS_SORT).
void ComboResetContent(HWND dialog, int id);
void ComboAddString(HWND dialog, int id, const char *text);
// Ends a modal dialog with this result.
void EndDialog(HWND dialog, int result);
