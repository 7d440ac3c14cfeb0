// A test that works the real editor as a user does: a scratch map folder (with the check-point
// mesh in data/xfile/), a private X server, the mapforge process started there, and the
// user's pointer, clicks, wheel and keys on its windows (see x_session.h).
#pragma once

#include "support/x_session.h"
#include "view_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The helpers are public so that tables of cases can hold the user's actions as functions.
class EditorSession : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // Writes a file in the map folder.
    void Write(const std::string &name, const std::string &text) const;
    std::string Read(const std::string &name) const;
    // Starts mapforge in the map folder with args, answers its start-up boxes ("取得" and,
    // with --map, "MapData"; the maps of these tests name no X files) and gives its window
    // the focus.
    void StartEditor(const std::vector<std::string> &args);
    // The editor's exit code once it ends within limit, else -1.
    int WaitExit(std::chrono::milliseconds limit = std::chrono::seconds(30));

    // Waits for a window whose whole name is name (a regular expression), gives it the
    // focus, presses keys and waits until it is gone.
    void Answer(const std::string &name, const std::string &keys);
    // Waits for a window whose whole name is name and gives it the focus; its id.
    std::string FocusWindow(const std::string &name);
    // Keys and text to the window with the focus.
    void Keys(const std::string &keys) const;
    void Type(const std::string &text) const;
    // The main window gets the focus back (after a dialog or box).
    void FocusMain();
    // F1, keys in the map dialog, then its close (Alt+F4) and the focus back on the view.
    void MapDialog(const std::string &keys);

    // The pointer on the view (window coordinates), with and without the buttons.
    void Hover(Pixel p) const;
    void Click(Pixel p, bool shift = false);
    void Wheel(int notches) const; // positive: forward
    void RightDrag(Pixel from, Pixel to) const;
    // Moves the pointer off the window.
    void PointerAway() const;

    // Ctrl+S, then the text of the map file once it is written (the file is removed first,
    // so an old one is never taken for it).
    std::string Save(const std::string &name);
    std::string Title() const;
    QImage Screen() const;

    std::filesystem::path dir_;
    XSession x_;
    pid_t editor_ = -1;
    std::string main_; // the main window's id
};

// "XFileName ChipData X Y Z CODE ... -999-999-999-01", cells in file order.
std::string MapText(const std::vector<std::vector<int>> &cells);
