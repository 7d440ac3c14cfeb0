// The dialog backend of the running editor: QMessageBox and QFileDialog (Qt's own dialog, not
// the desktop's, so it looks and behaves the same everywhere). It needs a QApplication;
// install it with SetDialogBackend(QtDialogBackend()). Like the Win32 dialogs, a file dialog
// that returns a file makes that file's folder the current directory unless the flags hold
// OFN_NOCHANGEDIR, and a Yes/No box does not answer Escape. The open dialog also lists, below
// Qt's own list, the files whose names are not UTF-8 (Qt leaves them out) and returns the
// chosen one's name as its bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"

const DialogBackend *QtDialogBackend();

// A Win32 filter list (NUL-terminated description and pattern strings in pairs, ending with
// an empty string) as Qt name filters "description (patterns)" joined with ";;". Several
// patterns of one pair ("*.a;*.b") become Qt's space-separated form. A description that
// already ends with its patterns in parentheses is kept as it is.
std::string QtNameFilters(const char *filter);

// The maps opened or saved last (full paths, newest first), which the open dialog offers as
// its history and in its sidebar by their folders; set by the shell, null for none.
void SetOpenDialogRecent(std::vector<std::string> (*recent)());
