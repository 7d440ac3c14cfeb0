// Maps opened from any folder are drawn with the work folder's meshes: the open dialog moves
// the process into the map's folder, but meshes and textures stay the work folder's. Each way
// of opening a map (Ctrl+O, the map file named on the command line, --map) against
// `mapforge --render` of the same map in the work folder.
#include "support/editor_session.h"

#include <QImage>

#include <fstream>
#include <random>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr unsigned Blue = 0x0000FF; // the clear colour

// One green square (box.x) in slot 1, at the origin, which the start camera looks at.
const std::string Level = "XFileName 1 box.x ChipData 000 000 000 001 -999-999-999-01";

class OpenAnywhere : public EditorSession {
  protected:
    void SetUp() override {
        EditorSession::SetUp();
        fs::copy_file(fs::path(DIALOG_TEST_DATA_DIR) / "data" / "xfile" / "box.x",
                      dir_ / "data" / "xfile" / "box.x");
        fs::create_directory(dir_ / "maps");
        Write("maps/level.txt", Level);
        Write("level.txt", Level);
        std::random_device rd;
        outside_ = fs::temp_directory_path() / ("mapforge_outside_" + std::to_string(rd()));
        fs::create_directory(outside_);
        std::ofstream(outside_ / "level.txt", std::ios::binary) << Level;
        // The reference: the same map in the work folder itself, drawn off screen.
        const pid_t render = SpawnProcess({MAPFORGE_BIN, "--render", "ref.png", "--map", "level.txt"},
                                          x_.Env(), dir_, dir_ / "render.log");
        ASSERT_EQ(WaitProcess(render, 60s), 0) << Read("render.log");
        ref_ = QImage(QString::fromStdString((dir_ / "ref.png").string()))
                   .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ref_.size(), QSize(640, 480));
        ASSERT_NE(ColourAt(ref_, {320, 240}), Blue) << "the reference shows no mesh";
    }
    void TearDown() override {
        EditorSession::TearDown();
        std::error_code ec;
        fs::remove_all(outside_, ec);
    }

    // The window's picture matches the reference below the overlay's first line, whose frame
    // count differs.
    bool ShowsTheReference() {
        int differ = 0;
        const bool same = WaitFor(
            [&] {
                const QImage s = Screen();
                if (s.size() != ref_.size()) return false;
                differ = 0;
                for (int y = 20; y < 480; y++)
                    for (int x = 0; x < 640; x++)
                        differ += !Near(ColourAt(s, {x, y}), ColourAt(ref_, {x, y}));
                return differ == 0;
            },
            20s);
        if (!same) ADD_FAILURE() << differ << " pixels differ from the reference";
        return same;
    }

    // The editor started with args, its start-up boxes answered: 取得, then for a map the
    // MapData box and one box for the map's mesh name.
    void StartWithMap(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {MAPFORGE_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        editor_ = SpawnProcess(argv, x_.Env(), dir_, dir_ / "editor.log");
        ASSERT_GT(editor_, 0);
        Answer("SUCCESS", "Return"); // 取得
        Answer("SUCCESS", "Return"); // MapData
        Answer("SUCCESS", "Return"); // box.x
        main_ = x_.WaitWindow("Direct X$");
        ASSERT_FALSE(main_.empty()) << "no main window";
        FocusMain();
    }

    fs::path outside_;
    QImage ref_;
};

TEST_F(OpenAnywhere, AMapFileNamedOnTheCommandLineFromASubFolderOrOutside) {
    for (const fs::path &map : {fs::path("maps/level.txt"), outside_ / "level.txt"}) {
        SCOPED_TRACE(map.string());
        StartWithMap({map.string()});
        EXPECT_EQ(Title(), "level.txt - Direct X");
        EXPECT_TRUE(ShowsTheReference());
        Keys("Escape");
        EXPECT_EQ(WaitExit(), 0);
    }
}

TEST_F(OpenAnywhere, MapOptionWithASubFolder) {
    StartWithMap({"--map", "maps/level.txt"});
    EXPECT_TRUE(ShowsTheReference());
}

TEST_F(OpenAnywhere, CtrlOFromASubFolderThenFromOutside) {
    StartEditor({});
    for (const std::string &typed : {std::string("maps/level.txt"), (outside_ / "level.txt").string()}) {
        SCOPED_TRACE(typed);
        FocusMain();
        Keys("ctrl+o");
        FocusWindow("開く");
        Type(typed);
        Keys("Return");
        Answer("SUCCESS", "Return"); // MapData
        Answer("SUCCESS", "Return"); // box.x
        FocusMain();
        EXPECT_TRUE(ShowsTheReference());
    }
    // A map whose mesh is not in the work folder says so, once, naming it.
    std::ofstream(outside_ / "lost.txt", std::ios::binary)
        << "XFileName 1 box.x 2 gone.x ChipData 000 000 000 002 -999-999-999-01";
    Keys("ctrl+o");
    FocusWindow("開く");
    Type((outside_ / "lost.txt").string());
    Keys("Return");
    Answer("SUCCESS", "Return"); // MapData
    Answer("SUCCESS", "Return"); // box.x
    Answer("SUCCESS", "Return"); // gone.x
    Answer("ERROR", "Return");
    // What the box says, as --render writes it.
    const pid_t render = SpawnProcess({MAPFORGE_BIN, "--render", "lost.png",
                                       (outside_ / "lost.txt").string()},
                                      x_.Env(), dir_, dir_ / "lost.log");
    ASSERT_EQ(WaitProcess(render, 60s), 0) << Read("lost.log");
    EXPECT_NE(Read("lost.log").find("ERROR: Xファイル読み込み失敗: gone.x\n"), std::string::npos)
        << Read("lost.log");
}

} // namespace
