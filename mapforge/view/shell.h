// The application shell: start-up, the window and its key handling, the device globals and
// the shutdown, for the window and for off-screen rendering alike.
#pragma once

#include "platform/dialogs.h"
#include "platform/gl_device.h"

// Alive from start-up to shutdown.
extern GLDevice *lpD3DDevice;         // the device on the view's OpenGL context
extern OverlayFont *lpFont;           // the overlay font; null skips the overlay
extern D3DPRESENT_PARAMETERS param;   // kept for resetting the device
extern int adapter;                   // always 0, the default adapter
// Makes the device's context current (set by the window or the off-screen renderer): work
// outside a frame, such as loading meshes, may find another context current.
extern void (*MakeDeviceCurrent)();

// The window's message handling as Win32 hands it over; the Qt window calls it.
constexpr unsigned WM_DESTROY = 0x0002;
constexpr unsigned WM_KEYDOWN = 0x0100;
long WndFunc(HWND hwnd, unsigned msg, unsigned long wParam, long lParam);
// Ends the event loop (all nested ones too) with the given exit code.
void PostQuitMessage(int code);

// Steps after the device exists, shared by the window and off-screen rendering: the fixed
// render settings, light 0, the font, Target, the file name and the empty lists.
void StartUpAfterDevice();
// The exit sequence after the loop: Target, the slots, the lists, the font, the device.
void ShutDown();
// Loads a map file as the dialog's load does: fresh lists, FileName, DataLoad, the slots.
// False when name does not fit FileName.
bool LoadMapFile(const char *name);

// Asks Qt for the contexts the device needs: OpenGL 2.1 compatibility, 16-bit depth. Call
// before the QApplication is made.
void UseViewSurfaceFormat();

// The window's start-up (window, device, settings, Target, empty map, and the command
// line's map and camera) and its shutdown, either side of the event loop. WindowOpen is
// false when start-up failed; its box has been shown then.
struct CommandLine;
bool WindowOpen(const CommandLine *cl);
void WindowClose();
// The main window while it exists (a QWidget), else null.
class QWidget;
QWidget *MainWindow();

// The program: command line, window or off-screen rendering.
int WinMain(int argc, char **argv);
