// A save on real folders, as root and as the unprivileged user nobody: what the old file had
// (its mode, owner and group, its other names, its link) is kept, a full disk never cuts the
// old file, and the new file's name fits wherever the file's does.
#include "platform/files/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

const std::string OldMap = "XFileName ChipData 001 001 001 001 -999-999-999-01";
// Longer than the old map, so that a save must take more room than the old file had.
const std::string NewMap = "XFileName 1 box.x ChipData " + std::string(4000, '0') + " -999-999-999-01";

std::string Read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path &p, const std::string &text) {
    std::ofstream(p, std::ios::binary) << text;
}

bool Save(const fs::path &p, const std::string &bytes, std::string *why = nullptr) {
    std::string reason;
    const bool ok = WriteWholeFile(p.c_str(), bytes, &reason);
    if (why) *why = reason;
    return ok;
}

// The save in a child process that has become nobody, with at most fsize bytes per file
// (0: no limit). True when it saved.
bool SaveAsNobody(const fs::path &p, const std::string &bytes, rlim_t fsize = 0) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(NoGroup) != 0 || setuid(Nobody) != 0) _exit(3);
        if (fsize) {
            // A write beyond the limit fails with EFBIG, as one on a full disk fails.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {fsize, fsize};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
        }
        _exit(Save(p, bytes) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "the child failed to start";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SaveFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        for (;;) {
            dir_ = fs::temp_directory_path() / ("mapforge_save_" + std::to_string(rd()));
            if (fs::create_directory(dir_)) break;
        }
        // Others may pass through, as through /tmp, so that nobody reaches what a test gives it.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static bool Root() { return geteuid() == 0; }
    fs::path dir_;
};

TEST_F(SaveFile, KeepsTheModeAndEveryNameOfTheFile) {
    Write(dir_ / "m.txt", OldMap);
    fs::permissions(dir_ / "m.txt", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_hard_link(dir_ / "m.txt", dir_ / "other name.txt");
    ASSERT_TRUE(Save(dir_ / "m.txt", NewMap));
    EXPECT_EQ(Read(dir_ / "m.txt"), NewMap);
    EXPECT_EQ(Read(dir_ / "other name.txt"), NewMap) << "the other name kept the old map";
    EXPECT_EQ(fs::status(dir_ / "m.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::hard_link_count(dir_ / "m.txt"), 2u);
}

TEST_F(SaveFile, RootSavingAUsersMapLeavesItTheUsers) {
    if (!Root()) GTEST_SKIP() << "needs root";
    Write(dir_ / "m.txt", OldMap);
    ASSERT_EQ(chown((dir_ / "m.txt").c_str(), Nobody, NoGroup), 0);
    fs::permissions(dir_ / "m.txt", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Save(dir_ / "m.txt", NewMap));
    struct stat st;
    ASSERT_EQ(stat((dir_ / "m.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody);
    EXPECT_EQ(st.st_gid, NoGroup);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Read(dir_ / "m.txt"), NewMap);
}

// A folder nobody may not add files to, holding a map nobody may write: written in place, and
// on a full disk the old map stays whole.
TEST_F(SaveFile, InPlaceOnAFullDiskTheOldMapStays) {
    if (!Root()) GTEST_SKIP() << "needs root to become nobody";
    const fs::path maps = dir_ / "maps";
    fs::create_directory(maps);
    fs::permissions(maps, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    Write(maps / "m.txt", OldMap);
    ASSERT_EQ(chown((maps / "m.txt").c_str(), Nobody, NoGroup), 0);
    EXPECT_FALSE(SaveAsNobody(maps / "m.txt", NewMap, 1024));
    EXPECT_EQ(Read(maps / "m.txt"), OldMap) << "the failed save cut the old map";
    EXPECT_TRUE(SaveAsNobody(maps / "m.txt", NewMap));
    EXPECT_EQ(Read(maps / "m.txt"), NewMap);
    // A shorter map in place leaves nothing of the longer one behind it.
    EXPECT_TRUE(SaveAsNobody(maps / "m.txt", OldMap));
    EXPECT_EQ(Read(maps / "m.txt"), OldMap);
}

// In a sticky folder (as /tmp) a user may write another's map he is allowed to, but not
// replace it by a rename.
TEST_F(SaveFile, StickyFolderMapOfAnotherUserIsWrittenInPlace) {
    if (!Root()) GTEST_SKIP() << "needs root to become nobody";
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    Write(shared / "m.txt", OldMap);
    fs::permissions(shared / "m.txt", fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::others_read | fs::perms::others_write);
    EXPECT_TRUE(SaveAsNobody(shared / "m.txt", NewMap));
    EXPECT_EQ(Read(shared / "m.txt"), NewMap);
    struct stat st;
    ASSERT_EQ(stat((shared / "m.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "the map changed hands";
}

TEST_F(SaveFile, ANameOfTheLongestLengthSaves) {
    for (std::size_t length : {239u, 250u, 255u}) {
        const fs::path p = dir_ / (std::string(length - 4, 'm') + ".txt");
        Write(p, OldMap);
        std::string why;
        EXPECT_TRUE(Save(p, NewMap, &why)) << length << ": " << why;
        EXPECT_EQ(Read(p), NewMap) << length;
    }
}

TEST_F(SaveFile, LinksAreFollowedALoopIsRefused) {
    // A link to a file not made yet: the file is made, the link stays.
    fs::create_symlink("real.txt", dir_ / "m.txt");
    ASSERT_TRUE(Save(dir_ / "m.txt", NewMap));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "m.txt")));
    EXPECT_EQ(Read(dir_ / "real.txt"), NewMap);
    // A link to a link to a file.
    fs::create_symlink("m.txt", dir_ / "second.txt");
    ASSERT_TRUE(Save(dir_ / "second.txt", OldMap));
    EXPECT_EQ(Read(dir_ / "real.txt"), OldMap);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "second.txt")));

    fs::create_symlink("b.txt", dir_ / "a.txt");
    fs::create_symlink("a.txt", dir_ / "b.txt");
    std::string why;
    EXPECT_FALSE(Save(dir_ / "a.txt", NewMap, &why));
    EXPECT_EQ(why, "too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "a.txt")));
}

// A save killed half way leaves its new file; the next save of that map removes it once it is
// old enough not to be another editor's save under way, and leaves other maps' alone.
TEST_F(SaveFile, StaleNewFilesOfTheMapAreRemoved) {
    Write(dir_ / "m.txt", OldMap);
    const fs::path stale = dir_ / ".m.txt.0badf00d.saving", fresh = dir_ / ".m.txt.12345678.saving",
                   others = dir_ / ".n.txt.0badf00d.saving";
    for (const fs::path &p : {stale, fresh, others}) Write(p, "half");
    const timeval old[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
    ASSERT_EQ(utimes(stale.c_str(), old), 0);
    ASSERT_EQ(utimes(others.c_str(), old), 0);
    ASSERT_TRUE(Save(dir_ / "m.txt", NewMap));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(others));
    // And the save itself leaves nothing beside the map.
    int temps = 0;
    for (const auto &e : fs::directory_iterator(dir_))
        temps += e.path().filename().string().rfind(".m.txt.", 0) == 0;
    EXPECT_EQ(temps, 1);
}

// A file made by the save gets the mode a new file gets here, whatever the new file had
// while it was written.
TEST_F(SaveFile, ANewFileGetsTheUsualMode) {
    const mode_t mask = umask(022);
    ASSERT_TRUE(Save(dir_ / "new.txt", NewMap));
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat((dir_ / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

} // namespace
