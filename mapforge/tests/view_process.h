// Helpers for the view's tests: a scratch map folder, running the real mapforge in it, and
// reading its pictures.
#pragma once

#include <QImage>

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes.
struct ScratchDir {
    std::string Path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    // Writes text to a file (relative to Path), making the folders it needs.
    void Write(const std::string &name, const std::string &text) const;
    // Copies a fixture of tests/view_data to a file (relative to Path).
    void CopyFixture(const std::string &fixture, const std::string &name) const;
    std::string operator/(const std::string &name) const { return Path + "/" + name; }
};

struct ProcessResult {
    int ExitCode;      // -1 when it did not end in time (it is killed then)
    std::string Err;   // standard error
    std::string Out;   // standard output
    long PeakRssKb;    // the process's peak resident memory
    long ElapsedMs;    // from start to end (or to the kill)
};

// Starts the mapforge binary in folder dir (standard output to dir/.stdout, standard error to
// dir/.stderr); returns its pid. env holds "NAME=value" settings for it on top of this
// process's environment.
int StartMapforge(const std::string &dir, const std::vector<std::string> &args,
                  bool unset_display = false, const std::vector<std::string> &env = {});
// Waits at most timeout_ms (multiplied by Patience(), support/patience.h) for it to end
// (killing it then) and collects the result.
ProcessResult WaitMapforge(int pid, const std::string &dir, int timeout_ms);

// Runs the mapforge binary in folder dir with the given arguments, at most timeout_ms
// (scaled, as above). unset_display runs it without DISPLAY.
ProcessResult RunMapforge(const std::string &dir, const std::vector<std::string> &args,
                          int timeout_ms = 60000, bool unset_display = false,
                          const std::vector<std::string> &env = {});

// Renders in dir with the given extra arguments (and "NAME=value" settings env) and loads the
// picture; fails the test when mapforge does not exit 0.
QImage Render(const ScratchDir &dir, const std::vector<std::string> &args,
              const std::vector<std::string> &env = {});

// Where the start camera (0, 0, -200 looking along +z, no pitch or yaw) shows a world
// point, in pixels of a 640 x 480 picture: 60 degrees of vertical field, aspect 4/3.
struct Pixel {
    int X, Y;
};
Pixel ProjectStart(float wx, float wy, float wz, float camx = 0, float camy = 0,
                   float camz = -200);

// The picture's colour at p as 0xRRGGBB.
unsigned ColourAt(const QImage &img, Pixel p);
// Whether two 0xRRGGBB colours are within 3 in each channel: lighting runs in floating
// point, so a step or two either way is the same colour.
bool Near(unsigned got, unsigned want);
// A 0xRRGGBB colour as six hex digits, for failure messages.
std::string Hex(unsigned c);
