// Dispatch of message boxes and file dialogs to the backend in force, and the standard-error
// backend used before a window exists and when rendering off screen.
#include "platform/dialogs/dialogs.h"

#include <cstdio>
#include <string>

#include "platform/files/name_text.h"

namespace {

int StderrMessageBox(HWND, const char *text, const char *caption, unsigned style) {
    // Texts carry names from files; their control characters must not reach a terminal.
    const std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "");
    std::fprintf(stderr, "%s\n", EscapeControls(line).c_str());
    // Nobody is there to answer, so the box takes its first button, as Enter would.
    const unsigned buttons = style & 0xF;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

bool StderrFileDialog(OPENFILENAMEA *) {
    return false;
}

const DialogBackend *Current = &StderrDialogBackend;
// What the last file dialog that returned no file failed with (0: it was cancelled).
unsigned LastDialogError;

} // namespace

const DialogBackend StderrDialogBackend = {StderrMessageBox, StderrFileDialog, StderrFileDialog};

void SetDialogBackend(const DialogBackend *backend) {
    Current = backend ? backend : &StderrDialogBackend;
}

int MessageBoxA(HWND owner, const char *text, const char *caption, unsigned style) {
    return Current->message_box(owner, text, caption, style);
}

bool GetOpenFileNameA(OPENFILENAMEA *ofn) {
    LastDialogError = 0;
    return Current->open_file(ofn);
}

bool GetSaveFileNameA(OPENFILENAMEA *ofn) {
    LastDialogError = 0;
    return Current->save_file(ofn);
}

unsigned CommDlgExtendedError() { return LastDialogError; }

void SetCommDlgExtendedError(unsigned code) { LastDialogError = code; }
