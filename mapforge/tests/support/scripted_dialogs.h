// A dialog backend for tests: records every message box and file dialog the code under test
// opens and answers them from queues, so that tests can check the texts, captions, styles
// and order of the boxes and play the user's part in the dialogs.
#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs/dialogs.h"

struct RecordedBox {
    HWND owner;
    std::string text;
    std::string caption;
    unsigned style;
};

struct RecordedFileDialog {
    bool save; // GetSaveFileNameA rather than GetOpenFileNameA
    unsigned struct_size;
    HWND owner;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters; // description, pattern
    unsigned flags;
    std::string initial_file; // lpstrFile on entry
    unsigned max_file;
    unsigned max_file_title;
};

// Installs itself as the dialog backend while it lives (one at a time) and puts the
// standard-error backend back when destroyed.
class ScriptedDialogs {
  public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // Answers for the next boxes, in order. Once the queue is empty a box is answered with
    // its first button: IDOK, or IDYES for a yes/no or yes/no/cancel box.
    void AnswerBoxes(std::initializer_list<int> answers);
    // The next file dialog chooses this path (its title is the part after the last '/').
    void ChooseFile(const std::string &path);
    // The next file dialog is cancelled. Also what happens when the queue is empty.
    void CancelFile();
    // The next file dialog fails with this CommDlgExtendedError code.
    void FailFile(unsigned code);

    std::vector<RecordedBox> boxes;
    std::vector<RecordedFileDialog> file_dialogs;

    // Texts of the boxes shown so far, in order.
    std::vector<std::string> BoxTexts() const;

  private:
    static int MessageBox(HWND owner, const char *text, const char *caption, unsigned style);
    static bool OpenFile(OPENFILENAMEA *ofn);
    static bool SaveFile(OPENFILENAMEA *ofn);
    bool FileDialog(OPENFILENAMEA *ofn, bool save);

    std::deque<int> box_answers_;
    std::deque<std::optional<std::string>> file_answers_;
    std::deque<unsigned> file_failures_;  // beside each cancel: 0, or the failure
    DialogBackend backend_;
};
