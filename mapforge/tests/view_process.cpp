/*
 * Runs the mapforge binary as a child process in a scratch folder and reads back what it leaves
 * there. StartMapforge and WaitMapforge meet through two files in that folder, .stdout and
 * .stderr: the child's output goes into them and the parent reads them once the child has been
 * reaped. Render builds on that pair to have a picture drawn and loaded. The pixel helpers then
 * tell where a world point falls in such a picture and compare colours with a tolerance.
 */
#include "view_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/patience.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // mkdtemp writes the folder's name over the X's in place, so it needs a writable string of its
    // own.
    std::string tmpl = (fs::temp_directory_path() / "mapforge-view-XXXXXX").string();
    char *made = mkdtemp(tmpl.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    Path = made;
}

ScratchDir::~ScratchDir() {
    // With an error_code, remove_all reports a failure there and does not throw out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(Path, ec);
}

void ScratchDir::Write(const std::string &name, const std::string &text) const {
    fs::path p = fs::path(Path) / name;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // process is started on it.
    std::ofstream(p, std::ios::binary) << text;
}

void ScratchDir::CopyFixture(const std::string &fixture, const std::string &name) const {
    fs::path p = fs::path(Path) / name;
    fs::create_directories(p.parent_path());
    fs::copy_file(fs::path(VIEW_TEST_DATA_DIR) / fixture, p, fs::copy_options::overwrite_existing);
}

int StartMapforge(const std::string &dir, const std::vector<std::string> &args,
                  bool unset_display, const std::vector<std::string> &env) {
    std::string errfile = dir + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        // _exit skips the exit handlers and the stdio buffers that fork copied from the test
        // process.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        int fd = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            dup2(fd, 2);
        fd = open((dir + "/.stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            dup2(fd, 1);
        if (unset_display) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
        }
        // The editor keeps its recent files in the user's settings: here, in the scratch
        // folder. A setting of env may name another.
        static std::string config;
        // putenv keeps the pointer and makes no copy: the string must live until execv.
        config = "XDG_CONFIG_HOME=" + dir + "/.config";
        putenv(config.data());
        // Set after the config folder, so a setting of the same name replaces it.
        for (const std::string &setting : env)
            putenv(const_cast<char *>(setting.c_str()));
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(MAPFORGE_BIN));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(MAPFORGE_BIN, argv.data());
        // Reached only when execv fails; the caller then sees exit code 127.
        _exit(127);
    }
    return pid;
}

ProcessResult WaitMapforge(int pid, const std::string &dir, int timeout_ms) {
    std::string errfile = dir + "/.stderr";
    ProcessResult r{-1, {}, {}, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeout_ms) * Patience();
    int status = 0;
    struct rusage usage {};
    for (;;) {
        // WNOHANG makes this a poll, and wait4 also fills in the resource usage of this one child.
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            // Death by a signal is told as shells do: signal 11 gives 139.
            r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child and gets its usage; ExitCode stays -1.
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.PeakRssKb = usage.ru_maxrss;
    r.ElapsedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
    std::ifstream in(errfile);
    r.Err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream out(dir + "/.stdout");
    r.Out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    return r;
}

ProcessResult RunMapforge(const std::string &dir, const std::vector<std::string> &args,
                          int timeout_ms, bool unset_display, const std::vector<std::string> &env) {
    return WaitMapforge(StartMapforge(dir, args, unset_display, env), dir, timeout_ms);
}

QImage Render(const ScratchDir &dir, const std::vector<std::string> &args,
              const std::vector<std::string> &env) {
    std::vector<std::string> all = {"--render", dir / "out.png"};
    all.insert(all.end(), args.begin(), args.end());
    ProcessResult r = RunMapforge(dir.Path, all, 60000, false, env);
    // LeakSanitizer's own stop-the-world tracer now and then crashes at exit ("Tracer caught
    // signal 11"), a fault of the sanitizer's runtime and no finding about the program (a leak
    // is reported otherwise): a picture is drawn again once then. Seen once in seven
    // sanitizer suites, never on demand.
    const auto has = [&r](const char *text) { return r.Err.find(text) != std::string::npos; };
    if (r.ExitCode != 0 && has("LeakSanitizer has encountered a fatal error") &&
        !has("ERROR: LeakSanitizer: detected memory leaks")) {
        std::fprintf(stderr, "the sanitizer's tracer failed at exit; drawing again:\n%s\n",
                     r.Err.c_str());
        r = RunMapforge(dir.Path, all, 60000, false, env);
    }
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    QImage img(QString::fromStdString(dir / "out.png"));
    EXPECT_FALSE(img.isNull()) << "no picture written; stderr:\n" << r.Err;
    return img.convertToFormat(QImage::Format_RGB32);
}

Pixel ProjectStart(float wx, float wy, float wz, float camx, float camy, float camz) {
    // Half of the 60 degree field: tan(30 degrees) is about 0.577.
    const double t = std::tan(M_PI / 6), aspect = 4.0 / 3.0;
    double d = wz - camz;
    // At depth d the view's half height is d * t. For the point (40, 0, 0) and the default camera,
    // d is 200 and nx about 0.26, which gives pixel (403, 240).
    double nx = (wx - camx) / (d * t * aspect), ny = (wy - camy) / (d * t);
    return {static_cast<int>(std::floor((nx + 1) / 2 * 640)),
            static_cast<int>(std::floor((1 - ny) / 2 * 480))};
}

unsigned ColourAt(const QImage &img, Pixel p) {
    return static_cast<unsigned>(img.pixel(p.X, p.Y)) & 0xFFFFFFu;
}

bool Near(unsigned got, unsigned want) {
    for (int shift : {0, 8, 16}) {
        // Compared by channel: 0x0000FF and 0x000100 are one apart as numbers but 255 apart in
        // blue.
        int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > 3)
            return false;
    }
    return true;
}

std::string Hex(unsigned c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c);
    return buf;
}
