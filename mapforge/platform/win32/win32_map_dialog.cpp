// The map dialog on Win32: the "MAP_DIALOG" template of res/map_dialog.rc run modally by
// DialogBoxParam, its messages handed to DialogFunc (view/map_dialog.h), and the dialog
// controls (platform/dialogs/dialog_controls.h) as the Win32 calls themselves. Escape is the
// dialog manager's IDCANCEL, the Load button's id, and the close box sends WM_CLOSE, as the
// procedure expects. (The editor's headers name HWND their own way, so the few declarations
// needed here are repeated with plain types.)
#include <windows.h>

#include <cstdint>

struct Data;
int DialogFunc(void *hWnd, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
void ShowCellInMapDialog(void *dialog, const Data *cell);

namespace {

constexpr int IdX = 1001;
// Set while the program writes a field that must not notify the procedure.
bool Quiet;
// The window whose client area the template's position (0, 0) is measured from, or null.
HWND PlaceOn;

INT_PTR CALLBACK MapDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        if (PlaceOn) {
            POINT at{0, 0};
            ClientToScreen(PlaceOn, &at);
            SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        const BOOL focus = DialogFunc(hwnd, WM_INITDIALOG, 0, 0);
        if (lParam) ShowCellInMapDialog(hwnd, reinterpret_cast<const Data *>(lParam));
        if (focus) {
            // The first tab stop takes the focus with its text selected, so typing replaces it.
            HWND x = GetDlgItem(hwnd, IdX);
            SetFocus(x);
            SendMessageW(x, EM_SETSEL, 0, -1);
        }
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        if (Quiet && HIWORD(wParam) == EN_CHANGE) return TRUE;
        DialogFunc(hwnd, WM_COMMAND, wParam, lParam);
        return TRUE;
    case WM_CLOSE:
    case WM_DESTROY:
        DialogFunc(hwnd, msg, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

unsigned GetDlgItemTextA(void *dialog, int id, char *text, int max) {
    if (max <= 0) return 0;
    text[0] = '\0';
    return GetDlgItemTextA(static_cast<HWND>(dialog), id, text, max);
}

void SetDlgItemTextA(void *dialog, int id, const char *text) {
    SetDlgItemTextA(static_cast<HWND>(dialog), id, text);
}

void SetDlgItemTextQuietA(void *dialog, int id, const char *text) {
    Quiet = true;
    SetDlgItemTextA(static_cast<HWND>(dialog), id, text);
    Quiet = false;
}

void SelectDlgItemText(void *dialog, int id) {
    SendDlgItemMessageW(static_cast<HWND>(dialog), id, EM_SETSEL, 0, -1);
}

void ComboResetContent(void *dialog, int id) {
    SendDlgItemMessageA(static_cast<HWND>(dialog), id, CB_RESETCONTENT, 0, 0);
}

void ComboAddString(void *dialog, int id, const char *text) {
    SendDlgItemMessageA(static_cast<HWND>(dialog), id, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(text));
}

void EndDialog(void *dialog, int result) {
    EndDialog(static_cast<HWND>(dialog), static_cast<INT_PTR>(result));
}

void OpenMapDialog(void *owner, void *view, const Data *cell) {
    // Modal to the view when no owner is named, as the Qt dialog is to the whole application:
    // the view takes no keys or clicks while it is open, and draws no frames.
    PlaceOn = static_cast<HWND>(view);
    DialogBoxParamW(GetModuleHandleW(nullptr), L"MAP_DIALOG", static_cast<HWND>(owner ? owner : view),
                    MapDialogProc, reinterpret_cast<LPARAM>(cell));
    PlaceOn = nullptr;
}
