// The editor as a user works it, for end-to-end tests: the real mapforge process on a private
// X server (Xvfb), driven by xdotool (pointer moves, clicks, wheel, keys) and by Xlib where
// xdotool cannot help (the close box's request, reading what the screen shows). A private
// server keeps other tests' windows from taking the keyboard focus.
#pragma once

#include <QImage>
#include <QRect>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/patience.h"

// Starts args (args[0] looked up in PATH) in dir with the environment additions env, standard
// output and error to output; keep_fd stays open in it. Its pid, or -1.
pid_t SpawnProcess(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   const std::filesystem::path &dir, const std::filesystem::path &output,
                   int keep_fd = -1);
// The exit code once the process ends within limit; -1 while it is still running then.
int WaitProcess(pid_t pid, std::chrono::milliseconds limit);
// Ends the process (SIGTERM, then SIGKILL) if it is running; pid becomes -1.
void StopProcess(pid_t &pid);

std::string ReadFileText(const std::filesystem::path &path);

// Waits up to limit (multiplied by Patience(), support/patience.h) until done() holds.
template <class F> bool WaitFor(F done, std::chrono::milliseconds limit);

class XSession {
  public:
    XSession() = default;
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;
    // Stops the server.
    ~XSession();

    // Starts a private Xvfb (1024 x 768, 24 bits) logging to log, trying again when it names
    // a display that cannot be reached. False when none could be had.
    bool Start(const std::filesystem::path &log);
    const std::string &Display() const { return display_; }
    // What a Qt program needs in its environment to show its windows here, with its user
    // settings in a folder beside the server's log (never the user's own).
    std::vector<std::string> Env() const;

    // Runs xdotool here; its standard output.
    std::string Xdo(const std::string &args) const;
    // The id of a visible window whose name matches the (extended) regular expression,
    // waiting up to limit; "" if there is none by then.
    std::string WaitWindow(const std::string &regex,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // Whether the window is gone (not visible any more) within limit.
    bool WaitGone(const std::string &id,
                  std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // The window's name (UTF-8).
    std::string Name(const std::string &id) const;
    // Gives the window the keyboard focus, as a window manager would on a click; false when it
    // does not have it within a few seconds.
    bool Focus(const std::string &id) const;
    // The window's contents as the screen shows them.
    QImage Grab(const std::string &id) const;
    // A window's place and size on the screen (without a window manager: its client area).
    QRect Geometry(const std::string &id) const;
    // What a window manager sends when the user clicks the window's close box.
    void CloseBox(const std::string &id) const;

  private:
    bool StartOnce(const std::filesystem::path &log);
    void StopServer();

    std::string display_;
    std::filesystem::path config_;  // XDG_CONFIG_HOME of the programs started here
    pid_t server_ = -1;
    void *xlib_ = nullptr; // the Display* of this process's own connection
};

template <class F> bool WaitFor(F done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit * Patience();
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
