#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

pid_t SpawnProcess(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   const fs::path &dir, const fs::path &output, int keep_fd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    for (const std::string &e : env)
        putenv(const_cast<char *>(e.c_str()));
    if (!output.empty()) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd) close(fd);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

int WaitProcess(pid_t pid, std::chrono::milliseconds limit) {
    int code = -1;
    WaitFor(
        [&] {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return r != 0;
        },
        limit);
    return code;
}

void StopProcess(pid_t &pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (WaitProcess(pid, 5s) < 0) {
        kill(pid, SIGKILL);
        WaitProcess(pid, 5s);
    }
    pid = -1;
}

std::string ReadFileText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

XSession::~XSession() {
    StopServer();
}

void XSession::StopServer() {
    if (xlib_) XCloseDisplay(static_cast<::Display *>(xlib_));
    xlib_ = nullptr;
    StopProcess(server_);
}

bool XSession::Start(const fs::path &log) {
    config_ = log.parent_path() / "config";
    // A server that named its display but cannot be reached (seen once on a loaded machine)
    // is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOnce(log)) return true;
        std::fprintf(stderr, "Xvfb on %s cannot be reached:\n%s\n", display_.c_str(),
                     ReadFileText(log).c_str());
        StopServer();
    }
    return false;
}

bool XSession::StartOnce(const fs::path &log) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    server_ = SpawnProcess({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                            "1024x768x24", "-nolisten", "tcp"},
                           {}, {}, log, fds[1]);
    close(fds[1]);
    std::string number;
    const auto end = std::chrono::steady_clock::now() + 20s * Patience();
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    display_ = ":" + number.substr(0, number.find('\n'));
    WaitFor([&] { return (xlib_ = XOpenDisplay(display_.c_str())) != nullptr; }, 5s);
    return xlib_ && !Xdo("getdisplaygeometry").empty();
}

std::vector<std::string> XSession::Env() const {
    std::vector<std::string> env = {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb",
                                    "XDG_CONFIG_HOME=" + config_.string()};
    // In sanitizer builds the editor's exit would report leaks of the Mesa driver, which is
    // unloaded by then: its frames have no module name for a suppression to match. The
    // editor's own leaks are checked in process by the view and dialog tests.
    if (const char *asan = std::getenv("ASAN_OPTIONS"))
        env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    return env;
}

std::string XSession::Xdo(const std::string &args) const {
    const std::string cmd = "DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

std::string XSession::WaitWindow(const std::string &regex, std::chrono::milliseconds limit) const {
    std::string id;
    WaitFor(
        [&] {
            std::istringstream ids(Xdo("search --onlyvisible --name '" + regex + "'"));
            return static_cast<bool>(ids >> id);
        },
        limit);
    return id;
}

bool XSession::WaitGone(const std::string &id, std::chrono::milliseconds limit) const {
    return WaitFor(
        [&] {
            std::istringstream ids(Xdo("search --onlyvisible --name '.*'"));
            std::string other;
            while (ids >> other)
                if (other == id) return false;
            return true;
        },
        limit);
}

std::string XSession::Name(const std::string &id) const {
    std::string name = Xdo("getwindowname " + id);
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

bool XSession::Focus(const std::string &id) const {
    return WaitFor(
        [&] {
            Xdo("windowfocus " + id);
            std::string focused = Xdo("getwindowfocus");
            while (!focused.empty() && focused.back() == '\n')
                focused.pop_back();
            return focused == id;
        },
        5s);
}

QImage XSession::Grab(const std::string &id) const {
    auto *dpy = static_cast<::Display *>(xlib_);
    const Window w = std::stoul(id);
    XWindowAttributes attr;
    if (!dpy || !XGetWindowAttributes(dpy, w, &attr)) return {};
    XImage *x = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(attr.width),
                          static_cast<unsigned>(attr.height), AllPlanes, ZPixmap);
    if (!x) return {};
    QImage img(attr.width, attr.height, QImage::Format_RGB32);
    for (int y = 0; y < attr.height; y++)
        for (int xx = 0; xx < attr.width; xx++) {
            const unsigned long p = XGetPixel(x, xx, y);
            img.setPixel(xx, y,
                         qRgb(static_cast<int>((p & x->red_mask) >> 16),
                              static_cast<int>((p & x->green_mask) >> 8),
                              static_cast<int>(p & x->blue_mask)));
        }
    XDestroyImage(x);
    return img;
}

void XSession::CloseBox(const std::string &id) const {
    auto *dpy = static_cast<::Display *>(xlib_);
    if (!dpy) return;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(id);
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, e.xclient.window, False, NoEventMask, &e);
    XFlush(dpy);
}

QRect XSession::Geometry(const std::string &id) const {
    std::istringstream shell(Xdo("getwindowgeometry --shell " + id));
    int v[4] = {};
    const char *keys[] = {"X", "Y", "WIDTH", "HEIGHT"};
    for (std::string line; std::getline(shell, line);)
        for (int k = 0; k < 4; k++)
            if (line.rfind(std::string(keys[k]) + "=", 0) == 0)
                v[k] = std::atoi(line.c_str() + line.find('=') + 1);
    return QRect(v[0], v[1], v[2], v[3]);
}
