// The editor as a real window under X: start it, answer its start-up box, press Escape.
#include "view_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// For a single-quoted shell word.
std::string Escape(const std::string &s) {
    std::string out;
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
}

// Waits (at most 30 seconds) for a visible window of process pid titled title. xdotool
// gives up at the first X error, which a window of a test running beside this one raises
// when it goes away in the middle of the search: the search is run again until the deadline.
bool WaitForWindow(int pid, const std::string &title) {
    std::string find = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                       " --name '^" + title + "$' >/dev/null 2>&1";
    std::string cmd = "for n in $(seq 60); do " + find + " && exit 0; sleep 0.5; done; exit 1";
    return std::system(("timeout 40 bash -c '" + Escape(cmd) + "'").c_str()) == 0;
}

// Sends key straight to process pid's visible window titled title (no focus needed, as
// windows of tests running beside this one may take it), again every half second until that
// window is gone or, with the main window, the process has ended; at most 30 seconds.
int PressUntilGone(int pid, const std::string &title, const std::string &key) {
    std::string find = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                       " --name '^" + title + "$'";
    std::string cmd = "for n in $(seq 60); do w=$(" + find + " | head -1); "
                      "[ -z \"$w\" ] && exit 0; "
                      "xdotool key --window $w " + key + " 2>/dev/null; sleep 0.5; "
                      "done; exit 1";
    return std::system(("timeout 40 bash -c '" + Escape(cmd) + "'").c_str());
}

}  // namespace

TEST(ViewWindow, EscapeBeforeAnyMapWasLoadedQuitsWithExitCode0) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
    ScratchDir dir;
    int pid = StartMapforge(dir.Path, {});
    // However the test ends, the editor does not outlive it.
    struct Reaper {
        int pid;
        ~Reaper() {
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};
    // Start-up reports the working directory in a box ("取得") before the view runs.
    ASSERT_TRUE(WaitForWindow(pid, "SUCCESS"));
    ASSERT_EQ(PressUntilGone(pid, "SUCCESS", "Return"), 0);
    // The title names the map's file; before any it is untitled.
    ASSERT_TRUE(WaitForWindow(pid, "無題 - Direct X"));
    ASSERT_EQ(PressUntilGone(pid, "無題 - Direct X", "Escape"), 0);
    ProcessResult r = WaitMapforge(pid, dir.Path, 30000);
    reaper.pid = 0;
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
}
