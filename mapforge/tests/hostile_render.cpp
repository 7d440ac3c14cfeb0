// The real mapforge (--render) against hostile files on disk: X files that are missing,
// empty, cut short, corrupt or not files at all, a texture that is not an image,
// coordinates near the ends of the int range, and a map of a million cells. Each must end
// normally with a picture, show only the boxes a load shows (the map, then each X-file
// name), and still draw the cells that select a sound mesh.
#include "view_process.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned Red = 0xFF0000, Green = 0x00FF00;

std::string Fixture(const std::string &name) {
    std::ifstream f(std::string(VIEW_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The boxes that --render wrote to standard error ("caption: text"), in order, without
// Qt's own diagnostics.
std::vector<std::string> Boxes(const std::string &err) {
    std::vector<std::string> boxes;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("SUCCESS: ", 0) == 0 || line.rfind("ERROR: ", 0) == 0)
            boxes.push_back(line);
    return boxes;
}

// A sound mesh: a square facing the start camera in the given material colour, optionally
// naming a texture.
std::string Square(const char *rgb, const char *texture = nullptr) {
    std::string s = "xof 0302txt 0064\nMesh sq {\n 4;\n -6.0;-5.0;0.0;,\n -6.0;5.0;0.0;,\n"
                    " 6.0;5.0;0.0;,\n 6.0;-5.0;0.0;;\n 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
                    " MeshMaterialList {\n  1;\n  2;\n  0,\n  0;;\n  Material {\n   ";
    s += rgb;
    s += ";1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n";
    if (texture) {
        s += "   TextureFilename { \"";
        s += texture;
        s += "\"; }\n";
    }
    s += "  }\n }\n MeshNormals {\n  1;\n  0.0;0.0;-1.0;;\n  2;\n  3;0,0,0;,\n  3;0,0,0;;\n }\n"
         " MeshTextureCoords {\n  4;\n  0.0;1.0;,\n  0.0;0.0;,\n  1.0;0.0;,\n  1.0;1.0;;\n }\n}\n";
    return s;
}

struct BadMesh {
    const char *name;
    // Writes data/xfile/bad.x (or leaves it out, or puts something else there).
    void (*make)(const ScratchDir &dir);
};

void Missing(const ScratchDir &) {}
void Empty(const ScratchDir &d) { d.Write("data/xfile/bad.x", ""); }
void CutText(const ScratchDir &d) {
    const std::string red = Fixture("red.x");
    d.Write("data/xfile/bad.x", red.substr(0, red.size() / 2));
}
void CutBinary(const ScratchDir &d) {
    const std::string red = Fixture("red_bin.x");
    d.Write("data/xfile/bad.x", red.substr(0, red.size() / 2));
}
void CutCompressed(const ScratchDir &d) {
    const std::string red = Fixture("red_bzip.x");
    d.Write("data/xfile/bad.x", red.substr(0, red.size() / 2));
}
void HeaderOnly(const ScratchDir &d) { d.Write("data/xfile/bad.x", "xof 0302txt 0064\n"); }
void RandomBytes(const ScratchDir &d) {
    std::mt19937 rng(2006);
    std::string junk(4096, '\0');
    for (char &c : junk)
        c = static_cast<char>(rng());
    d.Write("data/xfile/bad.x", junk);
}
void RandomAfterHeader(const ScratchDir &d) {
    std::mt19937 rng(2007);
    std::string junk = "xof 0302txt 0064\n";
    for (int i = 0; i < 4096; i++)
        junk += "{};,0123456789.- \nMesh"[rng() % 22];
    d.Write("data/xfile/bad.x", junk);
}
// Counts far beyond the data that follows them: a reader that trusts them allocates
// gigabytes or reads past the end (the importer did, until the loader checked counts
// against the file's size).
void HugeCounts(const ScratchDir &d) {
    d.Write("data/xfile/bad.x", "xof 0302txt 0064\nMesh m {\n 2000000000;\n 0.0;0.0;0.0;,\n"
                                " 1.0;0.0;0.0;;\n 2000000000;\n 3;0,1,2;;\n}\n");
}
void NegativeIndices(const ScratchDir &d) {
    d.Write("data/xfile/bad.x", "xof 0302txt 0064\nMesh m {\n 3;\n 0.0;0.0;0.0;,\n"
                                " 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,-1,70000;;\n}\n");
}
void ADirectory(const ScratchDir &d) {
    std::filesystem::create_directories(d / "data/xfile/bad.x");
}

const BadMesh BadMeshes[] = {
    {"Missing", Missing},
    {"Empty", Empty},
    {"CutText", CutText},
    {"CutBinary", CutBinary},
    {"CutCompressed", CutCompressed},
    {"HeaderOnly", HeaderOnly},
    {"RandomBytes", RandomBytes},
    {"RandomAfterHeader", RandomAfterHeader},
    {"HugeCounts", HugeCounts},
    {"NegativeIndices", NegativeIndices},
    {"ADirectory", ADirectory},
};

class HostileMesh : public ::testing::TestWithParam<BadMesh> {};

TEST_P(HostileMesh, SlotStaysEmptyAndTheOthersDraw) {
    ScratchDir dir;
    GetParam().make(dir);
    dir.Write("data/xfile/red.x", Square("1.0;0.0;0.0"));
    // The bad mesh in slot 1 at the centre, a sound one in slot 2 three steps to the left.
    dir.Write("map.txt", "XFileName 1 bad.x 2 red.x ChipData 000 000 000 001 -03 000 000 002 "
                         "-999-999-999-01");
    ProcessResult r = RunMapforge(dir.Path, {"--render", dir / "out.png", "--map", "map.txt"}, 120000);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    QImage img(QString::fromStdString(dir / "out.png"));
    ASSERT_FALSE(img.isNull());
    img = img.convertToFormat(QImage::Format_RGB32);
    const unsigned background = ColourAt(img, {600, 440});
    EXPECT_EQ(ColourAt(img, ProjectStart(0, 0, 0)), background) << "the bad mesh drew something";
    EXPECT_TRUE(Near(ColourAt(img, ProjectStart(-60, 0, 0)), Red)) << "the sound mesh is missing";
    // Nothing is reported for a mesh that does not load: the load's boxes only.
    const std::vector<std::string> want = {"SUCCESS: 取得", "SUCCESS: MapData", "SUCCESS: bad.x",
                                           "SUCCESS: red.x"};
    EXPECT_EQ(Boxes(r.Err), want) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMesh, ::testing::ValuesIn(BadMeshes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostileFiles, TextureThatIsNotAnImageDrawsUntextured) {
    ScratchDir dir;
    dir.Write("data/xfile/green.x", Square("0.0;1.0;0.0", "tex\\notimage.png"));
    dir.Write("tex/notimage.png", "this is not a picture\n");
    dir.Write("map.txt", "XFileName 1 green.x ChipData 000 000 000 001 -999-999-999-01");
    ProcessResult r = RunMapforge(dir.Path, {"--render", dir / "out.png", "--map", "map.txt"}, 120000);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    QImage img = QImage(QString::fromStdString(dir / "out.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(Near(ColourAt(img, ProjectStart(0, 0, 0)), Green)) << std::hex << ColourAt(img, ProjectStart(0, 0, 0));
    const std::vector<std::string> want = {"SUCCESS: 取得", "SUCCESS: MapData", "SUCCESS: green.x"};
    EXPECT_EQ(Boxes(r.Err), want) << r.Err;
}

TEST(HostileFiles, CoordinatesNearTheEndsOfTheIntRange) {
    ScratchDir dir;
    dir.Write("data/xfile/red.x", Square("1.0;0.0;0.0"));
    // Far cells in every direction, and one at the origin that must still be drawn.
    dir.Write("map.txt", "XFileName 1 red.x ChipData 2000000000 2000000000 2000000000 001 "
                         "-2000000000 -2000000000 -2000000000 001 2147483647 -2147483648 000 101 "
                         "000 000 -2000000000 001 000 000 000 001 -999-999-999-01");
    ProcessResult r = RunMapforge(dir.Path, {"--render", dir / "out.png", "--map", "map.txt"}, 120000);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    QImage img = QImage(QString::fromStdString(dir / "out.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(Near(ColourAt(img, ProjectStart(0, 0, 0)), Red));
    const std::vector<std::string> want = {"SUCCESS: 取得", "SUCCESS: MapData", "SUCCESS: red.x"};
    EXPECT_EQ(Boxes(r.Err), want) << r.Err;
    EXPECT_EQ(r.Err.find("runtime error"), std::string::npos) << r.Err;
}

TEST(HostileFiles, MapOfAMillionCells) {
    ScratchDir dir;
    dir.Write("data/xfile/red.x", Square("1.0;0.0;0.0"));
    {
        std::ofstream map(dir / "map.txt", std::ios::binary);
        map << "XFileName 1 red.x ChipData ";
        char cell[64];
        // A 100 x 100 x 100 block behind the origin, the origin's cell written last so that
        // it is the first in the list.
        for (int i = 999999; i >= 0; i--) {
            std::snprintf(cell, sizeof cell, "%03d %03d %03d 001 ", i % 100, (i / 100) % 100, i / 10000);
            map << cell;
        }
        map << "-999-999-999-01";
    }
    // One frame: the test is about loading and walking every cell, not about frame times.
    ProcessResult r = RunMapforge(
        dir.Path, {"--render", dir / "out.png", "--map", "map.txt", "--frames", "1"}, 540000);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    QImage img = QImage(QString::fromStdString(dir / "out.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(Near(ColourAt(img, ProjectStart(0, 0, 0)), Red));
    const std::vector<std::string> want = {"SUCCESS: 取得", "SUCCESS: MapData", "SUCCESS: red.x"};
    EXPECT_EQ(Boxes(r.Err), want);
}

} // namespace
