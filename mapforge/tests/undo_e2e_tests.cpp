// Undo and redo on the real editor: each row of the table is a user's actions from the start
// of a session on the same map, then the text Ctrl+S writes.
#include "support/editor_session.h"

#include <functional>

namespace {

// A = (0, 0, 5) with NO 1, B = (2, 0, 5) with NO 2, in this file order.
const std::string Start = MapText({{0, 0, 5, 1}, {2, 0, 5, 2}});
// With a cell placed by a click in front of A: (0, 0, 4), which the dialog's search puts
// after A in the list, so before it in the file.
const std::string Placed = MapText({{0, 0, 4, 1}, {0, 0, 5, 1}, {2, 0, 5, 2}});
const Pixel A = ProjectStart(0, 0, 90), B = ProjectStart(40, 0, 90), Nothing = {5, 5};

struct UndoRow {
    const char *name;
    std::function<void(EditorSession &)> actions;
    const char *file; // the map file Ctrl+S writes at the end
    std::string text;
};
void PrintTo(const UndoRow &r, std::ostream *os) {
    *os << r.name;
}

class UndoTable : public EditorSession, public ::testing::WithParamInterface<UndoRow> {};

const UndoRow Rows[] = {
    {"a click places in front of A", [](auto &s) { s.Click(A); }, "t.txt", Placed},
    {"Ctrl+Z undoes it",
     [](auto &s) {
         s.Click(A);
         s.Keys("ctrl+z");
     },
     "t.txt", Start},
    {"Ctrl+Y redoes it",
     [](auto &s) {
         s.Click(A);
         s.Keys("ctrl+z ctrl+y");
     },
     "t.txt", Placed},
    {"two clicks, two undone, one redone with Ctrl+Shift+Z",
     [](auto &s) {
         s.Click(A);
         s.Click(A); // now in front of the new cell: (0, 0, 3)
         s.Keys("ctrl+z ctrl+z ctrl+shift+z");
     },
     "t.txt", Placed},
    {"Shift + click erases B", [](auto &s) { s.Click(B, true); }, "t.txt", MapText({{0, 0, 5, 1}})},
    {"undoing the erase puts B back in its place",
     [](auto &s) {
         s.Click(B, true);
         s.Keys("ctrl+z");
     },
     "t.txt", Start},
    {"Delete over A, undone and redone",
     [](auto &s) {
         s.Hover(A);
         s.Keys("Delete ctrl+z ctrl+y");
     },
     "t.txt", MapText({{2, 0, 5, 2}})},
    {"Apply in the dialog on B with NO 7",
     [](auto &s) {
         s.Hover(B);
         s.MapDialog("Tab Tab Tab 7 Tab Tab Tab Tab space");
     },
     "t.txt", MapText({{0, 0, 5, 1}, {2, 0, 5, 7}})},
    {"Apply undone",
     [](auto &s) {
         s.Hover(B);
         s.MapDialog("Tab Tab Tab 7 Tab Tab Tab Tab space");
         s.Keys("ctrl+z");
     },
     "t.txt", Start},
    {"Erase in the dialog on A, undone and redone",
     [](auto &s) {
         s.Hover(A);
         s.MapDialog("Tab Tab Tab Tab Tab Tab Tab Tab space");
         s.Keys("ctrl+z ctrl+y");
     },
     "t.txt", MapText({{2, 0, 5, 2}})},
    {"LINE 40 rescaled (Yes), with no cell at the origin to apply to",
     [](auto &s) {
         s.Hover(Nothing);
         s.Keys("F1");
         s.FocusWindow("Dialog");
         s.Keys("Tab Tab Tab Tab Tab 4 0 Tab Tab space");
         s.Answer("LineW変更", "Return");
         s.Answer("ERROR", "Return"); // データが見つかりません。
         s.FocusWindow("Dialog");
         s.Keys("alt+F4");
     },
     "t.txt", MapText({{0, 0, 3, 1}, {1, 0, 3, 2}})},
    {"LINE rescale undone",
     [](auto &s) {
         s.Hover(Nothing);
         s.Keys("F1");
         s.FocusWindow("Dialog");
         s.Keys("Tab Tab Tab Tab Tab 4 0 Tab Tab space");
         s.Answer("LineW変更", "Return");
         s.Answer("ERROR", "Return");
         s.FocusWindow("Dialog");
         s.Keys("alt+F4");
         s.FocusMain();
         s.Keys("ctrl+z");
     },
     "t.txt", Start},
    {"a load undone brings back the map and its file",
     [](auto &s) {
         s.Keys("ctrl+o");
         s.FocusWindow("開く");
         s.Type("other.txt");
         s.Keys("Return");
         s.Answer("SUCCESS", "Return"); // MapData
         s.FocusMain();
         s.Keys("ctrl+z");
         s.Click(A);
     },
     "t.txt", Placed},
    {"the load redone",
     [](auto &s) {
         s.Keys("ctrl+o");
         s.FocusWindow("開く");
         s.Type("other.txt");
         s.Keys("Return");
         s.Answer("SUCCESS", "Return");
         s.FocusMain();
         s.Keys("ctrl+z ctrl+y");
         s.Click(A);
     },
     "other.txt", MapText({{0, 0, 4, 1}, {0, 0, 5, 1}})},
};

} // namespace

TEST_P(UndoTable, ActionsThenTheSavedText) {
    Write("t.txt", Start);
    Write("other.txt", MapText({{0, 0, 5, 1}}));
    StartEditor({"--map", "t.txt"});
    GetParam().actions(*this);
    // The title's mark says whether the map differs from what its file holds, whichever way
    // it changed (undoing back to the saved map clears it).
    const std::string title = (Read(GetParam().file) == GetParam().text ? "" : "*") +
                              std::string(GetParam().file) + " - Direct X";
    FocusMain();
    EXPECT_TRUE(WaitFor([&] { return Title() == title; }, std::chrono::seconds(10)))
        << "'" << Title() << "' instead of '" << title << "'";
    EXPECT_EQ(Save(GetParam().file), GetParam().text);
    Keys("Escape"); // saved: no question
    EXPECT_EQ(WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, UndoTable, ::testing::ValuesIn(Rows), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});
