// The editor as a real window under X: start it, answer its start-up box, press Escape.
//
// It runs on a private X server. xdotool sends a key to a window through the XTEST
// extension when that window has the focus, and XTEST delivers to whichever window has
// the focus when the key arrives: on a display shared with other tests, a window of theirs
// that took the focus in between got the Escape meant for the editor.
#include "view_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/x_session.h"

namespace {

using namespace std::chrono_literals;

// Sends key to the window again every half second until it is gone: a key that arrives
// before the window handles input is lost. False when it is still there after 30 seconds.
bool PressUntilGone(const XSession &x, const std::string &id, const std::string &key) {
    for (int n = 0; n < 60; ++n) {
        x.Xdo("key --window " + id + " " + key);
        if (x.WaitGone(id, 500ms)) return true;
    }
    return false;
}

// However the test ends, the editor does not outlive it.
struct Reaper {
    int pid;
    ~Reaper() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

TEST(ViewWindow, EscapeBeforeAnyMapWasLoadedQuitsWithExitCode0) {
    ScratchDir dir;
    XSession x;
    ASSERT_TRUE(x.Start(dir / ".xvfb.log")) << "no private Xvfb could be had";
    int pid = StartMapforge(dir.Path, {}, false, x.Env());
    Reaper reaper{pid};
    // Start-up reports the working directory in a box ("取得") before the view runs.
    const std::string box = x.WaitWindow("^SUCCESS$");
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(PressUntilGone(x, box, "Return"));
    // The title names the map's file; before any it is untitled.
    const std::string view = x.WaitWindow("^無題 - Direct X$");
    ASSERT_FALSE(view.empty());
    ASSERT_TRUE(PressUntilGone(x, view, "Escape"));
    ProcessResult r = WaitMapforge(pid, dir.Path, 30000);
    reaper.pid = 0;
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

// An X server without GLX (some remote desktops and forwarded displays): the editor cannot
// have OpenGL. It says so in its box, and ends with a failure once the box is answered,
// instead of crashing while the box waits.
TEST(ViewWindow, WithoutOpenGLTheBoxSaysSoAndTheEditorExits1) {
    ScratchDir dir;
    XSession x;
    ASSERT_TRUE(x.Start(dir / ".xvfb.log")) << "no private Xvfb could be had";
    std::vector<std::string> env = x.Env();
    env.push_back("QT_XCB_GL_INTEGRATION=none");
    int pid = StartMapforge(dir.Path, {}, false, env);
    Reaper reaper{pid};
    const std::string box = x.WaitWindow("^ERROR$");
    if (box.empty()) {
        ProcessResult r = WaitMapforge(pid, dir.Path, 1000);
        reaper.pid = 0;
        FAIL() << "no ERROR box; exit " << r.ExitCode << "\n" << r.Err;
    }
    ASSERT_TRUE(PressUntilGone(x, box, "Return"));
    ProcessResult r = WaitMapforge(pid, dir.Path, 30000);
    reaper.pid = 0;
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
}
