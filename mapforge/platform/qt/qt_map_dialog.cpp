// The map dialog as a Qt window, and the dialog controls (dialog_controls.h) on Qt widgets:
// every control keeps its resource id as its object name, IDC_<id>.
#include "platform/qt/qt_map_dialog.h"

#include "platform/dialogs/dialog_controls.h"
#include "platform/files/name_text.h"
#include "view/map_dialog.h"
#include "ui_map_dialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

namespace {

QDialog *DialogOf(HWND hWnd) {
    return static_cast<QDialog *>(hWnd);
}

// The text control behind an id: an edit field, or the edit line of the combo box.
QLineEdit *TextControl(HWND hWnd, int id) {
    const QString name =
        id == IDC_FILES ? QStringLiteral("IDC_%1_edit").arg(id) : QStringLiteral("IDC_%1").arg(id);
    return DialogOf(hWnd)->findChild<QLineEdit *>(name);
}

QListWidget *ComboList(HWND hWnd, int id) {
    return DialogOf(hWnd)->findChild<QListWidget *>(QStringLiteral("IDC_%1_list").arg(id));
}

} // namespace

// A field is read as WM_GETTEXT reads it: the characters that fit the buffer.
unsigned GetDlgItemTextA(HWND hWnd, int id, char *text, int max) {
    if (max <= 0)
        return 0;
    const QLineEdit *field = TextControl(hWnd, id);
    const QByteArray bytes = field ? field->text().left(max - 1).toUtf8() : QByteArray();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()),
                                                static_cast<std::size_t>(max - 1));
    std::memcpy(text, bytes.constData(), n);
    text[n] = '\0';
    return static_cast<unsigned>(n);
}

// Names are shown decoded: a code page 932 name is no UTF-8.
void SetDlgItemTextA(HWND hWnd, int id, const char *text) {
    if (QLineEdit *field = TextControl(hWnd, id))
        field->setText(QString::fromStdString(NameToUtf8(text)));
}

void SetDlgItemTextQuietA(HWND hWnd, int id, const char *text) {
    if (QLineEdit *field = TextControl(hWnd, id)) {
        const QSignalBlocker quiet(field);
        field->setText(QString::fromStdString(NameToUtf8(text)));
    }
}

void SelectDlgItemText(HWND hWnd, int id) {
    if (QLineEdit *field = TextControl(hWnd, id))
        field->selectAll();
}

void ComboResetContent(HWND hWnd, int id) {
    if (QListWidget *list = ComboList(hWnd, id))
        list->clear();
}

void ComboAddString(HWND hWnd, int id, const char *text) {
    QListWidget *list = ComboList(hWnd, id);
    if (!list)
        return;
    // Into its place in the order sortItems() keeps, found by halving: a folder of thousands
    // of maps is listed without sorting the list again for each.
    const QString item = QString::fromStdString(NameToUtf8(text));
    int low = 0, high = list->count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (list->item(mid)->text() < item)
            low = mid + 1;
        else
            high = mid;
    }
    list->insertItem(low, item);
}

void EndDialog(HWND hWnd, int result) {
    DialogOf(hWnd)->done(result);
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
