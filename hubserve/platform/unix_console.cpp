// The console: raw, non-blocking key reads from a terminal (the End key stops the server,
// Escape the chat server), line-buffered output, and stop signals turned into a flag.
#include "platform.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

static termios SavedMode;             // the terminal's mode before raw mode; valid while Raw
static volatile sig_atomic_t Raw = 0; // 1 while standard input is in our raw mode
static int Wanted = 0;                // ConsoleOpen found a terminal: read keys when in front
static unsigned char Pending[64];     // bytes read but not yet turned into keys
static int PendingLen = 0;

// Whether this process is the terminal's foreground job. A background job that changes the
// terminal's mode or reads from it is stopped (SIGTTOU, SIGTTIN), so it must do neither.
static bool Foreground() {
    pid_t fg = tcgetpgrp(STDIN_FILENO);
    return fg != -1 && fg == getpgrp();
}

// Calls the terminal with SIGTTOU and SIGTTIN held off in this thread: should the job be sent
// to the background between the look and the call, the call fails instead of stopping it.
static sigset_t HoldJobSignals() {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigaddset(&block, SIGTTIN);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    return old;
}

static void ReleaseJobSignals(const sigset_t &old) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

static int TermSet(const termios *mode) {
    sigset_t old = HoldJobSignals();
    int r = tcsetattr(STDIN_FILENO, TCSANOW, mode);
    ReleaseJobSignals(old);
    return r;
}

void ConsoleClose() {
    // In the background the shell has taken the terminal back (it restores its own mode when
    // it stops a job): the mode there is no longer ours to restore.
    if (Raw && Foreground()) TermSet(&SavedMode);
    Raw = 0;
}

// Raw mode while in front: set it when it is not (yet, or again: the shell puts its own mode
// back when the job is stopped and brought back with fg).
static void RawEnsure() {
    termios now;
    if (tcgetattr(STDIN_FILENO, &now) != 0) return;
    if (Raw && !(now.c_lflag & (ICANON | ECHO))) return;
    if (!Raw) SavedMode = now;
    termios raw = now;
    // Keys only: no echo, no line editing. ISIG stays on so Ctrl-C still stops the server.
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (TermSet(&raw) != 0) return;
    if (!Raw) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            atexit(ConsoleClose);
        }
    }
    Raw = 1;
}

int ConsoleOpen() {
    if (!isatty(STDIN_FILENO)) return CONSOLE_NOT_TERMINAL;
    Wanted = 1;
    if (!Foreground()) return CONSOLE_BACKGROUND;
    RawEnsure();
    return CONSOLE_KEYS;
}

static void Fill(int wait_ms) {
    if (PendingLen >= static_cast<int>(sizeof Pending)) return;
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return;
    sigset_t old = HoldJobSignals();
    ssize_t n = read(STDIN_FILENO, Pending + PendingLen, sizeof Pending - PendingLen);
    ReleaseJobSignals(old);
    if (n > 0) PendingLen += static_cast<int>(n);
}

static void Drop(int n) {
    memmove(Pending, Pending + n, PendingLen - n);
    PendingLen -= n;
}

// End arrives as ESC [ F, ESC O F, ESC [ 4 ~, ESC [ 8 ~ or, with modifiers, ESC [ 1 ; m F,
// depending on the terminal.
static int Sequence() {
    // Length of a complete escape sequence at the front of Pending, 0 if it is incomplete.
    if (PendingLen < 2) return 0;
    if (Pending[1] == 'O') return PendingLen >= 3 ? 3 : 0;
    if (Pending[1] != '[') return 1;
    for (int i = 2; i < PendingLen; i++)
        if (Pending[i] >= 0x40 && Pending[i] <= 0x7e) return i + 1;
    return 0;
}

int ConsoleKeyRead() {
    if (!Wanted) return KEY_NONE;
    if (!Foreground()) {
        Raw = 0; // see ConsoleClose
        PendingLen = 0;
        return KEY_NONE;
    }
    RawEnsure();
    if (!Raw) return KEY_NONE;
    Fill(0);
    if (PendingLen == 0) return KEY_NONE;
    unsigned char c = Pending[0];
    if (c != 27) {
        Drop(1);
        return c;
    }
    int len = Sequence();
    // A lone ESC is Escape; the rest of a sequence that was split arrives within a few ms.
    for (int tries = 0; len == 0 && tries < 5 && PendingLen < static_cast<int>(sizeof Pending);
         tries++) {
        int before = PendingLen;
        Fill(10);
        if (PendingLen == before) break;
        len = Sequence();
    }
    if (PendingLen == 1 || len == 1) {
        Drop(1);
        return KEY_ESCAPE;
    }
    if (len == 0) len = PendingLen; // a broken sequence: skip it whole
    bool end = false;
    if (len == 3 && (Pending[1] == 'O' || Pending[1] == '[') && Pending[2] == 'F') end = true;
    if (len == 4 && Pending[1] == '[' && (Pending[2] == '4' || Pending[2] == '8') &&
        Pending[3] == '~')
        end = true;
    if (len >= 6 && Pending[1] == '[' && Pending[2] == '1' && Pending[3] == ';' &&
        Pending[len - 1] == 'F')
        end = true;
    Drop(len);
    return end ? KEY_END : KEY_NONE;
}

void ConsoleLineBuffered() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
}

// Set by the handler, never cleared. Read from another thread than the one the signal lands
// on, so it must be an atomic (lock-free, hence safe in a handler), not just sig_atomic_t.
static std::atomic<int> StopSeen{0};
static_assert(std::atomic<int>::is_always_lock_free);

static void OnStop(int) {
    StopSeen.store(1);
}

static std::atomic<int> ListAsked{0};
static void OnList(int) {
    ListAsked.store(1);
}

void StopSignalsCatch() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // The terminal went away (its window closed, an ssh session dropped): stop as for SIGTERM,
    // with the program's own last lines, rather than die without a word.
    sigaction(SIGHUP, &sa, nullptr);
    struct sigaction la;
    memset(&la, 0, sizeof la);
    la.sa_handler = OnList;
    sigemptyset(&la.sa_mask);
    sigaction(SIGUSR1, &la, nullptr);
    // A peer that vanished must not kill the process through a send.
    signal(SIGPIPE, SIG_IGN);
}

static sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1);
    return set;
}

// Set before the holding program starts its threads, so they read it after it was written.
static bool Held = false;

void StopSignalsHold() {
    StopSignalsCatch();
    sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    Held = true;
}

int StopSignalSeen() {
    if (Held) {
        sigset_t set = StopSet();
        timespec now = {0, 0};
        for (int sig; (sig = sigtimedwait(&set, nullptr, &now)) > 0;) {
            if (sig == SIGUSR1)
                ListAsked.store(1);
            else
                StopSeen.store(1);
        }
    }
    return StopSeen.load();
}

int ListSignalSeen() {
    StopSignalSeen(); // takes what is pending, SIGUSR1 included
    return ListAsked.exchange(0);
}

const char *const STOP_SIGNALS_TEXT = "SIGINT or SIGTERM";

int ConsoleWrite(const char *data, int len) {
    while (len > 0) {
        ssize_t n = write(STDOUT_FILENO, data, static_cast<size_t>(len));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        data += n;
        len -= static_cast<int>(n);
    }
    return 0;
}
