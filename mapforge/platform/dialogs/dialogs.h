// Modal message boxes and the common open/save file dialogs, in the shape of the Win32
// calls the editor's map code was written against. The map code calls these functions;
// which implementation answers is chosen at run time with SetDialogBackend:
//   - the Qt backend (QMessageBox, QFileDialog) in the running editor,
//   - a backend that writes boxes to standard error, for off-screen rendering,
//   - a scripted backend in tests, which records every box and answers as told.
// Until a backend is set, boxes go to standard error and file dialogs are cancelled.
#pragma once

// An owner window for a modal box or dialog; null for none. (Qt backend: a QWidget*.)
using HWND = void *;

// Message box styles and answers, with their Win32 values.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal box (texts are UTF-8) and returns the button pressed.
int MessageBoxA(HWND owner, const char *text, const char *caption, unsigned style);

// File dialog flags, with their Win32 values.
constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
constexpr unsigned OFN_HIDEREADONLY = 0x4;
constexpr unsigned OFN_NOCHANGEDIR = 0x8;
constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

// The subset of Win32's OPENFILENAMEA that the editor fills. lpstrFilter is a list of
// description/pattern pairs, each string NUL-terminated and the list ending with one more
// NUL. lpstrFile holds the initial file name on entry and the chosen full path on return;
// lpstrFileTitle receives the chosen file's name without its folder.
struct OPENFILENAMEA {
    unsigned lStructSize;
    HWND hwndOwner;
    const char *lpstrFilter;
    char *lpstrFile;
    unsigned nMaxFile;
    char *lpstrFileTitle;
    unsigned nMaxFileTitle;
    const char *lpstrTitle;
    unsigned Flags;
    // The extension (without the dot) a save dialog adds to a name typed without one; null:
    // none.
    const char *lpstrDefExt;
};

// Both return true when the user chose a file (lpstrFile and lpstrFileTitle then hold it; the
// title cut to its size); false when the dialog was cancelled or failed, in which case
// neither buffer is touched. CommDlgExtendedError tells the two apart.
bool GetOpenFileNameA(OPENFILENAMEA *ofn);
bool GetSaveFileNameA(OPENFILENAMEA *ofn);

// Why the last file dialog returned no file: 0 when the user cancelled it, else the failure.
constexpr unsigned FNERR_BUFFERTOOSMALL = 0x3003;  // the chosen path does not fit lpstrFile
unsigned CommDlgExtendedError();
// For backends: the failure of the file dialog now returning false.
void SetCommDlgExtendedError(unsigned code);

struct DialogBackend {
    int (*message_box)(HWND owner, const char *text, const char *caption, unsigned style);
    bool (*open_file)(OPENFILENAMEA *ofn);
    bool (*save_file)(OPENFILENAMEA *ofn);
};

// Installs the backend that answers from now on (the pointer must stay valid); null goes
// back to the standard-error default.
void SetDialogBackend(const DialogBackend *backend);

// The standard-error backend: a box is printed as "caption: text" (control characters as
// \xNN) and answered with its first button (IDOK, or IDYES for a yes/no or yes/no/cancel
// box); file dialogs are cancelled.
extern const DialogBackend StderrDialogBackend;
