// The Windows program's entry: the command line's words as the C runtime splits them, in the
// system's code page, as the "A" calls take names.
#include <windows.h>

#include <cstdlib>

int EditorMain(int argc, char **argv);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return EditorMain(__argc, __argv); }
