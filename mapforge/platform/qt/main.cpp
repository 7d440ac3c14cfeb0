/*
 * Hands the process's arguments to WinMain and returns its result.
 */
#include "platform/qt/qt_main.h"

int main(int argc, char **argv) { return WinMain(argc, argv); }
