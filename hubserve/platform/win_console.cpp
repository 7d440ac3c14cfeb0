// The console on Win32: key events read from the console input without waiting (End stops
// the server, Escape the chat server), output that a pipe sees line by line, the console's
// control events (Ctrl+C, Ctrl+Break, closing the window) turned into a flag, and the
// process's end.
#include "platform.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static HANDLE In = nullptr;    // the console input while Raw
static DWORD SavedMode;        // its mode before ConsoleOpen; valid while Raw
static int Raw = 0;            // 1 while the console input is in raw mode
static UINT SavedOutputCp = 0; // the console's code pages before ConsoleLineBuffered; 0: untouched
static UINT SavedInputCp = 0;
static unsigned char Pending[4]; // UTF-8 bytes of a typed character not yet returned
static int PendingLen = 0;

void ConsoleClose() {
    if (Raw) {
        SetConsoleMode(In, SavedMode);
        Raw = 0;
    }
}

static void CodePagesRestore() {
    if (!SavedOutputCp) return;
    SetConsoleOutputCP(SavedOutputCp);
    SetConsoleCP(SavedInputCp);
    SavedOutputCp = 0;
}

int ConsoleOpen() {
    if (Raw) return CONSOLE_KEYS;
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    // A console has no background jobs: the keys are read whenever standard input is one.
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode))
        return CONSOLE_NOT_TERMINAL;
    // Keys only: no line editing, no echo, no mouse or window events. Processed input stays
    // on, so Ctrl+C still arrives as a control event.
    DWORD raw = (mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                          ENABLE_WINDOW_INPUT)) |
                ENABLE_PROCESSED_INPUT;
    if (!SetConsoleMode(h, raw)) return CONSOLE_NOT_TERMINAL;
    In = h;
    SavedMode = mode;
    Raw = 1;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(ConsoleClose);
    }
    return CONSOLE_KEYS;
}

static void Drop(int n) {
    std::memmove(Pending, Pending + n, PendingLen - n);
    PendingLen -= n;
}

int ConsoleKeyRead() {
    if (!Raw) return KEY_NONE;
    while (PendingLen == 0) {
        DWORD n = 0;
        if (!GetNumberOfConsoleInputEvents(In, &n) || n == 0) return KEY_NONE;
        INPUT_RECORD rec;
        DWORD got = 0;
        if (!ReadConsoleInputW(In, &rec, 1, &got) || got == 0) return KEY_NONE;
        if (rec.EventType != KEY_EVENT || !rec.Event.KeyEvent.bKeyDown) continue;
        WORD vk = rec.Event.KeyEvent.wVirtualKeyCode;
        if (vk == VK_END) return KEY_END;
        if (vk == VK_ESCAPE) return KEY_ESCAPE;
        WCHAR c = rec.Event.KeyEvent.uChar.UnicodeChar;
        if (c == 0) continue; // Shift, the arrows and other keys that type nothing
        // A character comes back as its UTF-8 bytes, one per call, as a terminal gives it.
        int len = WideCharToMultiByte(CP_UTF8, 0, &c, 1, reinterpret_cast<char *>(Pending),
                                      sizeof Pending, nullptr, nullptr);
        PendingLen = len > 0 ? len : 0;
    }
    int key = Pending[0];
    Drop(1);
    return key;
}

void ConsoleLineBuffered() {
    // The C runtime takes _IOLBF for full buffering, so nothing is buffered at all.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    DWORD mode;
    if (SavedOutputCp || !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
    // The program's texts are UTF-8, as a terminal shows them.
    SavedOutputCp = GetConsoleOutputCP();
    SavedInputCp = GetConsoleCP();
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    std::atexit(CodePagesRestore);
}

void ProcessExit(int status) {
    // Other threads may still be running (the relay client's receive loop never ends) or hold
    // the C runtime's locks (a read of standard input): no exit handlers and no DLL detach,
    // which could wait on such a lock for ever. Give the console back, flush, and go.
    ConsoleClose();
    CodePagesRestore();
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;)
        Sleep(INFINITE); // never reached: the process is gone
}

// Set by the handler, never cleared; read by the threads that poll for a stop.
static std::atomic<int> StopSeen{0};

static BOOL WINAPI OnControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        StopSeen.store(1);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        StopSeen.store(1);
        // Windows ends the process as soon as this handler returns (at the latest some seconds
        // later): wait here, so the program's own shutdown (its last lines, the log) runs first
        // and ends the process.
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

void StopSignalsCatch() {
    SetConsoleCtrlHandler(OnControl, TRUE);
}

// Windows runs the handler on a thread of its own, never inside one of ours, so there is
// nothing to hold back: the flag is set either way.
void StopSignalsHold() {
    StopSignalsCatch();
}

int StopSignalSeen() {
    return StopSeen.load();
}

int ListSignalSeen() {
    return 0;
}

// Windows has no SIGINT or SIGTERM to send: its console's keys are the way.
const char *const STOP_SIGNALS_TEXT = "Ctrl+C or Ctrl+Break";

int ConsoleWrite(const char *data, int len) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return static_cast<int>(ERROR_INVALID_HANDLE);
    // In pieces that end at a line end, each LF preceded by a CR.
    char buf[1024];
    int i = 0;
    while (i < len) {
        int n = 0;
        while (i < len && n < static_cast<int>(sizeof buf) - 2) {
            if (data[i] == '\n') buf[n++] = '\r';
            buf[n++] = data[i++];
        }
        for (int at = 0; at < n;) {
            DWORD put = 0;
            if (!WriteFile(out, buf + at, static_cast<DWORD>(n - at), &put, nullptr))
                return static_cast<int>(GetLastError());
            if (put == 0) return static_cast<int>(ERROR_WRITE_FAULT);
            at += static_cast<int>(put);
        }
    }
    return 0;
}
