#include "platform/qt_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstring>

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

int QtMessageBox(HWND owner, const char *text, const char *caption, unsigned style) {
    QMessageBox box(static_cast<QWidget *>(owner));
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
    const bool yes_no = (style & 0xF) == MB_YESNO;
    if (yes_no) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setWindowModality(Qt::ApplicationModal);
    const int answer = box.exec();
    if (yes_no) return answer == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

// Copies a string into a caller's fixed buffer, cutting it to fit as the Win32 dialogs do.
void CopyOut(char *buf, unsigned size, const QByteArray &bytes) {
    if (!buf || size == 0) return;
    const std::size_t n = std::min<std::size_t>(bytes.size(), size - 1);
    std::memcpy(buf, bytes.constData(), n);
    buf[n] = '\0';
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
    const QStringList filters = NameFilterList(ofn->lpstrFilter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (ofn->lpstrFile && ofn->lpstrFile[0]) {
        QFileInfo start(QFile::decodeName(ofn->lpstrFile));
        if (start.isAbsolute()) dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;

    const QFileInfo file(chosen.first());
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

const DialogBackend *QtDialogBackend() {
    return &Backend;
}

std::string QtNameFilters(const char *filter) {
    return NameFilterList(filter).join(QStringLiteral(";;")).toStdString();
}
