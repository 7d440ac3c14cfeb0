// The map dialog's procedure and the Qt window that feeds it.
//
// DialogFunc keeps no state between calls: the dialog's state lives in its fields and in the
// map globals. Every edit of the X, Y or Z field, including the program's own writes, looks
// up the addressed cell and shows its object number, so the NO field always describes the
// cell the coordinates name; a write that the program makes after the look-ups (Random's NO,
// Erase's 0) wins because it comes last.
#include "view/map_dialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>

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
#include "platform/files/atoi_rule.h"
#include "platform/files/folder_list.h"
#include "platform/files/name_text.h"
#include "ui_map_dialog.h"

namespace {

// A field read takes at most this many characters, as WM_GETTEXT with a 64-character buffer.
constexpr int FieldReadLimit = 63;

unsigned LowWord(WPARAM w) {
    return static_cast<unsigned>(w & 0xFFFF);
}
unsigned HighWord(WPARAM w) {
    return static_cast<unsigned>((w >> 16) & 0xFFFF);
}

QDialog *DialogOf(HWND hWnd) {
    return static_cast<QDialog *>(hWnd);
}

// The text control behind an id: an edit field, or the edit line of the combo box.
QLineEdit *TextControl(HWND hWnd, int id) {
    const QString name =
        id == IDC_FILES ? QStringLiteral("IDC_%1_edit").arg(id) : QStringLiteral("IDC_%1").arg(id);
    return DialogOf(hWnd)->findChild<QLineEdit *>(name);
}

int GetDlgItemValue(HWND hWnd, int id) {
    const QLineEdit *field = TextControl(hWnd, id);
    return field ? AtoiRule(field->text().left(FieldReadLimit).toUtf8().constData()) : 0;
}

// Writing a field notifies the dialog like typing does (textChanged, i.e. EN_CHANGE), so the
// coordinate look-up runs after each write into X, Y or Z.
void SetDlgItemValue(HWND hWnd, int id, int value) {
    if (QLineEdit *field = TextControl(hWnd, id)) field->setText(QString::number(value));
}

void SetDlgItemTextA(HWND hWnd, int id, const char *text) {
    if (QLineEdit *field = TextControl(hWnd, id))
        field->setText(QString::fromStdString(NameToUtf8(text)));
}

// The combo box's list gets the plain files of the folder, by name; folders, hidden files
// and anything that is not a regular file stay out, as with a read-write directory listing.
// The folder is read by bytes, so that maps named in code page 932 are listed too (shown
// decoded); Qt's own listing leaves them out.
void DlgDirListComboBoxA(HWND hWnd, const char *path, int id) {
    auto *list = DialogOf(hWnd)->findChild<QListWidget *>(QStringLiteral("IDC_%1_list").arg(id));
    if (!list) return;
    list->clear();
    QStringList names;
    for (const std::string &name : PlainFilesOf(path))
        if (name[0] != '.') names << QString::fromStdString(NameToUtf8(name));
    names.sort();
    list->addItems(names);
}

void DestroyWindow(HWND hWnd) {
    DialogOf(hWnd)->done(0);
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

namespace {

// Turns the window's events into the dialog procedure's messages. Escape is the IDCANCEL
// command (the Load button's id), not a way out; the close box and Alt+F4, which Windows
// gives every dialog with a system menu, send WM_CLOSE. Without a window manager nobody
// else turns Alt+F4 into a close, so the dialog does it itself.
class MapDialogWindow : public QDialog {
  public:
    explicit MapDialogWindow(QWidget *owner) : QDialog(owner) {}

  protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            DialogFunc(this, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
        if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::AltModifier) {
            DialogFunc(this, WM_CLOSE, 0, 0);
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent *e) override {
        if (isVisible()) DialogFunc(this, WM_CLOSE, 0, 0);
        e->accept();
    }

  public:
    Ui::MapDialog ui_;
};

} // namespace

QDialog *CreateMapDialog(HWND owner) {
    auto *dialog = new MapDialogWindow(static_cast<QWidget *>(owner));
    dialog->ui_.setupUi(dialog);
    HWND hWnd = dialog;

    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        const int id = button->objectName().mid(4).toInt();
        QObject::connect(button, &QPushButton::clicked, dialog, [hWnd, id] {
            DialogFunc(hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        });
    }
    for (int id : {IDC_X, IDC_Y, IDC_Z, IDC_NO, IDC_CP, IDC_LINE}) {
        QObject::connect(TextControl(hWnd, id), &QLineEdit::textChanged, dialog, [hWnd, id] {
            DialogFunc(hWnd, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), 0);
        });
    }
    // A simple combo box copies the list item the user picks into its edit line.
    QObject::connect(dialog->ui_.IDC_1005_list, &QListWidget::currentTextChanged,
                     dialog->ui_.IDC_1005_edit, &QLineEdit::setText);

    if (DialogFunc(hWnd, WM_INITDIALOG, 0, 0)) {
        // The first tab stop takes the focus with its text selected, so typing replaces it.
        dialog->ui_.IDC_1001->setFocus(Qt::TabFocusReason);
        dialog->ui_.IDC_1001->selectAll();
    }
    return dialog;
}

void ShowCellInMapDialog(QDialog *dialog, const Data *cell) {
    HWND hWnd = dialog;
    // The fields show the cell itself: the coordinate look-up, which a map in any order
    // can mislead and which warns about coordinates outside the grid, is left out.
    for (int id : {IDC_X, IDC_Y, IDC_Z, IDC_NO, IDC_CP}) {
        QLineEdit *field = TextControl(hWnd, id);
        const QSignalBlocker quiet(field);
        const int value = id == IDC_X    ? cell->X
                          : id == IDC_Y  ? cell->Y
                          : id == IDC_Z  ? cell->Z
                          : id == IDC_NO ? CellNO(cell->Code)
                                         : CellCP(cell->Code);
        field->setText(QString::number(value));
    }
    TextControl(hWnd, IDC_X)->selectAll();
}

// Dialog units to pixels for the dialog's font, as Windows converts them (MulDiv by the base
// units 7 x 14 over 4 x 8, rounded half away from zero); res/map_dialog.ui uses the same.
static int DialogUnitsToPixelsX(int x) { return (x * 7 + (x < 0 ? -2 : 2)) / 4; }
static int DialogUnitsToPixelsY(int y) { return (y * 14 + (y < 0 ? -4 : 4)) / 8; }

// The template's position, in dialog units.
constexpr int TemplateX = 0;
constexpr int TemplateY = 0;

void OpenMapDialog(HWND owner, HWND view, const Data *cell) {
    QDialog *dialog = CreateMapDialog(owner);
    if (cell) ShowCellInMapDialog(dialog, cell);
    if (const auto *main = static_cast<QWidget *>(view)) {
        const QPoint at(DialogUnitsToPixelsX(TemplateX), DialogUnitsToPixelsY(TemplateY));
        dialog->move(main->mapToGlobal(at));
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    delete dialog;
}
