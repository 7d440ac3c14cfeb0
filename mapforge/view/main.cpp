/*
 * Passes the command line to WinMain, whose result becomes the exit code.
 */
#include "view/win_main.h"

int main(int argc, char **argv) { return WinMain(argc, argv); }
