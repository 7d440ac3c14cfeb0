/*
 * Works a separate editor process from outside, through window titles, synthetic input and files
 * in a scratch folder. SetUp makes the folder and the X server; StartEditor then fills editor_ and
 * main_, which the pointer, save and screen helpers depend on. Keys go to whatever window has the
 * focus, so helpers take the focus first and wait for closed windows to vanish before going on.
 */
#include "support/editor_session.h"

#include <fstream>
#include <random>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each inner vector needs four numbers. Padding is to at least three digits: {1, 2, 3, 4} gives
// "001 002 003 004 ", and no cells at all gives just the header and the terminator.
std::string MapText(const std::vector<std::vector<int>> &cells) {
    std::string s = "XFileName ChipData ";
    for (const std::vector<int> &c : cells) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%03d %03d %03d %03d ", c[0], c[1], c[2], c[3]);
        s += buf;
    }
    return s + "-999-999-999-01";
}

void EditorSession::SetUp() {
    std::random_device rd;
    for (;;) {
        dir_ = fs::temp_directory_path() / ("mapforge_edit_" + std::to_string(rd()));
        // False means the name is already taken, so another number is drawn; a real error throws.
        if (fs::create_directory(dir_)) break;
    }
    fs::create_directories(dir_ / "data" / "xfile");
    fs::copy_file(fs::path(DIALOG_TEST_DATA_DIR) / "data" / "xfile" / "check.x",
                  dir_ / "data" / "xfile" / "check.x");
    ASSERT_TRUE(x_.Start(dir_ / "xvfb.log")) << "no private X server";
}

void EditorSession::TearDown() {
    // The editor runs in dir_ and logs there, so it is stopped before the log is read and the
    // folder removed.
    StopProcess(editor_);
    if (HasFailure()) std::fprintf(stderr, "editor output:\n%s\n", Read("editor.log").c_str());
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void EditorSession::Write(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
}

std::string EditorSession::Read(const std::string &name) const {
    return ReadFileText(dir_ / name);
}

void EditorSession::StartEditor(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {MAPFORGE_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    editor_ = SpawnProcess(argv, x_.Env(), dir_, dir_ / "editor.log");
    ASSERT_GT(editor_, 0);
    Answer("SUCCESS", "Return"); // 取得: the working folder
    bool map = false;
    for (const std::string &a : args)
        map = map || a == "--map";
    // Answer has waited for the first box to go, so this wait cannot pick up that same box again.
    if (map) Answer("SUCCESS", "Return"); // MapData
    // Anchored only at the end, because the title starts with the map's name, as in "a.txt -
    // Direct X".
    main_ = x_.WaitWindow("Direct X$");
    ASSERT_FALSE(main_.empty()) << "no main window";
    FocusMain();
}

int EditorSession::WaitExit(std::chrono::milliseconds limit) {
    const int code = WaitProcess(editor_, limit);
    // After a normal end the id is forgotten, so TearDown has nothing to stop; after a timeout it
    // stays for TearDown.
    if (code >= 0) editor_ = -1;
    return code;
}

std::string EditorSession::FocusWindow(const std::string &name) {
    const std::string id = x_.WaitWindow("^" + name + "$");
    EXPECT_FALSE(id.empty()) << "no window " << name;
    if (!id.empty()) {
        EXPECT_TRUE(x_.Focus(id)) << name;
    }
    return id;
}

void EditorSession::Answer(const std::string &name, const std::string &keys) {
    const std::string id = FocusWindow(name);
    // FocusWindow has already recorded the failure; keys sent now would land in some other window.
    if (id.empty()) return;
    Keys(keys);
    EXPECT_TRUE(x_.WaitGone(id)) << name << " stays open after " << keys;
}

void EditorSession::Keys(const std::string &keys) const {
    x_.Xdo("key --delay 40 " + keys);
}

void EditorSession::Type(const std::string &text) const {
    x_.Xdo("type --delay 40 '" + text + "'");
}

void EditorSession::FocusMain() {
    EXPECT_TRUE(x_.Focus(main_)) << "the main window";
}

void EditorSession::MapDialog(const std::string &keys) {
    Keys("F1");
    const std::string id = FocusWindow("Dialog");
    if (id.empty()) return;
    Keys(keys);
    // Alt+F4 closes whichever window has the focus, so the dialog takes it again after the
    // caller's keys.
    x_.Focus(id);
    Keys("alt+F4");
    EXPECT_TRUE(x_.WaitGone(id)) << "the map dialog stays open";
    FocusMain();
}

void EditorSession::Hover(Pixel p) const {
    x_.Xdo("mousemove --window " + main_ + " " + std::to_string(p.X) + " " + std::to_string(p.Y));
}

void EditorSession::Click(Pixel p, bool shift) {
    // A press on a window without the focus only brings it forward.
    FocusMain();
    Hover(p);
    // Shift is released in the same command, so later keys and clicks are not shifted.
    x_.Xdo(shift ? "keydown shift click 1 keyup shift" : "click 1");
}

void EditorSession::Wheel(int notches) const {
    // X reports the wheel as buttons 4 and 5, one click per notch: -3 sends three clicks of button
    // 5, and 0 sends none.
    for (int i = 0; i < (notches > 0 ? notches : -notches); i++)
        x_.Xdo(notches > 0 ? "click 4" : "click 5");
}

void EditorSession::RightDrag(Pixel from, Pixel to) const {
    Hover(from);
    x_.Xdo("mousedown 3");
    Hover(to);
    x_.Xdo("mouseup 3");
}

void EditorSession::PointerAway() const {
    // Without --window these are screen coordinates, unlike those in Hover.
    x_.Xdo("mousemove 1000 760");
}

std::string EditorSession::Save(const std::string &name) {
    std::error_code ec;
    fs::remove(dir_ / name, ec);
    FocusMain();
    Keys("ctrl+s");
    std::string text;
    // The file is written in one go; it ends with the terminator.
    const std::string end = "-999-999-999-01";
    // Polls until the terminator is there, so a half-written file is not returned. The size test
    // comes first because a shorter text would make the subtraction wrap. After 20 seconds the
    // last text read is returned as it is, and the caller's comparison fails.
    WaitFor(
        [&] {
            text = Read(name);
            return text.size() >= end.size() &&
                   text.compare(text.size() - end.size(), end.size(), end) == 0;
        },
        20s);
    return text;
}

std::string EditorSession::Title() const {
    return x_.Name(main_);
}

QImage EditorSession::Screen() const {
    return x_.Grab(main_);
}
