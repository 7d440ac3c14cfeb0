// The Windows program's entry: the command line's words as the C runtime splits them, in the
// system's code page, as the "A" calls take names.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int EditorMain(int argc, char **argv);

// A window program started from a command prompt has no standard output: --help, --version
// and the messages of --render go to the prompt's console then, unless they are redirected.
static void UseParentConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool none = (!out || out == INVALID_HANDLE_VALUE) && (!err || err == INVALID_HANDLE_VALUE);
    if (!none || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    UseParentConsole();
    return EditorMain(__argc, __argv);
}
