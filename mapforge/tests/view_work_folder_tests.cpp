// The real mapforge choosing its work folder: --workdir, and a start in the home folder that
// goes to the per-user folder. The picture's name stays relative to the start folder.
#include "view_process.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// The line after the start-up box's, which names the folder when the editor chose it.
std::string NamedFolder(const std::string &err) {
    const std::string box = "SUCCESS: 取得\n作業フォルダ: ";
    size_t at = err.find(box);
    if (at == std::string::npos)
        return {};
    at += box.size();
    return err.substr(at, err.find('\n', at) - at);
}

// Sets an environment variable for the life of the object.
struct EnvVar {
    std::string Name;
    std::optional<std::string> Old;
    EnvVar(const char *name, const std::string &value) : Name(name) {
        if (const char *v = std::getenv(name))
            Old = v;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (Old)
            setenv(Name.c_str(), Old->c_str(), 1);
        else
            unsetenv(Name.c_str());
    }
};

} // namespace

TEST(ViewWorkFolder, WorkdirDrawsThatFoldersMapAndTheBoxNamesIt) {
    ScratchDir dir;
    fs::create_directories(dir / "start");
    dir.CopyFixture("red.x", "maps/data/xfile/red.x");
    dir.Write("maps/vol.txt", "XFileName 1 red.x ChipData 000 000 000 001 -999-999-999-01");
    ProcessResult r = RunMapforge(
        dir / "start", {"--render", "out.png", "--workdir", dir / "maps", "--map", "vol.txt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(NamedFolder(r.Err), fs::canonical(dir / "maps").string()) << r.Err;
    EXPECT_FALSE(fs::exists(dir / "maps/out.png"));
    QImage img(QString::fromStdString(dir / "start/out.png"));
    ASSERT_FALSE(img.isNull()) << r.Err;
    const unsigned c = ColourAt(img.convertToFormat(QImage::Format_RGB32), {320, 240});
    EXPECT_TRUE((c >> 16) > 0xF0 && ((c >> 8) & 0xFF) < 0x10 && (c & 0xFF) < 0x10)
        << std::hex << c << ": the red cell of the work folder's map is not at the centre";
}

TEST(ViewWorkFolder, AMissingWorkdirEndsWithStatus1) {
    ScratchDir dir;
    ProcessResult r = RunMapforge(dir.Path, {"--render", "out.png", "--workdir", dir / "missing"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(dir / "missing"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
}

TEST(ViewWorkFolder, AStartInTheHomeFolderWorksInTheUsersFolder) {
    ScratchDir dir;
    fs::create_directories(dir / "home");
    EnvVar home("HOME", dir / "home");
    EnvVar xdg("XDG_DATA_HOME", dir / "xdg");
    ProcessResult r = RunMapforge(dir / "home", {"--render", "out.png"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(NamedFolder(r.Err), fs::canonical(dir / "xdg/mapforge").string()) << r.Err;
    EXPECT_TRUE(fs::exists(dir / "home/out.png")) << r.Err;
    // Made from the samples the build keeps beside its mapforge, as an install does.
    EXPECT_TRUE(fs::exists(dir / "xdg/mapforge/vol.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "xdg/mapforge/data/xfile"));

    // A home folder that holds meshes is a map folder: it works there, as before.
    fs::create_directories(dir / "home/data/xfile");
    r = RunMapforge(dir / "home", {"--render", "out.png"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(NamedFolder(r.Err), "") << r.Err;
    EXPECT_NE(r.Err.find("SUCCESS: 取得\n"), std::string::npos) << r.Err;
}

TEST(ViewWorkFolder, BadUsesOfTheNewOptionsPrintTheUsageAndExit2) {
    const std::vector<std::vector<std::string>> cases = {
        {"--workdir"},
        {"--workdir", ""},
        {"--workdir", "a", "--workdir", "b"},
        {"--version", "x"},
        {"--map", "vol.txt", "--version"},
    };
    ScratchDir dir;
    for (const auto &args : cases) {
        SCOPED_TRACE(args[0] + " ... (" + std::to_string(args.size()) + " words)");
        ProcessResult r = RunMapforge(dir.Path, args, 20000);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_NE(r.Err.find("usage: mapforge"), std::string::npos) << r.Err;
    }
}
