// Start-up timing for the start-up benchmark (bench/startup_bench.sh). With the environment
// variable MAPFORGE_STARTUP_TIMES set, the window's start-up writes each step it passes to
// standard error as "mapforge: startup STEP SECONDS" (the wall clock, seconds since 1970 to
// the microsecond), answers its message boxes as Enter would as soon as each has been drawn
// (so the time is the editor's and not the time a person takes to read), and quits once the
// first frame is on the screen. Without the variable all of it does nothing.
#pragma once

// Reads the variable; called first thing in main, before any step is marked.
void StartupTimesInit();
// Writes the step with the time now.
void StartupMark(const char *step);
// Whether the variable is set. The shell answers its boxes then, from the time its
// application exists (Qt: platform/qt/qt_main.cpp).
bool StartupTimesOn();
// The window drew a frame (not a held one) ...
void StartupFrameDrawn();
// ... and the window's contents reached the screen: the first time after a drawn frame, the
// last step is written and the editor quits.
void StartupFrameShown();
