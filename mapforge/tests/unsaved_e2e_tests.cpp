// Unsaved work on the real editor: the window's title, and the question that Escape, the
// close box and a load ask while the map has unsaved changes, with each of its answers.
#include "support/editor_session.h"

#include <functional>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string Start = MapText({{0, 0, 5, 1}, {2, 0, 5, 2}});
const std::string Placed = MapText({{0, 0, 4, 1}, {0, 0, 5, 1}, {2, 0, 5, 2}});
const Pixel A = ProjectStart(0, 0, 90);

// The question's box and its answers by key: Enter takes the default, Yes.
const char Question[] = "mapforge";
const char Yes[] = "Return", No[] = "n", Cancel[] = "Escape";

bool TitleBecomes(EditorSession &s, const std::string &title) {
    return WaitFor([&] { return s.Title() == title; }, 10s);
}

// Ends a session that the question let go on, once the map is saved: no question then.
void QuitSaved(EditorSession &s) {
    s.FocusMain();
    s.Keys("Escape");
    EXPECT_EQ(s.WaitExit(), 0);
}

struct QuestionRow {
    const char *name;
    std::function<void(EditorSession &)> ask; // Escape, the close box or Ctrl+O
    const char *answer;
    std::function<void(EditorSession &)> then;
};
void PrintTo(const QuestionRow &r, std::ostream *os) {
    *os << r.name;
}

void Escape(EditorSession &s) {
    s.Keys("Escape");
}
void CloseBox(EditorSession &s) {
    s.x_.CloseBox(s.main_);
}
void Load(EditorSession &s) {
    s.Keys("ctrl+o");
}

void QuitsWithTheChange(EditorSession &s) {
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.Read("t.txt"), Placed);
}
void QuitsWithoutSaving(EditorSession &s) {
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.Read("t.txt"), Start);
}
void GoesOnUnsaved(EditorSession &s) {
    EXPECT_TRUE(TitleBecomes(s, "*t.txt - Direct X"));
    EXPECT_EQ(s.Read("t.txt"), Start);
    // The view takes keys again (no open dialog in the way) and the change is still there.
    EXPECT_EQ(s.Save("t.txt"), Placed);
    QuitSaved(s);
}

class UnsavedQuestion : public EditorSession, public ::testing::WithParamInterface<QuestionRow> {};
class Unsaved : public EditorSession {};

const QuestionRow Rows[] = {
    {"Escape_Yes_saves_and_quits", Escape, Yes, QuitsWithTheChange},
    {"Escape_No_quits", Escape, No, QuitsWithoutSaving},
    {"Escape_Cancel_goes_on", Escape, Cancel, GoesOnUnsaved},
    {"CloseBox_Yes_saves_and_quits", CloseBox, Yes, QuitsWithTheChange},
    {"CloseBox_No_quits", CloseBox, No, QuitsWithoutSaving},
    {"CloseBox_Cancel_keeps_the_window", CloseBox, Cancel, GoesOnUnsaved},
    {"Load_Yes_saves_then_opens", Load, Yes,
     [](EditorSession &s) {
         EXPECT_TRUE(WaitFor([&] { return s.Read("t.txt") == Placed; }, 10s));
         EXPECT_TRUE(TitleBecomes(s, "t.txt - Direct X"));
         s.Answer("開く", "Escape"); // the open dialog, cancelled: no error box
         QuitSaved(s);
     }},
    {"Load_No_opens", Load, No,
     [](EditorSession &s) {
         s.FocusWindow("開く");
         s.Type("other.txt");
         s.Keys("Return");
         s.Answer("SUCCESS", "Return"); // MapData
         EXPECT_TRUE(TitleBecomes(s, "other.txt - Direct X"));
         EXPECT_EQ(s.Read("t.txt"), Start);
         QuitSaved(s);
     }},
    {"Load_Cancel_opens_nothing", Load, Cancel, GoesOnUnsaved},
};

} // namespace

TEST_P(UnsavedQuestion, AnsweredSo) {
    Write("t.txt", Start);
    Write("other.txt", MapText({{0, 0, 5, 1}}));
    StartEditor({"--map", "t.txt"});
    EXPECT_EQ(Title(), "t.txt - Direct X");
    Click(A);
    ASSERT_TRUE(TitleBecomes(*this, "*t.txt - Direct X")) << Title();
    GetParam().ask(*this);
    Answer(Question, GetParam().answer);
    GetParam().then(*this);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnsavedQuestion, ::testing::ValuesIn(Rows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Unsaved, WithoutUnsavedChangesEscapeAndTheCloseBoxAskNothing) {
    Write("t.txt", Start);
    StartEditor({"--map", "t.txt"});
    Click(A);
    Keys("ctrl+z"); // back to what the file holds
    ASSERT_TRUE(TitleBecomes(*this, "t.txt - Direct X")) << Title();
    Keys("Escape");
    EXPECT_EQ(WaitExit(), 0);

    StartEditor({"--map", "t.txt"});
    x_.CloseBox(main_);
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(Read("t.txt"), Start);
}

TEST_F(Unsaved, AnUntitledMapIsSavedThroughTheSaveDialogAndACancelledOneCancelsTheQuit) {
    StartEditor({});
    EXPECT_EQ(Title(), "無題 - Direct X");
    Click({320, 400}); // the empty map's build plane below the start camera: (0, 0, -9)
    ASSERT_TRUE(TitleBecomes(*this, "*無題 - Direct X")) << Title();
    Keys("Escape");
    Answer(Question, Yes);
    Answer("保存", "Escape"); // the save dialog, cancelled: no error box
    EXPECT_TRUE(TitleBecomes(*this, "*無題 - Direct X"));

    FocusMain();
    Keys("Escape");
    Answer(Question, Yes);
    FocusWindow("保存");
    Type("new.txt");
    Keys("Return");
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(Read("new.txt"), MapText({{0, 0, -9, 1}}));
}

TEST_F(Unsaved, AFailedSaveCancelsTheQuit) {
    Write("t.txt", Start);
    StartEditor({"--map", "t.txt"});
    Click(A);
    ASSERT_TRUE(TitleBecomes(*this, "*t.txt - Direct X")) << Title();
    // A folder where the file was: nothing can write the map there.
    fs::remove(dir_ / "t.txt");
    fs::create_directory(dir_ / "t.txt");
    Keys("Escape");
    Answer(Question, Yes);
    Answer("ERROR", "Return"); // マップ書き込み失敗: t.txt
    EXPECT_TRUE(TitleBecomes(*this, "*t.txt - Direct X"));
    fs::remove(dir_ / "t.txt");
    EXPECT_EQ(Save("t.txt"), Placed);
    QuitSaved(*this);
}
