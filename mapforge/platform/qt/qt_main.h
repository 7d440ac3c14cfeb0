// The program: its command line, then the window or off-screen rendering.
#pragma once

class QWidget;
struct CommandLine;

// The window's start-up (window, device, settings, Target, empty map, and the command
// line's map and camera) and its shutdown, either side of the event loop. WindowOpen is
// false when start-up failed; its box has been shown then.
bool WindowOpen(const CommandLine *cl);
void WindowClose();
// The main window while it exists, else null.
QWidget *MainWindow();

int WinMain(int argc, char **argv);
