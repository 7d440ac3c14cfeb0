#include "support/scripted_dialogs.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
ScriptedDialogs *Active = nullptr;

void CopyOut(char *buf, unsigned size, const std::string &s) {
    if (!buf || size == 0) return;
    const std::size_t n = std::min<std::size_t>(s.size(), size - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
}
} // namespace

ScriptedDialogs::ScriptedDialogs() : backend_{MessageBox, OpenFile, SaveFile} {
    if (Active) throw std::logic_error("only one ScriptedDialogs at a time");
    Active = this;
    SetDialogBackend(&backend_);
}

ScriptedDialogs::~ScriptedDialogs() {
    SetDialogBackend(nullptr);
    Active = nullptr;
}

void ScriptedDialogs::AnswerBoxes(std::initializer_list<int> answers) {
    box_answers_.insert(box_answers_.end(), answers.begin(), answers.end());
}

void ScriptedDialogs::ChooseFile(const std::string &path) {
    file_answers_.emplace_back(path);
    file_failures_.push_back(0);
}

void ScriptedDialogs::CancelFile() {
    file_answers_.emplace_back(std::nullopt);
    file_failures_.push_back(0);
}

void ScriptedDialogs::FailFile(unsigned code) {
    file_answers_.emplace_back(std::nullopt);
    file_failures_.push_back(code);
}

std::vector<std::string> ScriptedDialogs::BoxTexts() const {
    std::vector<std::string> texts;
    for (const RecordedBox &b : boxes)
        texts.push_back(b.text);
    return texts;
}

int ScriptedDialogs::MessageBox(HWND owner, const char *text, const char *caption, unsigned style) {
    ScriptedDialogs &self = *Active;
    self.boxes.push_back({owner, text ? text : "", caption ? caption : "", style});
    if (!self.box_answers_.empty()) {
        const int answer = self.box_answers_.front();
        self.box_answers_.pop_front();
        return answer;
    }
    const unsigned buttons = style & 0xF;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

bool ScriptedDialogs::OpenFile(OPENFILENAMEA *ofn) {
    return Active->FileDialog(ofn, false);
}

bool ScriptedDialogs::SaveFile(OPENFILENAMEA *ofn) {
    return Active->FileDialog(ofn, true);
}

bool ScriptedDialogs::FileDialog(OPENFILENAMEA *ofn, bool save) {
    RecordedFileDialog rec{save,
                           ofn->lStructSize,
                           ofn->hwndOwner,
                           ofn->lpstrTitle ? ofn->lpstrTitle : "",
                           {},
                           ofn->Flags,
                           ofn->lpstrFile ? ofn->lpstrFile : "",
                           ofn->nMaxFile,
                           ofn->nMaxFileTitle};
    for (const char *p = ofn->lpstrFilter; p && *p;) {
        std::string desc = p;
        p += desc.size() + 1;
        std::string pattern = p;
        if (pattern.empty()) break;
        p += pattern.size() + 1;
        rec.filters.emplace_back(desc, pattern);
    }
    file_dialogs.push_back(rec);

    std::optional<std::string> answer;
    if (!file_answers_.empty()) {
        answer = file_answers_.front();
        file_answers_.pop_front();
        if (file_failures_.front() != 0) SetCommDlgExtendedError(file_failures_.front());
        file_failures_.pop_front();
    }
    if (!answer) return false;
    // The title follows the last separator, as the platform's dialog gives it.
#ifdef _WIN32
    const std::size_t slash = answer->find_last_of("/\\");
#else
    const std::size_t slash = answer->find_last_of('/');
#endif
    CopyOut(ofn->lpstrFile, ofn->nMaxFile, *answer);
    CopyOut(ofn->lpstrFileTitle, ofn->nMaxFileTitle,
            slash == std::string::npos ? *answer : answer->substr(slash + 1));
    return true;
}
