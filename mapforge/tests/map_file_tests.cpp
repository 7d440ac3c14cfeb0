// The map file on disk: loading (with the boxes a load shows), saving, golden files, the
// reader's rules on odd files, a random round trip, and the file dialogs' use.
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/map_fixture.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

namespace {

const fs::path DataDir = MAP_TEST_DATA_DIR;

// Adds nothing to MapTest. It gives the TEST_F cases a suite name of their own, because googletest
// wants one fixture class per suite and the parameterized classes below use others.
class MapFile : public MapTest {};

TEST_F(MapFile, WorkedExampleLoadsShowsBoxesAndSavesBackTheSameText) {
    fs::copy_file(DataDir / "worked_example.txt", "vol.txt");
    DataLoad();

    // Boxes come in the order of the file: first the one for the map itself, then one for each
    // name read.
    EXPECT_EQ(dialogs_->BoxTexts(), (std::vector<std::string>{"MapData", "box.x", "tree.x"}));
    for (const RecordedBox &box : dialogs_->boxes) {
        EXPECT_EQ(box.caption, "SUCCESS");
        EXPECT_EQ(box.style, MB_OK);
        EXPECT_EQ(box.owner, nullptr);
    }
    // Loading puts each entry and cell in at the front, so the lists run against the file: box.x
    // is read first and ends up last.
    EXPECT_EQ(XEntries(), (std::vector<XEntry>{{2, "tree.x"}, {1, "box.x"}}));
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 0, 0, 102}, {0, 0, 0, 1}}));

    std::vector<XEntry> slots;
    int i = 0;
    char name[256];
    // XFileData takes i in and hands the next slot back through it. The first call yields slot 0
    // with "check.x", which is not among the loaded entries. i is then moved off 0 before the walk
    // goes on to slots 2 and 1.
    while (XFileData(&i, name)) {
        slots.push_back({i, name});
        if (i == 0) i = 1;
    }
    EXPECT_EQ(slots, (std::vector<XEntry>{{0, "check.x"}, {2, "tree.x"}, {1, "box.x"}}));

    // DataSave writes to the file named in FileName. A new name keeps the comparison from being
    // met by the vol.txt that was copied in.
    std::strcpy(FileName, "saved.txt");
    EXPECT_TRUE(DataSave());
    EXPECT_EQ(ReadFile("saved.txt"), ReadFile(DataDir / "worked_example.txt"));
    // A save walks both lists with their cursors, and must leave them back at the head.
    EXPECT_EQ(NextData, HeadData);
    EXPECT_EQ(XNextData, XHeadData);
    EXPECT_EQ(dialogs_->boxes.size(), 3u); // saving shows nothing
}

// DataSerch sets the cursor and DataSort inserts there, so the two calls go in pairs with the same
// coordinates. The stored code is the fourth argument times 100 plus the fifth: 0 * 100 + 1 = 1,
// then 1 * 100 + 2 = 102.
TEST_F(MapFile, PlacingTheExampleCellsGivesTheLoadedCellOrder) {
    DataSerch(0, 0, 0);
    DataSort(0, 0, 0, 0, 1);
    DataSerch(1, 0, 0);
    DataSort(1, 0, 0, 1, 2);
    SetXEntries({{2, "tree.x"}, {1, "box.x"}});
    DataSave();
    EXPECT_EQ(ReadFile("vol.txt"), ReadFile(DataDir / "worked_example.txt"));
}

TEST_F(MapFile, EmptyListsSaveAndLoadBack) {
    DataSave();
    EXPECT_EQ(ReadFile("vol.txt"), ReadFile(DataDir / "empty_map.txt"));
    // A load adds to what is in the lists, so they are emptied first. Otherwise leftovers could
    // pass for loaded data.
    FreshLists();
    DataLoad();
    EXPECT_EQ(dialogs_->BoxTexts(), (std::vector<std::string>{"MapData"}));
    EXPECT_TRUE(Cells().empty());
    EXPECT_TRUE(XEntries().empty());
}

TEST_F(MapFile, LooseLayoutReadsAndSavesInTheWritersLayout) {
    fs::copy_file(DataDir / "loose_layout.txt", "vol.txt");
    DataLoad();
    EXPECT_EQ(XEntries(), (std::vector<XEntry>{{0, "rock.x"}, {7, "palm.x"}}));
    // A cell with code -1 is kept when it comes from a file, although placing that code by hand
    // inserts nothing.
    EXPECT_EQ(Cells(), (std::vector<Cell>{{0, 0, 0, -1}, {4, 5, -6, 1203}}));
    std::strcpy(FileName, "saved.txt");
    DataSave();
    // The input differs from what the writer produces, so the result is held against a second
    // golden file and not against the input.
    EXPECT_EQ(ReadFile("saved.txt"), ReadFile(DataDir / "loose_layout_saved.txt"));
}

TEST_F(MapFile, WritesAtLeastThreeCharactersAndMinusNineNineNineCellsLikeOthers) {
    // The list is written from tail to head, so {5, 102, 1203, -5} comes first in the file. The
    // sign counts toward the width of three: 5 gives 005, -5 gives -05, and 1203 stays as it is.
    SetCells({{1, 1, 1, 1}, {-999, 5, 5, 5}, {5, 102, 1203, -5}});
    DataSave();
    EXPECT_EQ(ReadFile("vol.txt"), "XFileName ChipData 005 102 1203 -05 -999 005 005 005 "
                                   "001 001 001 001 -999-999-999-01");
    FreshLists();
    // {1, 1, 1, 1} follows the -999 cell in the file, so it is lost on reloading as well.
    DataLoad();
    // The cell section ends at the first X of -999.
    EXPECT_EQ(Cells(), (std::vector<Cell>{{5, 102, 1203, -5}}));
}

// One input text and what a load into empty lists must leave. Boxes are listed in file order,
// entries and cells in the reverse.
struct ReadCase {
    const char *name;
    std::string text;
    std::vector<std::string> boxes;
    std::vector<XEntry> entries; // head to tail
    std::vector<Cell> cells;     // head to tail
};
// googletest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << c.name;
}

class Reader : public MapTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reader, LoadsWhatTheFileHolds) {
    const ReadCase &c = GetParam();
    WriteFile("vol.txt", c.text);
    DataLoad();
    EXPECT_EQ(dialogs_->BoxTexts(), c.boxes);
    EXPECT_EQ(XEntries(), c.entries);
    EXPECT_EQ(Cells(), c.cells);
    for (const RecordedBox &box : dialogs_->boxes) {
        // The text alone tells the two kinds of box apart. A name box cannot read "Not MapData",
        // since names hold no white space.
        const bool error = box.text == "Not MapData";
        EXPECT_EQ(box.caption, error ? "ERROR" : "SUCCESS") << box.text;
        EXPECT_EQ(box.style, error ? MB_OK | MB_ICONERROR : MB_OK) << box.text;
    }
}

// Longer than the 255 bytes the reader keeps of a token. It must stay above ReadCases, whose
// initializers use it: globals in one source file are set up in order of definition.
const std::string Long300(300, 'a');

// A number is read from the leading part of its token: "12abc" gives 12, "abc" gives 0, "+7" gives
// 7. By the same rule the glued closing token "-999-999-999-01" reads as -999 and ends the cells.
// An entry or cell cut off by the end of the file is dropped whole: after "005 006" no second cell
// appears. What was read before the cut stays.
const ReadCase ReadCases[] = {
    {"EmptyFile", "", {"Not MapData"}, {}, {}},
    {"WhiteSpaceOnly", " \n\t ", {"Not MapData"}, {}, {}},
    {"OtherFirstWord", "XFileNames 1 a.x ChipData 001 001 001 001", {"Not MapData"}, {}, {}},
    {"FirstWordIsCaseSensitive", "xfilename ChipData", {"Not MapData"}, {}, {}},
    {"OnlyHeader", "XFileName", {"MapData"}, {}, {}},
    {"NoTerminator",
     "XFileName ChipData 001 002 003 004 005 006 007 008 ",
     {"MapData"},
     {},
     {{5, 6, 7, 8}, {1, 2, 3, 4}}},
    {"NoChipData",
     "XFileName 1 a.x 2 b.x",
     {"MapData", "a.x", "b.x"},
     {{2, "b.x"}, {1, "a.x"}},
     {}},
    {"NumberRule",
     "XFileName 12abc n.x abc m.x ChipData -05 12abc abc +7 -999-999-999-01",
     {"MapData", "n.x", "m.x"},
     {{0, "m.x"}, {12, "n.x"}},
     {{-5, 12, 0, 7}}},
    {"MinusNineNineNineEndsCells",
     "XFileName ChipData 001 001 001 001 -999 000 000 005 002 002 002 002",
     {"MapData"},
     {},
     {{1, 1, 1, 1}}},
    {"EndsBetweenNumberAndName", "XFileName 1 a.x 2", {"MapData", "a.x"}, {{1, "a.x"}}, {}},
    {"EndsInsideACell",
     "XFileName 3 c.x ChipData 001 002 003 004 005 006",
     {"MapData", "c.x"},
     {{3, "c.x"}},
     {{1, 2, 3, 4}}},
    // A long name keeps its first 255 bytes; the rest of it is not read as the next token.
    {"LongName",
     "XFileName 1 " + Long300 + " 2 b.x ChipData 001 001 001 001",
     {"MapData", Long300.substr(0, 255), "b.x"},
     {{2, "b.x"}, {1, Long300.substr(0, 255)}},
     {{1, 1, 1, 1}}},
    // A long number token is read from its first 255 bytes: 300 zeros then 12 read as 0.
    {"LongNumber",
     "XFileName ChipData " + std::string(300, '0') + "12 001 002 003",
     {"MapData"},
     {},
     {{0, 1, 2, 3}}},
    {"LongFirstWord", "XFileName" + Long300 + " ChipData", {"Not MapData"}, {}, {}},
    // Beyond the int range the value stops at the range's ends.
    {"HugeNumbers",
     "XFileName ChipData 99999999999 -99999999999 2147483647 -2147483648",
     {"MapData"},
     {},
     {{INT_MAX, INT_MIN, INT_MAX, INT_MIN}}},
};

// The name becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Reader, ::testing::ValuesIn(ReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MapFile, MissingFileShowsReadFailureAndKeepsTheLists) {
    // A cell is put in beforehand to show that a failed open does not clear the list.
    SetCells({{1, 2, 3, 4}});
    std::strcpy(FileName, "missing.txt");
    DataLoad();
    // ASSERT and not EXPECT, because the next lines index boxes[0] and would run past the end of
    // an empty vector.
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].text, "マップ読み込み失敗: missing.txt (no such file or directory)");
    EXPECT_EQ(dialogs_->boxes[0].caption, "ERROR");
    EXPECT_EQ(dialogs_->boxes[0].style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 2, 3, 4}}));
}

TEST_F(MapFile, NotAMapKeepsTheListsAndLoadAppends) {
    SetCells({{1, 2, 3, 4}});
    SetXEntries({{1, "a.x"}});
    WriteFile("vol.txt", "hello world");
    DataLoad();
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 2, 3, 4}}));
    // A second load does not replace the map: the new cell and entry land in front of those
    // already there.
    WriteFile("vol.txt", "XFileName 2 b.x ChipData 005 005 005 005");
    DataLoad();
    EXPECT_EQ(Cells(), (std::vector<Cell>{{5, 5, 5, 5}, {1, 2, 3, 4}}));
    EXPECT_EQ(XEntries(), (std::vector<XEntry>{{2, "b.x"}, {1, "a.x"}}));
}

// Names are 8-bit bytes without white space; code page 932 bytes pass through unchanged.
std::string RandomName(std::mt19937 &rng) {
    // Zero is left out because it would end the C string, and 255 is the longest name the reader
    // keeps whole. The draw is made in int because the standard distribution does not take char
    // types.
    std::uniform_int_distribution<int> len(1, 255), byte(1, 255);
    std::string s(len(rng), 'x');
    for (char &ch : s) {
        int b;
        // Draws again on a space or on bytes 9 to 13, which would split the name into two tokens.
        do
            b = byte(rng);
        while (b == ' ' || (b >= '\t' && b <= '\r'));
        ch = static_cast<char>(b);
    }
    return s;
}

TEST_F(MapFile, RandomListsSurviveSaveLoadSave) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // The small range crosses the writer's padding limits, with negative, one-, two- and
        // three-digit values.
        std::uniform_int_distribution<int> count(0, 60), small(-50, 300), any(INT_MIN, INT_MAX),
            pick(0, 3);
        // About one value in four comes from the whole int range, the rest from the small one.
        auto value = [&] { return pick(rng) == 0 ? any(rng) : small(rng); };
        std::vector<XEntry> entries(count(rng));
        for (XEntry &e : entries)
            e = {small(rng), RandomName(rng)};
        std::vector<Cell> cells(count(rng) * 10);
        for (Cell &c : cells) {
            // An x of -999 would end the cell section on loading and lose the cells after it. The
            // other three values may be -999.
            do
                c.x = value();
            while (c.x == -999);
            // Braced initializers are evaluated left to right, so the draws happen in a fixed
            // order for a given seed.
            c = {c.x, value(), value(), value()};
        }
        FreshLists();
        SetXEntries(entries);
        SetCells(cells);
        std::strcpy(FileName, "first.txt");
        DataSave();

        FreshLists();
        DataLoad();
        EXPECT_EQ(XEntries(), entries);
        EXPECT_EQ(Cells(), cells);
        std::strcpy(FileName, "second.txt");
        DataSave();
        // Equal bytes show that the file depends on the lists alone and that nothing drifts from
        // one save to the next.
        EXPECT_EQ(ReadFile("second.txt"), ReadFile("first.txt"));
    }
}

// One way for a save to fail, with the obstacle to set up before it and the reason the box must
// give.
struct SaveFailureCase {
    const char *name;
    const char *file;
    const char *folder_in_the_way; // made before saving, or null
    const char *box;               // the box's text: the name (decoded) and the reason
    // Opening a FIFO for writing blocks until a reader comes, so the save has to turn it down
    // before such an open, or the test would hang.
    bool fifo = false;             // file is made a FIFO first (no reader: an open waits)
};
void PrintTo(const SaveFailureCase &c, std::ostream *os) {
    *os << c.name;
}

class SaveFailure : public MapTest, public ::testing::WithParamInterface<SaveFailureCase> {};

// Puts the obstacle in place, saves, and expects false, a single error box and an untouched cell
// list.
TEST_P(SaveFailure, IsReportedAndLeavesTheLists) {
#ifdef _WIN32
    if (std::strcmp(GetParam().file, "/dev/full") == 0) GTEST_SKIP() << "Windows has no devices in its files";
#endif
    SetCells({{1, 2, 3, 4}});
    // In the FolderInTheWay case the folder bears the very name the map is to be saved under.
    if (GetParam().folder_in_the_way) fs::create_directory(GetParam().folder_in_the_way);
#ifndef _WIN32
    if (GetParam().fifo) {
        ASSERT_EQ(mkfifo(GetParam().file, 0644), 0);
    }
#else
    if (GetParam().fifo) GTEST_SKIP() << "no FIFOs in the file system";
#endif
    std::strcpy(FileName, GetParam().file);
    EXPECT_FALSE(DataSave());
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].caption, "ERROR");
    EXPECT_EQ(dialogs_->boxes[0].style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(dialogs_->boxes[0].text, std::string("マップ書き込み失敗: ") + GetParam().box);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 2, 3, 4}}));
}

// A hex escape takes in as many hex digits as follow it. "\x7d" ends properly here because "/" is
// not one; a letter from a to f right after it would be swallowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailure,
    ::testing::Values(
        SaveFailureCase{"NoSuchFolder", "no_such_dir/vol.txt", nullptr,
                        "no_such_dir/vol.txt (no such file or directory)"},
        SaveFailureCase{"FolderInTheWay", "vol.txt", "vol.txt", "vol.txt (not a regular file)"},
        SaveFailureCase{"Device", "/dev/full", nullptr, "/dev/full (not a regular file)"},
        SaveFailureCase{"Fifo", "pipe.txt", nullptr, "pipe.txt (not a regular file)", true},
        // "地図" in code page 932 bytes, shown decoded
        SaveFailureCase{"Cp932Name", "\x92\x6e\x90\x7d/vol.txt", nullptr,
                        "地図/vol.txt (no such file or directory)"}),
    [](const auto &info) { return std::string(info.param.name); });

#ifndef _WIN32
// Every file in the test's folder, by name: a save leaves nothing of its own behind.
std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator("."))
        names.push_back(e.path().filename().string());
    // The order of a directory_iterator is unspecified, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that fills up half way through a save (here a file size limit, which fails the
// write the same way): the map saved before is still there, whole, and the box says so.
TEST_F(MapFile, ASaveThatFailsHalfWayLeavesTheMapLastSaved) {
    SetXEntries({{1, "box.x"}});
    SetCells({{1, 2, 3, 1}});
    // The first save provides the whole map that must outlive the failing one.
    ASSERT_TRUE(DataSave());
    const std::string saved = ReadFile("vol.txt");

    // Cells 0 to 999 take 16 characters each and cells 1000 to 1999 take 17, about 33000 in all,
    // so the limit of 4096 is hit well inside the cells.
    std::vector<Cell> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({i, 0, 0, 1});
    SetCells(many);
    rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    rlimit limit = old_limit;
    limit.rlim_cur = 4096; // the new map is some 32 KB
    // By default SIGXFSZ kills the process. With the signal ignored, the write fails with an error
    // that DataSave can report.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and checked later: the limit covers the whole process, so a failure
    // message written to a log file could run into it too.
    const bool ok = DataSave();
    // The limit goes back before the handler, so the signal's default action is not in force while
    // the limit is low.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].caption, "ERROR");
    EXPECT_EQ(dialogs_->boxes[0].text, "マップ書き込み失敗: vol.txt (file too large)");
    EXPECT_EQ(ReadFile("vol.txt"), saved);
    // A partly written helper file would show up here as a second name.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"vol.txt"});
}

// Saving over a map keeps what the user set on the file: its mode, and a link stays a link
// to the file it named, which gets the new map.
TEST_F(MapFile, SavingOverAMapKeepsItsModeAndItsLink) {
    fs::create_directory("real");
    WriteFile("real/map.txt", "old");
    // Mode 0640, so that a file newly made with the usual 0644 would be noticed.
    fs::permissions("real/map.txt", fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read);
    // A relative link target is looked up from the folder holding the link, here the test's
    // folder.
    fs::create_symlink("real/map.txt", "link.txt");
    SetCells({{4, 5, 6, 7}});
    std::strcpy(FileName, "link.txt");
    ASSERT_TRUE(DataSave());
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(ReadFile("real/map.txt"), "XFileName ChipData 004 005 006 007 -999-999-999-01");
    EXPECT_EQ(fs::status("real/map.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"link.txt", "real"}));
    // The link's target lies in another folder, so that one is searched for leftovers as well.
    for (const auto &e : fs::directory_iterator("real")) {
        EXPECT_EQ(e.path().filename(), "map.txt");
    }
}

// A map the user made read-only is not replaced; a map he may write in a folder he may not
// add files to is written in place. As root every file and folder is writable: skipped.
TEST_F(MapFile, ReadOnlyMapsAndFoldersAreRespected) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    WriteFile("vol.txt", "old");
    fs::permissions("vol.txt", fs::perms::owner_read);
    SetCells({{4, 5, 6, 7}});
    EXPECT_FALSE(DataSave());
    EXPECT_EQ(ReadFile("vol.txt"), "old");
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].text, "マップ書き込み失敗: vol.txt (permission denied)");

    fs::create_directory("shut");
    WriteFile("shut/map.txt", "old");
    // Read and execute without write: the folder can be entered and the map in it opened, but no
    // new file can be made beside it.
    fs::permissions("shut", fs::perms::owner_read | fs::perms::owner_exec);
    std::strcpy(FileName, "shut/map.txt");
    // The result is held until the folder's rights are restored, so that a failed check cannot
    // leave it shut.
    const bool saved = DataSave();
    fs::permissions("shut", fs::perms::owner_all); // so that the folder can be removed
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile("shut/map.txt"), "XFileName ChipData 004 005 006 007 -999-999-999-01");
}
#endif

TEST_F(MapFile, FileNameInitRecordsTheWorkingFolder) {
    // FileNameInit must overwrite this with the default name, whatever was chosen before.
    std::strcpy(FileName, "other.txt");
    FileNameInit();
    // Compared as paths, element by element, so a different kind of separator does not matter.
    EXPECT_EQ(fs::path(CurrentPath), fs::current_path());
    EXPECT_STREQ(FileName, "vol.txt");
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].text, "取得");
    EXPECT_EQ(dialogs_->boxes[0].caption, "SUCCESS");
    EXPECT_EQ(dialogs_->boxes[0].style, MB_OK);
}

// A work folder the editor chose for the user is named in the box; a code page 932 name
// ("地図") is shown decoded.
TEST_F(MapFile, FileNameInitNamesAChosenFolderDecoded) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows passes narrow names through its ANSI code page, 932 only on a "
                    "Japanese system, so the folder's bytes are not the test's";
#endif
    fs::create_directory("\x92\x6e\x90\x7d");
    fs::current_path("\x92\x6e\x90\x7d");
    // A global switch that adds the folder to the box. It is turned off again before the ASSERT,
    // which would leave the test early and keep it set.
    NameCurrentPath = true;
    FileNameInit();
    NameCurrentPath = false;
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    // The parent is taken from the real working folder, and just the last part is replaced by the
    // decoded name.
    EXPECT_EQ(dialogs_->boxes[0].text,
              "取得\n作業フォルダ: " + (fs::current_path().parent_path() / "地図").string());
}

TEST_F(MapFile, FileNameInitWithoutAWorkingFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not let a process's working folder be removed";
#endif
    fs::create_directory("gone");
    fs::current_path("gone");
    // Removed by its full path: the process is already inside the folder, where the relative name
    // "gone" would not be found.
    fs::remove(dir_ / "gone");
    // Old content makes sure that the empty string below comes from FileNameInit clearing it.
    std::strcpy(CurrentPath, "stale");
    FileNameInit();
    EXPECT_STREQ(CurrentPath, "");
    // The default name is set even when the working folder cannot be had.
    EXPECT_STREQ(FileName, "vol.txt");
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].text, "_getcwt error");
    EXPECT_EQ(dialogs_->boxes[0].caption, "ERROR");
    EXPECT_EQ(dialogs_->boxes[0].style, MB_OK);
}

using Filters = std::vector<std::pair<std::string, std::string>>;
// Pairs of label and pattern, in the order the dialog shows them. The save dialog has these and
// one more.
const Filters OpenFilters = {
    {"テキストファイル(*.txt)", "*.txt"}, {"データファイル", "*.dat"}, {"Xファイル(*.x)", "*.x"}};

TEST_F(MapFile, FileDialogsAreFilledAndYieldPathAndTitle) {
    // The dialogs are recorded and not really opened, so the address of a local will do as a
    // non-null owner that can be recognized again.
    int owner_widget = 0;
    HWND owner = &owner_widget;
    // Answers are queued ahead and used up in order: the open dialog gets the first, the save
    // dialog the second.
    dialogs_->ChooseFile("/somewhere/maps/first.txt");
    dialogs_->ChooseFile("/elsewhere/second.dat");
    EXPECT_TRUE(GetFileName(owner));
    EXPECT_STREQ(FileName, "first.txt");
    EXPECT_STREQ(FullFileName, "/somewhere/maps/first.txt");
    EXPECT_TRUE(SaveFileName(owner));
    EXPECT_STREQ(FileName, "second.dat");
    EXPECT_STREQ(FullFileName, "/elsewhere/second.dat");
    EXPECT_TRUE(dialogs_->boxes.empty());

    ASSERT_EQ(dialogs_->file_dialogs.size(), 2u);
    const RecordedFileDialog &open = dialogs_->file_dialogs[0];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.struct_size, 76u);
    EXPECT_EQ(open.owner, owner);
    EXPECT_EQ(open.title, "開く");
    EXPECT_EQ(open.filters, OpenFilters);
    EXPECT_EQ(open.flags, 4100u);
    EXPECT_EQ(open.initial_file, "");
    EXPECT_EQ(open.max_file, 1024u);
    EXPECT_EQ(open.max_file_title, 256u);

    const RecordedFileDialog &save = dialogs_->file_dialogs[1];
    Filters save_filters = OpenFilters;
    save_filters.emplace_back("全てのファイル(*.*)", "*.*");
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.struct_size, 76u);
    EXPECT_EQ(save.owner, owner);
    EXPECT_EQ(save.title, "保存");
    EXPECT_EQ(save.filters, save_filters);
    EXPECT_EQ(save.flags, 4098u);
    EXPECT_EQ(save.initial_file, "/somewhere/maps/first.txt"); // starts from the last choice
    EXPECT_EQ(save.max_file, 1024u);
    EXPECT_EQ(save.max_file_title, 256u);
}

// Both dialog functions have the same signature, so a pointer lets one test body cover opening and
// saving.
struct CancelCase {
    const char *name;
    bool (*dialog)(HWND);
    const char *box;
};
void PrintTo(const CancelCase &c, std::ostream *os) {
    *os << c.name;
}

class Cancel : public MapTest, public ::testing::WithParamInterface<CancelCase> {};

// A cancelled dialog is no error: nothing is shown. One that failed shows its box with why.
TEST_P(Cancel, ReturnsFalseKeepsTheNamesAndOnlyAFailureShowsItsBox) {
    int owner_widget = 0;
    HWND owner = &owner_widget;
    std::strcpy(FileName, "kept.txt");
    std::strcpy(FullFileName, "/maps/kept.txt");
    // The cancel comes before the failure, so the count of zero below proves that the single box
    // seen later belongs to the failure.
    dialogs_->CancelFile();
    EXPECT_FALSE(GetParam().dialog(owner));
    EXPECT_STREQ(FileName, "kept.txt");
    EXPECT_STREQ(FullFileName, "/maps/kept.txt");
    EXPECT_EQ(dialogs_->boxes.size(), 0u);

    // The path buffer holds 1024 bytes including the closing zero, which is where the 1023 in the
    // message comes from.
    dialogs_->FailFile(FNERR_BUFFERTOOSMALL);
    EXPECT_FALSE(GetParam().dialog(owner));
    EXPECT_STREQ(FileName, "kept.txt");
    EXPECT_STREQ(FullFileName, "/maps/kept.txt");
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].text,
              std::string(GetParam().box) + " (the chosen path is longer than 1023 bytes)");
    EXPECT_EQ(dialogs_->boxes[0].caption, "ERROR");
    EXPECT_EQ(dialogs_->boxes[0].style, MB_OK);
    EXPECT_EQ(dialogs_->boxes[0].owner, owner);
    ASSERT_EQ(dialogs_->file_dialogs.size(), 2u);
    // The dialog starts from the full path and not from the bare title, and cancelling it does not
    // wipe that path.
    EXPECT_EQ(dialogs_->file_dialogs[0].initial_file, "/maps/kept.txt");
}

INSTANTIATE_TEST_SUITE_P(Cases, Cancel,
                         ::testing::Values(CancelCase{"Open", GetFileName, "読み込みエラー"},
                                           CancelCase{"Save", SaveFileName, "書き込みエラー"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Two files share a title but hold different cells, 9s in the chosen folder and 1s in the working
// folder. Getting the 1s shows that DataLoad opens FileName relative to the working folder and
// does not use FullFileName.
TEST_F(MapFile, ChosenFileIsOpenedByItsTitleInTheCurrentFolder) {
    fs::create_directory("other");
    WriteFile("other/map.txt", "XFileName ChipData 009 009 009 009");
    WriteFile("map.txt", "XFileName ChipData 001 001 001 001");
    dialogs_->ChooseFile((dir_ / "other" / "map.txt").string());
    ASSERT_TRUE(GetFileName(nullptr));
    EXPECT_STREQ(FileName, "map.txt");
    DataLoad();
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 1, 1, 1}}));
}

} // namespace
