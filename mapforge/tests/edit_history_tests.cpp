// Undo and redo of the map's changes, and the saved state that the title and the unsaved-
// changes question follow. No window: the edits run on the lists, boxes are scripted.
#include "map/map_cells.h"
#include "support/map_fixture.h"
#include "edit/history.h"
#include "edit/map_edit.h"
#include "edit/map_load.h"
#include "edit/map_name.h"
#include "edit/unsaved.h"

#include <cstdio>
#include <functional>

namespace {

class History : public MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        MapNameReset();
        HistoryClear();
        BrushNO = 1;
        BrushCP = 0;
    }
    void TearDown() override {
        HistoryClear();
        HistorySetBudget(HistoryBudget);
        MapTest::TearDown();
    }
};

struct Row {
    const char *what;
    std::function<void(ScriptedDialogs &)> edit;
    std::vector<Cell> cells; // the list after the edit, head to tail
    int line_w;
};

} // namespace

// Each row is one step. Walking back with undo must give every list before it exactly, order
// included (saving writes the list in order), and redo the ones after.
TEST_F(History, UndoAndRedoGiveBackEveryListInItsOrder) {
    // An order a map file can bring: not the one the dialog's search keeps.
    const std::vector<Cell> start = {{5, 5, 5, 3}, {1, 1, 1, 2}, {7, 0, 0, 101}};
    SetCells(start);
    WriteFile("b.txt", "XFileName ChipData 001 002 003 004 -999-999-999-01");
    const Row rows[] = {
        {"a new cell goes where the search stops",
         [](auto &) { EditSort(2, 2, 2, 0, 4); },
         {{5, 5, 5, 3}, {2, 2, 2, 4}, {1, 1, 1, 2}, {7, 0, 0, 101}},
         20},
        {"a cell's code changes",
         [](auto &) { EditSort(5, 5, 5, 1, 9); },
         {{5, 5, 5, 109}, {2, 2, 2, 4}, {1, 1, 1, 2}, {7, 0, 0, 101}},
         20},
        {"a cell in the middle is erased",
         [](auto &) { EditDelete(2, 2, 2); },
         {{5, 5, 5, 109}, {1, 1, 1, 2}, {7, 0, 0, 101}},
         20},
        {"the mouse places where the search puts it: the greatest X first",
         [](auto &) { EXPECT_TRUE(EditPlace(9, 0, 0)); },
         {{9, 0, 0, 1}, {5, 5, 5, 109}, {1, 1, 1, 2}, {7, 0, 0, 101}},
         20},
        {"the mouse erases the very record picked",
         [](auto &) { EditErase(DataAt(2)); },
         {{9, 0, 0, 1}, {5, 5, 5, 109}, {7, 0, 0, 101}},
         20},
        {"LINE 40 answered Yes rescales",
         [](auto &) { EditLine(40); },
         {{5, 0, 0, 1}, {3, 3, 3, 109}, {4, 0, 0, 101}},
         40},
        {"LINE 10 answered No keeps the cells",
         [](ScriptedDialogs &d) {
             d.AnswerBoxes({IDNO});
             EditLine(10);
         },
         {{5, 0, 0, 1}, {3, 3, 3, 109}, {4, 0, 0, 101}},
         10},
        {"an Apply with a new LINE and a cell is one step",
         [](auto &) {
             HistoryBegin();
             EditLine(20);
             EditSort(2, 0, 0, 0, 5);
             HistoryEnd();
         },
         {{3, 0, 0, 1}, {2, 2, 2, 109}, {2, 0, 0, 5}},
         20},
        {"a load replaces the map",
         [](auto &) { ASSERT_TRUE(LoadMapFile("b.txt")); },
         {{1, 2, 3, 4}},
         20},
    };
    std::vector<std::vector<Cell>> lists = {start};
    std::vector<int> widths = {20};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const int steps = UndoCount();
        r.edit(*dialogs_);
        EXPECT_EQ(UndoCount(), steps + 1);
        EXPECT_EQ(Cells(), r.cells);
        EXPECT_EQ(LineW, r.line_w);
        lists.push_back(r.cells);
        widths.push_back(r.line_w);
    }
    EXPECT_STREQ(FileName, "b.txt");
    // No edit showed the range box; only the questions and the load's box were shown.
    EXPECT_EQ(
        dialogs_->BoxTexts(),
        (std::vector<std::string>{"Line幅に合わせてデータを変更", "Line幅に合わせてデータを変更",
                                  "Line幅に合わせてデータを変更", "MapData"}));

    for (std::size_t i = lists.size() - 1; i > 0; i--) {
        SCOPED_TRACE("undo of " + std::string(rows[i - 1].what));
        ASSERT_TRUE(Undo());
        EXPECT_EQ(Cells(), lists[i - 1]);
        EXPECT_EQ(LineW, widths[i - 1]);
        if (i == lists.size() - 1) {
            EXPECT_STREQ(FileName, "vol.txt"); // the name before the load comes back with it
            EXPECT_FALSE(CurrentMapName.HasFile);
        }
    }
    EXPECT_FALSE(Undo());
    for (std::size_t i = 1; i < lists.size(); i++) {
        SCOPED_TRACE("redo of " + std::string(rows[i - 1].what));
        ASSERT_TRUE(Redo());
        EXPECT_EQ(Cells(), lists[i]);
        EXPECT_EQ(LineW, widths[i]);
    }
    EXPECT_FALSE(Redo());
    EXPECT_STREQ(FileName, "b.txt");
    EXPECT_TRUE(CurrentMapName.HasFile);
}

TEST_F(History, WhatChangesNothingIsNoStep) {
    SetCells({{3, 0, 0, 1}});
    EditSort(3, 0, 0, 0, 1);          // the code it has
    EditDelete(4, 0, 0);              // no such cell: the box, no change
    EditSort(2, 2, 2, 0, -1);         // code -1 where no cell is: nothing stored
    EXPECT_FALSE(EditPlace(3, 0, 0)); // the place is taken
    HistoryBegin();
    HistoryEnd();
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_FALSE(HistoryUnsaved());
    EXPECT_EQ(dialogs_->BoxTexts(), (std::vector<std::string>{"データが見つかりません。"}));
}

TEST_F(History, KeepsTheLast1000StepsAndANewStepDropsWhatWasUndone) {
    for (int i = 0; i <= HistoryLimit; i++)
        ASSERT_TRUE(EditPlace(i % 200, i / 200, 0));
    EXPECT_EQ(HistoryLimit, 1000);
    EXPECT_EQ(UndoCount(), HistoryLimit);
    for (int i = 0; i < HistoryLimit; i++)
        ASSERT_TRUE(Undo());
    EXPECT_FALSE(Undo());
    EXPECT_EQ(Cells(), (std::vector<Cell>{{0, 0, 0, 1}})); // the oldest step is gone

    EXPECT_EQ(RedoCount(), HistoryLimit);
    ASSERT_TRUE(EditPlace(9, 9, 9));
    EXPECT_EQ(RedoCount(), 0);
    EXPECT_FALSE(Redo());
}

TEST_F(History, TheMapIsUnsavedWhileItDiffersFromWhatWasLoadedOrSaved) {
    WriteFile("b.txt", "XFileName ChipData 001 002 003 004 -999-999-999-01");
    EXPECT_FALSE(HistoryUnsaved());
    ASSERT_TRUE(EditPlace(1, 1, 1));
    EXPECT_TRUE(HistoryUnsaved());
    ASSERT_TRUE(Undo());
    EXPECT_FALSE(HistoryUnsaved()); // back where it started
    ASSERT_TRUE(Redo());
    EXPECT_TRUE(HistoryUnsaved());
    HistoryMarkSaved(); // saving keeps the history
    EXPECT_FALSE(HistoryUnsaved());
    EXPECT_EQ(UndoCount(), 1);
    ASSERT_TRUE(Undo());
    EXPECT_TRUE(HistoryUnsaved());

    // A load counts as saved; undoing it brings back the map before it, which differs from
    // what was saved then (the redo that held the save has been dropped by the load).
    ASSERT_TRUE(LoadMapFile("b.txt"));
    EXPECT_FALSE(HistoryUnsaved());
    ASSERT_TRUE(Undo());
    EXPECT_TRUE(Cells().empty());
    EXPECT_TRUE(HistoryUnsaved());
    EXPECT_STREQ(FileName, "vol.txt");
    ASSERT_TRUE(Redo());
    EXPECT_FALSE(HistoryUnsaved());
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 2, 3, 4}}));
}

TEST_F(History, TheQuestionComesOnlyWithUnsavedWorkAndYesSavesThroughTheRightDialog) {
    EXPECT_EQ(MapTitle(), "無題 - Direct X");
    EXPECT_TRUE(MayDiscardChanges(nullptr)); // nothing unsaved: no box
    EXPECT_TRUE(dialogs_->boxes.empty());
    ASSERT_TRUE(EditPlace(1, 2, 3));
    EXPECT_EQ(MapTitle(), "*無題 - Direct X");

    struct Case {
        const char *what;
        int answer;
        bool choose; // the save dialog, if it comes, chooses new.txt (else is cancelled)
        bool go_on;
        bool written;
    } cases[] = {
        {"Cancel", IDCANCEL, false, false, false},
        {"No", IDNO, false, true, false},
        {"Yes, the save dialog cancelled", IDYES, false, false, false},
        {"Yes, a file chosen", IDYES, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_->boxes.clear();
        dialogs_->file_dialogs.clear();
        dialogs_->AnswerBoxes({c.answer});
        if (c.choose) dialogs_->ChooseFile((dir_ / "new.txt").string());
        EXPECT_EQ(MayDiscardChanges(nullptr), c.go_on);
        ASSERT_GE(dialogs_->boxes.size(), 1u);
        EXPECT_EQ(dialogs_->boxes[0].text, "変更を保存しますか?");
        EXPECT_EQ(dialogs_->boxes[0].caption, "mapforge");
        EXPECT_EQ(dialogs_->boxes[0].style, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(dialogs_->file_dialogs.size(), c.answer == IDYES ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(dir_ / "new.txt"), c.written);
    }
    EXPECT_EQ(ReadFile("new.txt"), "XFileName ChipData 001 002 003 001 -999-999-999-01");
    EXPECT_EQ(MapTitle(), "new.txt - Direct X");
    EXPECT_FALSE(HistoryUnsaved());
    EXPECT_EQ(UndoCount(), 1); // saving keeps the history

    // With a file, Yes writes it without a dialog.
    ASSERT_TRUE(EditPlace(4, 5, 6));
    dialogs_->file_dialogs.clear();
    EXPECT_TRUE(MayDiscardChanges(nullptr));
    EXPECT_TRUE(dialogs_->file_dialogs.empty());
    EXPECT_EQ(ReadFile("new.txt"),
              "XFileName ChipData 001 002 003 001 004 005 006 001 -999-999-999-01");
}

// Loads, rescales and single cells under a small budget: the history drops its oldest steps
// to stay within it (or keeps just the newest), and every step it keeps undoes exactly.
TEST_F(History, StaysWithinItsBudgetByDroppingTheOldestStepsAndUndoesTheRestExactly) {
    std::vector<Cell> block;
    std::string file = "XFileName 1 a.x ChipData ";
    for (int x = 0; x < 30; x++)
        for (int z = 0; z < 40; z++) {
            block.push_back({x - 15, 1, z - 20, 1 + (x + z) % 3});
            char cell[32];
            std::snprintf(cell, sizeof cell, "%03d %03d %03d %03d ", z, 2, x, 2);
            file += cell;
        }
    WriteFile("b.txt", file + "-999-999-999-01");
    SetCells(block);
    // A load holds the 1,200-cell map it replaced, some 58 KB; three such steps fit.
    const std::size_t budget = 200 * 1024;
    HistorySetBudget(budget);

    const std::function<void()> edits[] = {
        [] { EditLine(40); },
        [] { ASSERT_TRUE(LoadMapFile("b.txt")); },
        [] { EXPECT_TRUE(EditPlace(50, 0, 0)); },
        [] { EditLine(13); },
        [] { ASSERT_TRUE(LoadMapFile("b.txt")); },
        [] { EditLine(20); },
        [] { EditErase(DataAt(5)); },
        [] { ASSERT_TRUE(LoadMapFile("b.txt")); },
        [] { EditLine(7); },
        [] { EditSort(-3, 2, 0, 1, 2); },
    };
    std::vector<std::vector<Cell>> lists = {Cells()};
    std::vector<int> widths = {LineW};
    int dropped = 0;
    for (const auto &edit : edits) {
        const int steps = UndoCount();
        edit();
        lists.push_back(Cells());
        widths.push_back(LineW);
        dropped += steps + 1 - UndoCount();
        if (UndoCount() > 1) {
            EXPECT_LE(HistoryBytes(), budget);
        }
    }
    EXPECT_GT(dropped, 0);
    const int kept = UndoCount();
    ASSERT_GE(kept, 1);
    for (int i = 0; i < kept; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Undo());
        const std::size_t at = lists.size() - 2 - static_cast<std::size_t>(i);
        EXPECT_EQ(Cells(), lists[at]);
        EXPECT_EQ(LineW, widths[at]);
    }
    EXPECT_FALSE(Undo());
    for (int i = 0; i < kept; i++)
        ASSERT_TRUE(Redo());
    EXPECT_EQ(Cells(), lists.back());
    EXPECT_EQ(LineW, widths.back());
}

// A rescale keeps the coordinates it moved compactly: for cells near the origin, a few bytes
// each instead of a record of 40, whatever the coordinates' signs; undo and redo are exact.
TEST_F(History, ARescaleStepHoldsItsCellsCompactly) {
    std::vector<Cell> cells;
    for (int i = 0; i < 10000; i++)
        cells.push_back({i % 50 - 25, i / 50 % 20 - 3, i / 1000 - 990, 1});
    SetCells(cells);
    const std::size_t before = HistoryBytes();
    EditLine(45);
    const std::vector<Cell> after = Cells();
    ASSERT_NE(after, cells);
    EXPECT_LT(HistoryBytes() - before, cells.size() * 12);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Cells(), cells);
    EXPECT_EQ(LineW, 20);
    ASSERT_TRUE(Redo());
    EXPECT_EQ(Cells(), after);
    EXPECT_EQ(LineW, 45);
}
