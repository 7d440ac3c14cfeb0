// The palette's edits without a window: a slot given a mesh, a map started from nothing, and
// the recent files' list. Boxes are scripted; the lists are checked record by record.
#include "support/map_fixture.h"
#include "edit/history.h"
#include "edit/map_changed.h"
#include "edit/map_name.h"
#include "edit/new_map.h"
#include "edit/recent_files.h"
#include "edit/recent_open.h"
#include "edit/slot_assign.h"
#include "edit/unsaved.h"
#include "map/xfile_list.h"

#include <cstring>

namespace {

class SlotEdits : public MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        MapNameReset();
        HistoryClear();
    }
    void TearDown() override {
        HistoryClear();
        MapTest::TearDown();
    }
};

int Announced;
void CountAnnouncement() { Announced++; }

} // namespace

// Each row gives a slot a name on a list head to tail; the list after it, and undo and redo
// in one step each, exactly.
TEST_F(SlotEdits, ASlotGivenAMeshIsOneStepOnTheXFileList) {
    OnMapChanged(CountAnnouncement);
    const struct {
        const char *what;
        std::vector<XEntry> before;
        int slot;
        const char *name;
        std::vector<XEntry> after;
    } rows[] = {
        {"a slot no entry names: a new one at the head", {{1, "a.x"}}, 2, "b.x",
         {{2, "b.x"}, {1, "a.x"}}},
        {"a named slot: its entry takes the name", {{2, "b.x"}, {1, "a.x"}}, 1, "c.x",
         {{2, "b.x"}, {1, "c.x"}}},
        {"a slot named twice: both entries, so the walk loads the new name whichever wins",
         {{3, "a.x"}, {1, "b.x"}, {3, "d.x"}}, 3, "e.x", {{3, "e.x"}, {1, "b.x"}, {3, "e.x"}}},
        {"entries outside the slots stay", {{7, "z.x"}, {0, "k.x"}}, 1, "a.x",
         {{1, "a.x"}, {7, "z.x"}, {0, "k.x"}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        HistoryClear();
        FreshLists();
        SetXEntries(r.before);
        const unsigned lists = XFileListRevision();
        Announced = 0;
        ASSERT_TRUE(EditAssignSlot(r.slot, r.name));
        EXPECT_EQ(XEntries(), r.after);
        EXPECT_EQ(Announced, 1);
        EXPECT_NE(XFileListRevision(), lists) << "the slots would not follow";
        EXPECT_TRUE(HistoryUnsaved());
        EXPECT_EQ(XFileSlotName(r.slot), r.name);
        ASSERT_EQ(UndoCount(), 1);
        ASSERT_TRUE(Undo());
        EXPECT_EQ(XEntries(), r.before);
        EXPECT_FALSE(HistoryUnsaved());
        ASSERT_TRUE(Redo());
        EXPECT_EQ(XEntries(), r.after);
    }
}

TEST_F(SlotEdits, WhatNamesNoNewMeshChangesNothing) {
    SetXEntries({{1, "a.x"}});
    const std::string tooLong(sizeof XData::Name, 'n');
    const struct {
        int slot;
        std::string name;
    } rows[] = {{1, "a.x"}, {0, "b.x"}, {4, "b.x"}, {2, ""}, {2, tooLong}};
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.slot) + " " + r.name.substr(0, 10));
        EXPECT_FALSE(EditAssignSlot(r.slot, r.name));
        EXPECT_EQ(XEntries(), (std::vector<XEntry>{{1, "a.x"}}));
        EXPECT_EQ(UndoCount(), 0);
    }
}

TEST_F(SlotEdits, ANewMapKeepsTheSlotsAndIsUndoneAsALoad) {
    SetCells({{3, 0, 0, 2}, {1, 0, 0, 1}});
    // Slot 1 named twice (the walk loads the later, c.x), slot 3 once, and a number no slot has.
    SetXEntries({{1, "a.x"}, {3, "b.x"}, {9, "z.x"}, {1, "c.x"}});
    WriteFile(dir_ / "old.txt", "XFileName ChipData -999-999-999-01");
    std::strcpy(FileName, "old.txt");
    MapSaved();
    ASSERT_TRUE(CurrentMapName.HasFile);
    ASSERT_TRUE(EditAssignSlot(2, "d.x"));
    const std::vector<XEntry> old = XEntries();

    // Unsaved work: the question first, and Cancel keeps everything.
    dialogs_->AnswerBoxes({IDCANCEL});
    EXPECT_FALSE(NewMapChosen(nullptr));
    EXPECT_EQ(Cells().size(), 2u);
    dialogs_->AnswerBoxes({IDNO});
    ASSERT_TRUE(NewMapChosen(nullptr));
    EXPECT_TRUE(Cells().empty());
    // Head to tail 3, 2, 1: the file lists them 1, 2, 3.
    EXPECT_EQ(XEntries(), (std::vector<XEntry>{{3, "b.x"}, {2, "d.x"}, {1, "c.x"}}));
    EXPECT_FALSE(CurrentMapName.HasFile);
    EXPECT_EQ(MapTitle(), "無題 - Direct X");

    ASSERT_TRUE(Undo());
    EXPECT_EQ(Cells(), (std::vector<Cell>{{3, 0, 0, 2}, {1, 0, 0, 1}}));
    EXPECT_EQ(XEntries(), old);
    EXPECT_EQ(MapTitle(), "*old.txt - Direct X");
}

namespace {

std::vector<std::string> Stored;
int Saves;
std::vector<std::string> LoadStored() { return Stored; }
void SaveStored(const std::vector<std::string> &paths) {
    Stored = paths;
    Saves++;
}
const RecentFilesStore TestStore = {LoadStored, SaveStored};

} // namespace

TEST(RecentFiles, TheLastEightNewestFirstEachOnceAndStoredAtOnce) {
    // What a store gives back is taken as a list would be kept: no empty name, none twice,
    // eight at most.
    Stored = {"/m/a.txt", "", "/m/b.txt", "/m/a.txt", "/1", "/2", "/3", "/4", "/5", "/6", "/7"};
    RecentFilesUseStore(&TestStore);
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"/m/a.txt", "/m/b.txt", "/1", "/2", "/3",
                                                       "/4", "/5", "/6"}));
    Saves = 0;
    RecentFileAdd("/m/b.txt");
    EXPECT_EQ(RecentFiles().front(), "/m/b.txt");
    EXPECT_EQ(RecentFiles().size(), 8u);
    EXPECT_EQ(Stored, RecentFiles());
    RecentFileAdd("/new.txt");
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"/new.txt", "/m/b.txt", "/m/a.txt", "/1",
                                                       "/2", "/3", "/4", "/5"}));
    RecentFileRemove("/m/a.txt");
    RecentFileRemove("/not/there.txt");
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"/new.txt", "/m/b.txt", "/1", "/2", "/3",
                                                       "/4", "/5"}));
    EXPECT_EQ(Saves, 3);
    EXPECT_EQ(Stored, RecentFiles());
    RecentFilesUseStore(nullptr);
    EXPECT_TRUE(RecentFiles().empty());
}

// A load or a save notes the map's file by its full path; a load that found no file does not.
TEST_F(SlotEdits, LoadsAndSavesNoteTheMapsFullPath) {
    Stored.clear();
    RecentFilesUseStore(&TestStore);
    std::filesystem::create_directory(dir_ / "maps");
    WriteFile(dir_ / "maps" / "a.txt", "XFileName ChipData -999-999-999-01");
    std::strcpy(FileName, "maps/a.txt");
    MapSaved();
    std::strcpy(FileName, "gone.txt");
    RecentFileNoteCurrentMap();
    const std::string full = (std::filesystem::canonical(dir_) / "maps" / "a.txt").string();
    EXPECT_EQ(Stored, std::vector<std::string>{full});
    RecentFilesUseStore(nullptr);
}

// A recent map opens as a dropped one does, from its own folder; one that has gone since is
// taken off the list after its box, and the map in memory stays.
TEST_F(SlotEdits, ARecentMapOpensFromItsFolderAndAGoneOneLeavesTheList) {
    Stored.clear();
    RecentFilesUseStore(&TestStore);
    std::filesystem::create_directory(dir_ / "maps");
    WriteFile(dir_ / "maps" / "a.txt", "XFileName ChipData 001 002 003 004 -999-999-999-01");
    const std::string there = (std::filesystem::canonical(dir_) / "maps" / "a.txt").string();
    const std::string gone = (std::filesystem::canonical(dir_) / "gone.txt").string();
    RecentFileAdd(there);
    RecentFileAdd(gone);
    SetCells({{9, 9, 9, 1}});

    EXPECT_FALSE(LoadRecentMap(nullptr, gone));
    EXPECT_EQ(dialogs_->BoxTexts(),
              std::vector<std::string>{"マップ読み込み失敗: " + gone + " (no such file)"});
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{there});
    EXPECT_EQ(Cells(), (std::vector<Cell>{{9, 9, 9, 1}}));

    dialogs_->boxes.clear();
    EXPECT_TRUE(LoadRecentMap(nullptr, there));
    EXPECT_EQ(dialogs_->BoxTexts(), std::vector<std::string>{"MapData"});
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 2, 3, 4}}));
    EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
              std::filesystem::canonical(dir_ / "maps"));
    EXPECT_EQ(MapTitle(), "a.txt - Direct X");
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{there});
    RecentFilesUseStore(nullptr);
}
