#include "view/shell.h"

int main(int argc, char **argv) { return WinMain(argc, argv); }
