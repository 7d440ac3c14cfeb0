// The dialog backend of the running editor: QMessageBox and QFileDialog. It needs a
// QApplication; install it with SetDialogBackend(QtDialogBackend()).
#pragma once

#include <string>

#include "platform/dialogs.h"

const DialogBackend *QtDialogBackend();

// A Win32 filter list (NUL-terminated description and pattern strings in pairs, ending with
// an empty string) as Qt name filters "description (patterns)" joined with ";;". Several
// patterns of one pair ("*.a;*.b") become Qt's space-separated form.
std::string QtNameFilters(const char *filter);
