// Between the Win32 shell's two halves: the files that include <windows.h> (the window and
// its WGL context, the boxes, the dialogs, GDI and WIC) and those that include the editor's
// headers, whose Win32-shaped names (HWND, MessageBoxA, VK_ codes) are their own and clash
// with <windows.h>'s. Only plain types cross; a window is a void *.
#pragma once

#include <string>

// The window half (win32_window.cpp).

// Creates the main window (client size w x h, shown) with a WGL context for the device and
// makes it current. False when no context can be had; the window is gone again by then.
bool Win32WindowOpen(int width, int height);
void *Win32MainWindow();
void Win32MakeWindowCurrent();
void Win32WindowClose();
void Win32SetWindowTitle(const char *utf8);
// The message loop: frames back to back while no message waits. Returns WM_QUIT's code.
int Win32RunLoop();
void Win32PostQuit(int code);
// The folder the program lies in, as its bytes (the system's code page).
std::string Win32ProgramFolder();

// Boxes and file dialogs (win32_dialogs.cpp): texts are UTF-8, file names in the system's
// code page, as the editor's dialogs.h describes them.
int Win32MessageBox(void *owner, const char *text, const char *caption, unsigned style);
// save: the save dialog, else the open one. *error: CommDlgExtendedError() when it fails.
bool Win32FileDialog(bool save, void *owner, const char *filter, char *file, unsigned maxFile,
                     char *fileTitle, unsigned maxFileTitle, const char *title, unsigned flags,
                     const char *defExt, unsigned *error);

// The open dialog's first folder from now on (GetOpenFileNameA's lpstrInitialDir; "" for the
// system's choice).
void Win32OpenDialogFolder(const std::string &folder);

// The editor half (win32_editor.cpp).

// Whether frames wait: no device yet.
bool EditorFramesHeld();
void EditorFrame();
void EditorSurfaceSize(int width, int height);
void EditorKeyDown(void *window, int vk, bool ctrl, bool shift, bool repeat);
void EditorKeyUp(int vk);
void EditorFocusLost();
// The close box or Alt+F4: unsaved work is asked about; when the window may go (true), the
// message loop ends, and the window goes after it.
bool EditorMayClose(void *window);
// Positions in client pixels of a client area of this size.
void EditorMouseMove(int x, int y, int width, int height);
// button: 0 left, 1 right, 2 middle.
void EditorButtonDown(int button, int x, int y, int width, int height, bool ctrl, bool shift,
                      bool alt);
void EditorButtonUp(int button, int x, int y, int width, int height, bool shift);
void EditorWheel(int delta);
void EditorMouseLeft();
// A map file dropped on the window (its name's bytes).
void EditorDropped(void *window, const char *path);
