// Where the editor works: the start folder, the per-user folder made from the samples, or
// --workdir. Real folders under a scratch root, with HOME and XDG_DATA_HOME pointed into it.
#include "platform/files/work_folder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An unopened file reads as an empty string, so a sample missing from a folder shows up as a text
// mismatch: none of the samples written in SetUp is empty.
std::string Slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parent folders come first because an ofstream makes none. An existing file is replaced
// whole.
void Put(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The working folder and the environment belong to the whole process, so every test here changes
// state that outlives it. SetUp records that state before touching it and TearDown puts it back.
class WorkFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so it needs this writable string
        // and not a temporary.
        std::string tmpl = (fs::temp_directory_path() / "mapforge-workfolder-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        // The tests compare with current_path(), which reports a path without symbolic links. A
        // temporary folder reached through a link would fail each comparison if root_ were not
        // resolved too.
        root_ = fs::canonical(tmpl);
        old_cwd_ = fs::current_path();
        for (const char *var : {"HOME", "XDG_DATA_HOME"}) {
            const char *v = std::getenv(var);
            // nullopt stands for an unset variable, an empty string for one set to nothing.
            // TearDown needs the difference to unset the first and restore the second.
            saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
        }
        home_ = root_ / "home";
        samples_ = root_ / "usr/share/mapforge";
        fs::create_directories(home_);
        Put(samples_ / "vol.txt", "XFileName 1 box.x ChipData -999-999-999-01");
        Put(samples_ / "usoda.x", "xof 0302txt 0064\n");
        Put(samples_ / "data/xfile/box.x", "xof 0302txt 0064\nMesh box {}\n");
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        // A test may end inside root_. Leaving it first keeps the process out of a deleted folder,
        // where the next SetUp's current_path() would throw.
        fs::current_path(old_cwd_);
        for (const auto &[var, v] : saved_) {
            if (v)
                setenv(var.c_str(), v->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
        std::error_code ec;
        // Entries can be removed from root_ only with write permission on it. The error codes keep
        // a failed cleanup from throwing.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // The samples, file by file, are in folder.
    void ExpectSamplesIn(const fs::path &folder) {
        for (const char *name : {"vol.txt", "usoda.x", "data/xfile/box.x"})
            EXPECT_EQ(Slurp(folder / name), Slurp(samples_ / name)) << name;
    }

    fs::path root_, home_, samples_, old_cwd_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(WorkFolder, WhereItWorks) {
    struct Case {
        const char *what;
        const char *start;         // relative to the root; "home" is HOME
        bool meshes;               // the start folder has data/xfile/
        const char *xdg;           // XDG_DATA_HOME under the root; "" empty; null unset; "./" as is
        const char *works;         // where it ends up, relative to the root
        bool chosen;
    };
    // With no --workdir, the move happens in the rows that start in the home folder without
    // data/xfile. "maps" stays put with or without meshes, and home with meshes stays as well.
    const Case cases[] = {
        {"a map folder", "maps", true, "xdg", "maps", false},
        {"another folder, as before", "maps", false, "xdg", "maps", false},
        {"the home folder with meshes", "home", true, "xdg", "home", false},
        {"the home folder (a menu start)", "home", false, "xdg", "xdg/mapforge", true},
        {"XDG_DATA_HOME unset", "home", false, nullptr, "home/.local/share/mapforge", true},
        {"XDG_DATA_HOME empty", "home", false, "", "home/.local/share/mapforge", true},
        {"XDG_DATA_HOME relative, which XDG says to ignore", "home", false, "./xdg",
         "home/.local/share/mapforge", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path start = root_ / c.start;
        fs::create_directories(start);
        if (c.meshes)
            fs::create_directories(start / "data/xfile");
        // A relative value must be passed raw: joined to root_ it would become absolute and the
        // last row would test nothing new.
        if (!c.xdg)
            unsetenv("XDG_DATA_HOME");
        else if (std::string(c.xdg).starts_with("./"))
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            setenv("XDG_DATA_HOME", *c.xdg ? (root_ / c.xdg).c_str() : "", 1);
        fs::current_path(start);

        WorkFolderChoice r = EnterWorkFolder(nullptr, samples_.string());
        EXPECT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Chosen, c.chosen);
        EXPECT_EQ(fs::current_path(), root_ / c.works);
        if (c.chosen) {
            ExpectSamplesIn(root_ / c.works);
            EXPECT_EQ(UserWorkFolder(), (root_ / c.works).string());
        }
        // The rows share one root, so what one leaves would steer the next: data/ from the first
        // row would give the second its meshes. home/xdg is where "./xdg" would land if it were
        // followed from the home folder. Removing a folder that does not exist is no error.
        fs::remove_all(start / "data");
        fs::remove_all(root_ / "xdg");
        fs::remove_all(home_ / ".local");
        fs::remove_all(home_ / "xdg");
    }
}

TEST_F(WorkFolder, RootAndAVanishedFolderAreNoMapFolders) {
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    fs::current_path("/");
    // A machine that really has /data/xfile would make "/" look like a map folder, so the test
    // stops here instead of misreporting.
    ASSERT_FALSE(fs::exists("/data/xfile"));
    WorkFolderChoice r = EnterWorkFolder(nullptr, samples_.string());
    EXPECT_TRUE(r.Ok && r.Chosen);
    EXPECT_EQ(fs::current_path(), root_ / "xdg/mapforge");

    fs::create_directories(root_ / "gone");
    fs::current_path(root_ / "gone");
    // The process now stands in a deleted folder, where asking for the current path fails. The
    // choice has to cope with that and fall back to the user's folder, which the first call
    // already made.
    fs::remove(root_ / "gone");
    r = EnterWorkFolder(nullptr, samples_.string());
    EXPECT_TRUE(r.Ok && r.Chosen);
    EXPECT_EQ(fs::current_path(), root_ / "xdg/mapforge");
}

TEST_F(WorkFolder, TheUsersFolderIsMadeOnceAndNeverRefilled) {
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    fs::current_path(home_);
    ASSERT_TRUE(EnterWorkFolder(nullptr, samples_.string()).Ok);
    const fs::path user = root_ / "xdg/mapforge";
    // The user edits the map and deletes a mesh; the next start keeps both as they are.
    Put(user / "vol.txt", "edited");
    fs::remove(user / "usoda.x");
    // The first call moved into the user's folder, which holds data/xfile by now. Starting from
    // there would count as a map folder and leave Chosen false, so the second start goes back
    // home.
    fs::current_path(home_);
    WorkFolderChoice r = EnterWorkFolder(nullptr, samples_.string());
    EXPECT_TRUE(r.Ok && r.Chosen);
    EXPECT_EQ(Slurp(user / "vol.txt"), "edited");
    EXPECT_FALSE(fs::exists(user / "usoda.x"));
    // No staging folder is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "xdg"), fs::directory_iterator{}), 1);
}

TEST_F(WorkFolder, WhenTheUsersFolderCannotBeMadeItStaysWhereItStarted) {
    // No samples (an empty folder would never be filled later), or no room for the folder.
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    fs::current_path(home_);
    // Failing to fill the folder is no error: Ok stays true, and Chosen false tells that the start
    // folder was kept.
    WorkFolderChoice r = EnterWorkFolder(nullptr, (root_ / "nowhere").string());
    EXPECT_TRUE(r.Ok);
    EXPECT_FALSE(r.Chosen);
    EXPECT_EQ(fs::current_path(), home_);
    EXPECT_FALSE(fs::exists(root_ / "xdg/mapforge"));

    // With a plain file named xdg, no folder can be made beneath it. This relies on the attempt
    // above having left no xdg folder, since a folder cannot be opened for writing.
    Put(root_ / "xdg", "a file where the folder should be");
    r = EnterWorkFolder(nullptr, samples_.string());
    EXPECT_TRUE(r.Ok);
    EXPECT_FALSE(r.Chosen);
    EXPECT_EQ(fs::current_path(), home_);
}

TEST_F(WorkFolder, WorkdirIsTakenAsItIs) {
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    fs::create_directories(root_ / "elsewhere");
    // Home without meshes would normally lead to the user's folder, so ending up in elsewhere
    // shows that the argument wins.
    fs::current_path(home_);
    WorkFolderChoice r = EnterWorkFolder((root_ / "elsewhere").c_str(), samples_.string());
    EXPECT_TRUE(r.Ok && r.Chosen);
    EXPECT_EQ(fs::current_path(), root_ / "elsewhere");
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere")) << "no samples are copied into --workdir";
    EXPECT_FALSE(fs::exists(root_ / "xdg"));

    // Back to home, so that the check below can tell a failed call that stays put from one that
    // moves.
    fs::current_path(home_);
    r = EnterWorkFolder((root_ / "missing").c_str(), samples_.string());
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find((root_ / "missing").string()), std::string::npos) << r.Error;
    EXPECT_EQ(fs::current_path(), home_);
}

TEST(SampleFolder, IsFoundFromTheExecutablesFolder) {
    // The last folder of the path is swapped for share/mapforge: /opt/x/bin gives
    // /opt/x/share/mapforge. This is checked on the path alone, with no such folder made here.
    EXPECT_EQ(SampleFolder("/opt/x/bin"), "/opt/x/share/mapforge");
}

} // namespace
