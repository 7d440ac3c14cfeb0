// The map dialog's procedure; the shells' windows (platform/qt/, platform/win32/) feed it.
//
// DialogFunc keeps no state between calls: the dialog's state lives in its fields and in the
// map globals. Every edit of the X, Y or Z field, including the program's own writes, looks
// up the addressed cell and shows its object number, so the NO field always describes the
// cell the coordinates name; a write that the program makes after the look-ups (Random's NO,
// Erase's 0) wins because it comes last.
#include "view/map_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "edit/file_commands.h"
#include "edit/history.h"
#include "edit/list_commands.h"
#include "edit/map_edit.h"
#include "edit/map_load.h"
#include "edit/unsaved.h"
#include "map/map_list.h"
#include "platform/dialogs/dialog_controls.h"
#include "platform/files/atoi_rule.h"
#include "platform/files/folder_list.h"

namespace {

// A field read takes at most this many characters, as WM_GETTEXT with a 64-character buffer.
constexpr int FieldReadLimit = 63;

unsigned LowWord(WPARAM w) {
    return static_cast<unsigned>(w & 0xFFFF);
}
unsigned HighWord(WPARAM w) {
    return static_cast<unsigned>((w >> 16) & 0xFFFF);
}

int GetDlgItemValue(HWND hWnd, int id) {
    char text[FieldReadLimit + 1];
    GetDlgItemTextA(hWnd, id, text, sizeof text);
    return AtoiRule(text);
}

// Writing a field notifies the dialog like typing does (EN_CHANGE), so the coordinate
// look-up runs after each write into X, Y or Z.
void SetDlgItemValue(HWND hWnd, int id, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(hWnd, id, text);
}

// The combo box's list gets the plain files of the folder, by name; folders, hidden files
// and anything that is not a regular file stay out, as with a read-write directory listing.
// The folder is read by bytes, so that maps named in code page 932 are listed too.
void DlgDirListComboBoxA(HWND hWnd, const char *path, int id) {
    ComboResetContent(hWnd, id);
    for (const std::string &name : PlainFilesOf(path))
        if (name[0] != '.') ComboAddString(hWnd, id, name.c_str());
}

void DestroyWindow(HWND hWnd) {
    EndDialog(hWnd, 0);
}

// The cell code at (x, y, z), or 0 when no cell is stored there.
int CellLookup(int x, int y, int z) {
    DataSerch(x, y, z);
    return DataChange(x, y, z, 0);
}

} // namespace

BOOL DialogFunc(HWND hWnd, UINT message, WPARAM wParam, LPARAM) {
    int X = 0, Y = 0, Z = 0, NO = 0, CP = 0;
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemValue(hWnd, IDC_X, 0);
        SetDlgItemValue(hWnd, IDC_Y, 0);
        SetDlgItemValue(hWnd, IDC_Z, 0);
        SetDlgItemValue(hWnd, IDC_CP, 0);
        SetDlgItemValue(hWnd, IDC_NO, CellNO(CellLookup(0, 0, 0)));
        SetDlgItemValue(hWnd, IDC_LINE, LineW);
        DlgDirListComboBoxA(hWnd, CurrentPath, IDC_FILES);
        return TRUE;

    case WM_COMMAND:
        switch (LowWord(wParam)) {
        case IDC_SAVE:
            // A cancelled save dialog writes nothing: the old name may belong to another map.
            if (SaveFileName(hWnd) && DataSave()) MapSaved();
            break;
        case IDC_LOAD:
            // Unsaved changes are asked about first; a cancelled open dialog keeps the map in
            // memory instead of reloading the old file.
            LoadChosenMap(hWnd);
            break;
        case IDC_ADD:
            SetDlgItemTextA(hWnd, IDC_FILES, FileName);
            break;
        case IDC_APPLY: {
            X = GetDlgItemValue(hWnd, IDC_X);
            Y = GetDlgItemValue(hWnd, IDC_Y);
            Z = GetDlgItemValue(hWnd, IDC_Z);
            NO = GetDlgItemValue(hWnd, IDC_NO);
            CP = GetDlgItemValue(hWnd, IDC_CP);
            const int LINE = GetDlgItemValue(hWnd, IDC_LINE);
            // The width and the cell are one step of the undo history. The values applied
            // become the mouse's brush.
            HistoryBegin();
            if (LINE != LineW) EditLine(LINE);
            if (NO == 0 && CP == 0) {
                EditDelete(X, Y, Z);
            } else {
                EditSort(X, Y, Z, CP, NO);
                BrushNO = NO;
                BrushCP = CP;
            }
            HistoryEnd();
            break;
        }
        case IDC_ERASE:
            X = GetDlgItemValue(hWnd, IDC_X);
            Y = GetDlgItemValue(hWnd, IDC_Y);
            Z = GetDlgItemValue(hWnd, IDC_Z);
            EditDelete(X, Y, Z);
            SetDlgItemValue(hWnd, IDC_NO, 0);
            break;
        case IDC_RANDOM:
            // Reseeded from the clock in whole seconds: two clicks within one second propose
            // the same cell.
            std::srand(static_cast<unsigned>(std::time(nullptr)));
            NO = std::rand() % 4 + 10;
            X = std::rand() % 200;
            Y = std::rand() % 200;
            Z = std::rand() % 200;
            SetDlgItemValue(hWnd, IDC_X, X);
            SetDlgItemValue(hWnd, IDC_Y, Y);
            SetDlgItemValue(hWnd, IDC_Z, Z);
            SetDlgItemValue(hWnd, IDC_NO, NO);
            break;
        case IDC_X:
        case IDC_Y:
        case IDC_Z:
            if (HighWord(wParam) == EN_CHANGE) {
                X = GetDlgItemValue(hWnd, IDC_X);
                Y = GetDlgItemValue(hWnd, IDC_Y);
                Z = GetDlgItemValue(hWnd, IDC_Z);
                SetDlgItemValue(hWnd, IDC_NO, CellNO(CellLookup(X, Y, Z)));
            }
            break;
        default:
            break;
        }
        return FALSE;

    case WM_CLOSE:
    case WM_DESTROY:
        DestroyWindow(hWnd);
        return TRUE;

    default:
        return FALSE;
    }
}

void ShowCellInMapDialog(HWND hWnd, const Data *cell) {
    // The fields show the cell itself: the coordinate look-up, which a map in any order
    // can mislead and which warns about coordinates outside the grid, is left out.
    for (int id : {IDC_X, IDC_Y, IDC_Z, IDC_NO, IDC_CP}) {
        const int value = id == IDC_X    ? cell->X
                          : id == IDC_Y  ? cell->Y
                          : id == IDC_Z  ? cell->Z
                          : id == IDC_NO ? CellNO(cell->Code)
                                         : CellCP(cell->Code);
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        SetDlgItemTextQuietA(hWnd, id, text);
    }
    SelectDlgItemText(hWnd, IDC_X);
}
