#include "platform/qt/qt_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/folder_list.h"
#include "platform/files/name_text.h"

namespace {

QStringList NameFilterList(const char *filter) {
    QStringList list;
    if (!filter) return list;
    const char *p = filter;
    while (*p) {
        const char *desc = p;
        p += std::strlen(p) + 1;
        const char *pattern = p;
        if (*pattern) p += std::strlen(p) + 1;
        const QString win32 = QString::fromUtf8(pattern);
        QString patterns = win32;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the description's last parentheses; a description that
        // already ends with them ("テキストファイル(*.txt)") must not get them a second time.
        QString text = QString::fromUtf8(desc);
        const QString shown = QLatin1Char('(') + win32 + QLatin1Char(')');
        if (!win32.isEmpty() && text.endsWith(shown))
            text.chop(shown.size());
        else
            text += QLatin1Char(' ');
        list << text + QLatin1Char('(') + patterns + QLatin1Char(')');
    }
    return list;
}

// Win32's Yes/No box has no answer for Escape (nor a Cancel button); Qt's would take it as No.
class Win32Box : public QMessageBox {
  public:
    Win32Box(QWidget *owner, bool yes_no) : QMessageBox(owner), yes_no_(yes_no) {}

  protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (yes_no_ && e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

  private:
    bool yes_no_;
};

int QtMessageBox(HWND owner, const char *text, const char *caption, unsigned style) {
    const bool yes_no = (style & 0xF) == MB_YESNO;
    Win32Box box(static_cast<QWidget *>(owner), yes_no);
    box.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    box.setText(QString::fromUtf8(text ? text : ""));
    switch (style & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // Yes / No / Cancel: Escape and the close box answer Cancel, as on Windows.
    const bool yes_no_cancel = (style & 0xF) == MB_YESNOCANCEL;
    if (yes_no) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else if (yes_no_cancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setWindowModality(Qt::ApplicationModal);
    const int answer = box.exec();
    if (yes_no) return answer == QMessageBox::Yes ? IDYES : IDNO;
    if (yes_no_cancel)
        return answer == QMessageBox::Yes ? IDYES : answer == QMessageBox::No ? IDNO : IDCANCEL;
    return IDOK;
}

// Copies a string into a caller's fixed buffer, cutting it to fit as the Win32 dialogs do.
void CopyOut(char *buf, unsigned size, const QByteArray &bytes) {
    if (!buf || size == 0) return;
    const std::size_t n = std::min<std::size_t>(bytes.size(), size - 1);
    std::memcpy(buf, bytes.constData(), n);
    buf[n] = '\0';
}

// Files whose names are not UTF-8 (code page 932 names from a Japanese Windows) are left out
// of Qt's listing. An open dialog lists them itself below its own list, decoded and under the
// selected filter; a double click or Enter on one chooses it by its bytes.
class UndecodedFiles {
  public:
    UndecodedFiles(const UndecodedFiles &) = delete;
    UndecodedFiles &operator=(const UndecodedFiles &) = delete;
    explicit UndecodedFiles(QFileDialog *dialog) : dialog_(dialog) {
        auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
        if (!grid) return;
        label_ = new QLabel(QStringLiteral("Shift_JIS の名前のファイル:"), dialog);
        list_ = new QListWidget(dialog);
        list_->setObjectName(QStringLiteral("undecodedFiles"));
        const int row = grid->rowCount();
        grid->addWidget(label_, row, 0, 1, grid->columnCount());
        grid->addWidget(list_, row + 1, 0, 1, grid->columnCount());
        QObject::connect(dialog, &QFileDialog::directoryEntered, list_, [this] { Refill(); });
        QObject::connect(dialog, &QFileDialog::filterSelected, list_, [this] { Refill(); });
        QObject::connect(list_, &QListWidget::itemActivated, list_, [this](QListWidgetItem *item) {
            chosen_ = folder_ + "/" + item->data(Qt::UserRole).toByteArray().toStdString();
            static_cast<QDialog *>(dialog_)->done(QDialog::Accepted); // public in QDialog
        });
    }

    void Refill() {
        if (!list_) return;
        list_->clear();
        folder_ = QFile::encodeName(dialog_->directory().absolutePath()).toStdString();
        // The patterns of the selected filter: "description (*.a *.b)".
        const QString filter = dialog_->selectedNameFilter();
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const QStringList patterns =
            open < 0 ? QStringList{QStringLiteral("*")}
                     : filter.mid(open + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::vector<std::pair<QString, std::string>> files;
        for (const std::string &name : PlainFilesOf(folder_)) {
            if (name[0] == '.' || IsUtf8(name)) continue;
            const QString shown = QString::fromStdString(NameToUtf8(name));
            if (QDir::match(patterns, shown)) files.emplace_back(shown, name);
        }
        std::sort(files.begin(), files.end());
        for (const auto &[shown, name] : files) {
            auto *item = new QListWidgetItem(shown, list_);
            item->setData(Qt::UserRole, QByteArray::fromStdString(name));
        }
        label_->setVisible(!files.empty());
        list_->setVisible(!files.empty());
    }

    // The chosen file's full path as bytes; empty when none of these was chosen.
    const std::string &Chosen() const { return chosen_; }

  private:
    QFileDialog *dialog_;
    QLabel *label_ = nullptr;
    QListWidget *list_ = nullptr;
    std::string folder_, chosen_;
};

std::vector<std::string> (*RecentMaps)();

// The recent maps' folders, each once, newest first: a map opened a while ago is a click
// away in the sidebar and the history. Qt keeps a dialog's sidebar and history in its own
// settings when the dialog goes: what they were is put back first (PutBackPlaces), so that
// a folder taken off the recent list leaves the dialog with it.
struct DialogPlaces {
    QList<QUrl> Sidebar;
    QStringList History;
};

DialogPlaces OfferRecentFolders(QFileDialog *dialog) {
    const DialogPlaces before = {dialog->sidebarUrls(), dialog->history()};
    if (!RecentMaps)
        return before;
    QStringList folders;
    for (const std::string &path : RecentMaps()) {
        const QString folder =
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath();
        if (!folders.contains(folder))
            folders.push_back(folder);
    }
    if (folders.isEmpty())
        return before;
    dialog->setHistory(folders);
    QList<QUrl> side = before.Sidebar;
    for (const QString &folder : folders)
        if (!side.contains(QUrl::fromLocalFile(folder)))
            side.push_back(QUrl::fromLocalFile(folder));
    dialog->setSidebarUrls(side);
    return before;
}

void PutBackPlaces(QFileDialog *dialog, const DialogPlaces &places) {
    dialog->setSidebarUrls(places.Sidebar);
    dialog->setHistory(places.History);
}

bool RunFileDialog(OPENFILENAMEA *ofn, bool save) {
    QFileDialog dialog(static_cast<QWidget *>(ofn->hwndOwner),
                       QString::fromUtf8(ofn->lpstrTitle ? ofn->lpstrTitle : ""));
    // Qt's own dialog behaves the same on every desktop and under Xvfb.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST))
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(ofn->Flags & OFN_OVERWRITEPROMPT));
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt)
        dialog.setDefaultSuffix(QString::fromUtf8(ofn->lpstrDefExt));
    const QStringList filters = NameFilterList(ofn->lpstrFilter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (ofn->lpstrFile && ofn->lpstrFile[0]) {
        QFileInfo start(QFile::decodeName(ofn->lpstrFile));
        if (start.isAbsolute()) dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    std::optional<UndecodedFiles> undecoded;
    std::optional<DialogPlaces> places;
    if (!save) {
        undecoded.emplace(&dialog);
        undecoded->Refill();
        places = OfferRecentFolders(&dialog);
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    const int result = dialog.exec();
    if (places)
        PutBackPlaces(&dialog, *places);
    if (result != QDialog::Accepted) return false;
    if (undecoded && !undecoded->Chosen().empty()) {
        const std::string &path = undecoded->Chosen();
        const std::size_t slash = path.rfind('/');
        if (path.size() >= ofn->nMaxFile) {
            SetCommDlgExtendedError(FNERR_BUFFERTOOSMALL);
            return false;
        }
        CopyOut(ofn->lpstrFile, ofn->nMaxFile, QByteArray::fromStdString(path));
        CopyOut(ofn->lpstrFileTitle, ofn->nMaxFileTitle,
                QByteArray::fromStdString(path.substr(slash + 1)));
        if (!(ofn->Flags & OFN_NOCHANGEDIR))
            QDir::setCurrent(QFile::decodeName(QByteArray::fromStdString(path.substr(0, slash))));
        return true;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;

    const QFileInfo file(chosen.first());
    // A path cut to fit would name another file: the dialog fails instead, as Win32's does.
    if (QFile::encodeName(file.absoluteFilePath()).size() >= static_cast<qsizetype>(ofn->nMaxFile)) {
        SetCommDlgExtendedError(FNERR_BUFFERTOOSMALL);
        return false;
    }
    CopyOut(ofn->lpstrFile, ofn->nMaxFile, QFile::encodeName(file.absoluteFilePath()));
    CopyOut(ofn->lpstrFileTitle, ofn->nMaxFileTitle, QFile::encodeName(file.fileName()));
    // The Win32 dialogs leave the process in the chosen file's folder unless told not to;
    // the map code relies on that when it opens the file by its bare title.
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) QDir::setCurrent(file.absolutePath());
    return true;
}

bool QtOpenFile(OPENFILENAMEA *ofn) {
    return RunFileDialog(ofn, false);
}
bool QtSaveFile(OPENFILENAMEA *ofn) {
    return RunFileDialog(ofn, true);
}

const DialogBackend Backend = {QtMessageBox, QtOpenFile, QtSaveFile};

} // namespace

void SetOpenDialogRecent(std::vector<std::string> (*recent)()) { RecentMaps = recent; }

const DialogBackend *QtDialogBackend() {
    return &Backend;
}

std::string QtNameFilters(const char *filter) {
    return NameFilterList(filter).join(QStringLiteral(";;")).toStdString();
}
