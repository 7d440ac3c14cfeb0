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

} // namespace

const DialogBackend StderrDialogBackend = {StderrMessageBox, StderrFileDialog, StderrFileDialog};

void SetDialogBackend(const DialogBackend *backend) {
    Current = backend ? backend : &StderrDialogBackend;
}

int MessageBoxA(HWND owner, const char *text, const char *caption, unsigned style) {
    return Current->message_box(owner, text, caption, style);
}

bool GetOpenFileNameA(OPENFILENAMEA *ofn) {
    return Current->open_file(ofn);
}

bool GetSaveFileNameA(OPENFILENAMEA *ofn) {
    return Current->save_file(ofn);
}
