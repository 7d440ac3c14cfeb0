// The real mapforge (--render) against hostile files on disk: X files that are missing,
// empty, cut short, corrupt, unreadable, not files at all, named outside the mesh folder,
// declaring counts no file of their size can hold (in every form: text, binary, compressed)
// or references the importer would follow past its arrays;
// sound files the editor once refused or could not find (large integers, DeclData, compressed
// across blocks, sub-folders, code page 932 names); map files that are no regular files, hold
// control characters or cut their cells short; a texture that is not an image, coordinates
// near the ends of the int range, a map of a million cells, and a display that is not there.
// Each must end normally with a picture, show only the boxes a load shows (the map, then each
// X-file name), and still draw the cells that select a sound mesh.
#include "support/mszip_writer.h"
#include "support/patience.h"
#include "view_process.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF;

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

// X-file binary tokens, little-endian.
std::string Word(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Dword(std::uint32_t v) { return Word(v & 0xFFFF) + Word(v >> 16); }
std::string BinName(const std::string &n) { return Word(1) + Dword(static_cast<std::uint32_t>(n.size())) + n; }
std::string BinInts(const std::vector<std::uint32_t> &v) {
    std::string s = Word(6) + Dword(static_cast<std::uint32_t>(v.size()));
    for (std::uint32_t x : v) s += Dword(x);
    return s;
}
std::string BinFloats(const std::vector<float> &v) {
    std::string s = Word(7) + Dword(static_cast<std::uint32_t>(v.size()));
    for (float f : v) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        s += Dword(bits);
    }
    return s;
}
const std::string BinOpen = Word(0x0a), BinClose = Word(0x0b);

// The compressed form of an X file (support/mszip_writer.h).
std::string Mszip(const std::string &header, const std::string &body) {
    return MszipCompress(header, body);
}

// A 4 x 4 picture of one colour, as a PNG.
std::string Png(unsigned rgb) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(rgb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Code page 932 bytes of "赤" (red) and "地図" (map), names a Japanese Windows writes.
const std::string AkaCp932 = "\x90\xd4", ChizuCp932 = "\x92\x6e\x90\x7d";
const std::string AkaUtf8 = "赤", ChizuUtf8 = "地図";

const char HugeText[] = "Mesh m {\n 2000000000;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;;\n"
                        " 2000000000;\n 3;0,1,2;;\n}\n";
// The binary form: a mesh that declares two billion vertices and ends after the first.
std::string HugeBinary() {
    return BinName("Mesh") + BinName("m") + BinOpen + BinInts({2000000000}) + BinFloats({0, 0, 0});
}

std::string Peak(const ProcessResult &r) { return std::to_string(r.PeakRssKb / 1024) + " MB"; }

struct BadMesh {
    const char *name;
    // Writes data/xfile/bad.x (or leaves it out, or puts something else there).
    void (*make)(const ScratchDir &dir);
    // The name the map gives it (bad.x when null).
    std::string (*map_name)(const ScratchDir &dir) = nullptr;
    // Whether the row declares what would make the importer allocate gigabytes: the load
    // must then stay close to a load without the mesh in time and memory.
    bool huge = false;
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
void HugeCountsTzip(const ScratchDir &d) {
    d.Write("data/xfile/bad.x", Mszip("xof 0302tzip0032", HugeText));
}
void HugeCountsBinary(const ScratchDir &d) {
    d.Write("data/xfile/bad.x", "xof 0302bin 0032" + HugeBinary());
}
void HugeCountsBzip(const ScratchDir &d) {
    d.Write("data/xfile/bad.x", Mszip("xof 0302bzip0032", HugeBinary()));
}
// Three vertices, then one face declaring two billion indices and no more data: the importer
// reads zeros past the end, one per index.
void HugeFaceBinary(const ScratchDir &d) {
    d.Write("data/xfile/bad.x", "xof 0302bin 0032" + BinName("Mesh") + BinName("m") + BinOpen +
                                    BinInts({3}) + BinFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}) +
                                    BinInts({1, 2000000000}));
}
void HugeSkinWeights(const ScratchDir &d) {
    std::string s = Square("1.0;0.0;0.0");
    s.insert(s.rfind('}'), " SkinWeights {\n  \"bone\";\n  2000000000;\n  0;\n }\n");
    d.Write("data/xfile/bad.x", s);
}
void HugeDeclData(const ScratchDir &d) {
    std::string s = Square("1.0;0.0;0.0");
    s.insert(s.rfind('}'), " DeclData {\n  2000000000;\n  2;0;3;0;;\n  0;;\n }\n");
    d.Write("data/xfile/bad.x", s);
}
// A read that fails part-way: the kernel refuses reads of a process's memory at address 0.
void UnreadableMesh(const ScratchDir &d) {
    std::filesystem::create_directories(d / "data/xfile");
    std::filesystem::create_symlink("/proc/self/mem", d / "data/xfile/bad.x");
}
// References the importer follows without checking them, past the end of its arrays.
void FaceIndexAtTheVertexCount(const ScratchDir &d) {
    std::string s = Square("1.0;0.0;0.0");
    s.replace(s.find("3;0,2,3;;"), 9, "3;0,2,4;;");
    d.Write("data/xfile/bad.x", s);
}
void NormalIndexBeyondTheNormals(const ScratchDir &d) {
    std::string s = Square("1.0;0.0;0.0");
    s.replace(s.find("3;0,0,0;,"), 9, "3;0,900000000,0;,");
    d.Write("data/xfile/bad.x", s);
}
void FaceMaterialsWithoutMaterials(const ScratchDir &d) {
    d.Write("data/xfile/bad.x", "xof 0302txt 0064\nMesh m {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n"
                                " 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n MeshMaterialList {\n  1;\n  1;\n"
                                "  0;;\n }\n}\n");
}
void SkinWeightOnAMissingVertex(const ScratchDir &d) {
    std::string s = Square("1.0;0.0;0.0");
    s.insert(s.rfind('}'), " SkinWeights {\n  \"bone\";\n  1;\n  800000000;\n  1.0;\n"
                           "  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n");
    d.Write("data/xfile/bad.x", s);
}
// Frames nested deeper than the importer's recursion can follow on the stack.
void FramesTooDeep(const ScratchDir &d) {
    std::string s = "xof 0302txt 0064\n";
    for (int k = 0; k < 100000; k++) s += "Frame f {\n";
    s += Square("1.0;0.0;0.0").substr(17);
    for (int k = 0; k < 100000; k++) s += "}\n";
    d.Write("data/xfile/bad.x", s);
}
// A sound mesh the map may only reach by leaving the work folder (the editor works in d): the
// name climbs out of it and back in.
void Outside(const ScratchDir &d) { d.Write("secret.x", Square("0.0;1.0;0.0")); }
std::string ClimbingName(const ScratchDir &d) {
    return "..\\..\\..\\" + std::filesystem::path(d.Path).filename().string() + "\\secret.x";
}
std::string AbsoluteName(const ScratchDir &d) { return d / "secret.x"; }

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
    {"HugeCountsTzip", HugeCountsTzip, nullptr, true},
    {"HugeCountsBinary", HugeCountsBinary, nullptr, true},
    {"HugeCountsBzip", HugeCountsBzip, nullptr, true},
    {"HugeFaceBinary", HugeFaceBinary, nullptr, true},
    {"HugeSkinWeights", HugeSkinWeights, nullptr, true},
    {"HugeDeclData", HugeDeclData},
    {"UnreadableMesh", UnreadableMesh},
    {"FaceIndexAtTheVertexCount", FaceIndexAtTheVertexCount},
    {"NormalIndexBeyondTheNormals", NormalIndexBeyondTheNormals},
    {"FaceMaterialsWithoutMaterials", FaceMaterialsWithoutMaterials},
    {"SkinWeightOnAMissingVertex", SkinWeightOnAMissingVertex},
    {"FramesTooDeep", FramesTooDeep},
    {"ClimbsOutOfTheMeshFolder", Outside, ClimbingName},
    {"AbsoluteName", Outside, AbsoluteName},
};

void PrintTo(const BadMesh &m, std::ostream *os) { *os << m.name; }

// The same load without the bad mesh, for the time and memory a load takes on this machine
// in this build.
ProcessResult LoadWithoutTheBadMesh() {
    ScratchDir dir;
    dir.Write("data/xfile/red.x", Square("1.0;0.0;0.0"));
    dir.Write("map.txt", "XFileName 1 none.x 2 red.x ChipData 000 000 000 001 -03 000 000 002 "
                         "-999-999-999-01");
    return RunMapforge(dir.Path, {"--render", dir / "out.png", "--map", "map.txt"}, 120000);
}

class HostileMesh : public ::testing::TestWithParam<BadMesh> {};

TEST_P(HostileMesh, SlotStaysEmptyAndTheOthersDraw) {
    ScratchDir dir;
    GetParam().make(dir);
    const std::string name = GetParam().map_name ? GetParam().map_name(dir) : "bad.x";
    dir.Write("data/xfile/red.x", Square("1.0;0.0;0.0"));
    // The bad mesh in slot 1 at the centre, a sound one in slot 2 three steps to the left.
    dir.Write("map.txt", "XFileName 1 " + name + " 2 red.x ChipData 000 000 000 001 -03 000 000 "
                         "002 -999-999-999-01");
    ProcessResult r = RunMapforge(dir.Path, {"--render", dir / "out.png", "--map", "map.txt"}, 120000);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    if (GetParam().huge) {
        // Refusing takes well under a second and a few megabytes; the bounds leave room for a
        // busy machine and sanitizer builds, where the importer's gigabytes would not fit.
        const ProcessResult base = LoadWithoutTheBadMesh();
        ASSERT_EQ(base.ExitCode, 0) << base.Err;
        EXPECT_LT(r.PeakRssKb, base.PeakRssKb + 64 * 1024) << Peak(r) << " against " << Peak(base);
        EXPECT_LT(r.ElapsedMs, 2 * base.ElapsedMs + 10000 * Patience())
            << r.ElapsedMs << " ms against " << base.ElapsedMs;
    }
    QImage img(QString::fromStdString(dir / "out.png"));
    ASSERT_FALSE(img.isNull());
    img = img.convertToFormat(QImage::Format_RGB32);
    const unsigned background = ColourAt(img, {600, 440});
    EXPECT_EQ(ColourAt(img, ProjectStart(0, 0, 0)), background) << "the bad mesh drew something";
    EXPECT_TRUE(Near(ColourAt(img, ProjectStart(-60, 0, 0)), Red)) << "the sound mesh is missing";
    // The load's boxes, then one naming the mesh that could not be had.
    const std::vector<std::string> want = {"SUCCESS: 取得", "SUCCESS: MapData", "SUCCESS: " + name,
                                           "SUCCESS: red.x", "ERROR: Xファイル読み込み失敗: " + name};
    EXPECT_EQ(Boxes(r.Err), want) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMesh, ::testing::ValuesIn(BadMeshes),
                         [](const auto &info) { return std::string(info.param.name); });

// Sound files, and names that stay inside their folders: each must draw. The editor runs in
// dir/w, so that a name can point outside its working folder at a file that is there.
struct SoundFile {
    const char *name;
    // Writes the mesh (and what it needs) under dir/w and returns the name the map gives it.
    std::string (*make)(const ScratchDir &dir);
    unsigned want;      // the colour of the cell at the centre
    std::string shown;  // the mesh's name in its box
};

// A square with a fifth vertex that no face uses, at integer coordinates (2000, not 2000.0)
// larger than the file.
std::string IntegerCoordinates(const ScratchDir &d) {
    std::string s = Square("1.0;0.0;0.0");
    s.replace(s.find(" 4;\n"), 4, " 5;\n");
    s.replace(s.find(" 6.0;-5.0;0.0;;"), 15, " 6.0;-5.0;0.0;,\n 2000;2000;2000;;");
    s.replace(s.find("MeshTextureCoords {\n  4;"), 25, "MeshTextureCoords {\n  5;");
    s.replace(s.find("1.0;1.0;;\n }"), 12, "1.0;1.0;,\n  0.0;0.0;;\n }");
    d.Write("w/data/xfile/m.x", s);
    return "m.x";
}
// DeclData whose data are float bits (1.0f is 1065353216), far larger than the file.
std::string DeclDataFloatBits(const ScratchDir &d) {
    std::string s = Square("1.0;0.0;0.0");
    s.insert(s.rfind('}'), " DeclData {\n  1;\n  2;0;3;0;;\n  12;\n  1065353216,0,0,1065353216,0,0,"
                           "1065353216,0,0,1065353216,0,0;\n }\n");
    d.Write("w/data/xfile/m.x", s);
    return "m.x";
}
// More than 64 KB of text compressed into three blocks, each after the first referring back
// into the text before it.
std::string CompressedAcrossBlocks(const ScratchDir &d) {
    std::string body;
    for (int k = 0; body.size() < 70000; k++)
        body += "// a comment line that repeats, so that deflate refers back to it " +
                std::to_string(k % 7) + "\n";
    body += Square("1.0;0.0;0.0").substr(17);
    d.Write("w/data/xfile/m.x", Mszip("xof 0302tzip0032", body));
    return "m.x";
}
std::string SubFolderBackslash(const ScratchDir &d) {
    d.Write("w/data/xfile/sub/m.x", Square("1.0;0.0;0.0"));
    return "sub\\m.x";
}
std::string SubFolderSlash(const ScratchDir &d) {
    d.Write("w/data/xfile/sub/m.x", Square("1.0;0.0;0.0"));
    return "sub/m.x";
}
// Up from the mesh folder to a folder beside it, still inside the work folder.
std::string BesideTheMeshFolder(const ScratchDir &d) {
    d.Write("w/data/common/m.x", Square("1.0;0.0;0.0"));
    std::filesystem::create_directories(d / "w/data/xfile");
    return "..\\common\\m.x";
}
std::string DownAndBackUp(const ScratchDir &d) {
    d.Write("w/data/xfile/m.x", Square("1.0;0.0;0.0"));
    std::filesystem::create_directories(d / "w/data/xfile/sub");
    return "sub\\..\\m.x";
}
// A mesh named in code page 932 bytes, the file on disk under those bytes.
std::string Cp932MeshName(const ScratchDir &d) {
    d.Write("w/data/xfile/" + AkaCp932 + ".x", Square("1.0;0.0;0.0"));
    return AkaCp932 + ".x";
}
// A white square whose texture is named in code page 932 bytes inside the X file.
std::string Cp932TextureBytes(const ScratchDir &d) {
    d.Write("w/data/xfile/m.x", Square("1.0;1.0;1.0", ("tex\\" + AkaCp932 + ".png").c_str()));
    d.Write("w/tex/" + AkaCp932 + ".png", Png(Blue));
    return "m.x";
}
std::string Cp932TextureUtf8(const ScratchDir &d) {
    d.Write("w/data/xfile/m.x", Square("1.0;1.0;1.0", ("tex\\" + AkaCp932 + ".png").c_str()));
    d.Write("w/tex/" + AkaUtf8 + ".png", Png(Blue));
    return "m.x";
}
std::string Cp932TextureOtherCase(const ScratchDir &d) {
    d.Write("w/data/xfile/m.x", Square("1.0;1.0;1.0", ("tex\\" + AkaCp932 + ".PNG").c_str()));
    d.Write("w/tex/" + AkaUtf8 + ".png", Png(Blue));
    return "m.x";
}
// A second byte of a code page 932 character can be '\' (0x5C): "ソ" is 83 5C. It is no
// folder separator.
std::string Cp932TextureWithBackslashByte(const ScratchDir &d) {
    d.Write("w/data/xfile/m.x", Square("1.0;1.0;1.0", "\x83\x5c.png"));
    d.Write("w/\x83\x5c.png", Png(Blue));
    return "m.x";
}
std::string TextureInsideTheWorkingFolder(const ScratchDir &d) {
    d.Write("w/data/xfile/m.x", Square("1.0;1.0;1.0", "data\\xfile\\..\\blue.png"));
    d.Write("w/data/blue.png", Png(Blue));
    return "m.x";
}
// Textures outside the working folder are refused: the square stays white.
std::string TextureClimbingOut(const ScratchDir &d) {
    d.Write("w/data/xfile/m.x", Square("1.0;1.0;1.0", "..\\blue.png"));
    d.Write("blue.png", Png(Blue));
    return "m.x";
}
std::string TextureAbsolute(const ScratchDir &d) {
    d.Write("w/data/xfile/m.x", Square("1.0;1.0;1.0", (d / "blue.png").c_str()));
    d.Write("blue.png", Png(Blue));
    return "m.x";
}

const SoundFile SoundFiles[] = {
    {"IntegerCoordinates", IntegerCoordinates, Red, "m.x"},
    {"DeclDataFloatBits", DeclDataFloatBits, Red, "m.x"},
    {"CompressedAcrossBlocks", CompressedAcrossBlocks, Red, "m.x"},
    {"SubFolderBackslash", SubFolderBackslash, Red, "sub\\m.x"},
    {"SubFolderSlash", SubFolderSlash, Red, "sub/m.x"},
    {"DownAndBackUp", DownAndBackUp, Red, "sub\\..\\m.x"},
    {"BesideTheMeshFolder", BesideTheMeshFolder, Red, "..\\common\\m.x"},
    {"Cp932MeshName", Cp932MeshName, Red, AkaUtf8 + ".x"},
    {"Cp932TextureBytes", Cp932TextureBytes, Blue, "m.x"},
    {"Cp932TextureUtf8", Cp932TextureUtf8, Blue, "m.x"},
    {"Cp932TextureOtherCase", Cp932TextureOtherCase, Blue, "m.x"},
    {"Cp932TextureWithBackslashByte", Cp932TextureWithBackslashByte, Blue, "m.x"},
    {"TextureInsideTheWorkingFolder", TextureInsideTheWorkingFolder, Blue, "m.x"},
    {"TextureClimbingOut", TextureClimbingOut, White, "m.x"},
    {"TextureAbsolute", TextureAbsolute, White, "m.x"},
};

void PrintTo(const SoundFile &f, std::ostream *os) { *os << f.name; }

class HostileSound : public ::testing::TestWithParam<SoundFile> {};

TEST_P(HostileSound, Draws) {
    ScratchDir dir;
    const std::string name = GetParam().make(dir);
    dir.Write("w/map.txt", "XFileName 1 " + name + " ChipData 000 000 000 001 -999-999-999-01");
    ProcessResult r =
        RunMapforge(dir / "w", {"--render", dir / "out.png", "--map", "map.txt"}, 120000);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    QImage img = QImage(QString::fromStdString(dir / "out.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());
    const unsigned got = ColourAt(img, ProjectStart(0, 0, 0));
    EXPECT_TRUE(Near(got, GetParam().want)) << Hex(got) << " instead of " << Hex(GetParam().want);
    const std::vector<std::string> want = {"SUCCESS: 取得", "SUCCESS: MapData",
                                           "SUCCESS: " + GetParam().shown};
    EXPECT_EQ(Boxes(r.Err), want) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSound, ::testing::ValuesIn(SoundFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// Map files given with --map that are no regular files, or hold hostile names and cells.
struct BadMap {
    const char *name;
    // Writes what the row needs under dir and returns the --map argument.
    std::string (*make)(const ScratchDir &dir);
    std::vector<std::string> boxes;  // after "SUCCESS: 取得"
    bool centre_drawn;               // the red cell at the origin
};

const std::string NormalMap =
    "XFileName 1 red.x ChipData 000 000 000 001 -999-999-999-01";

std::string DevZero(const ScratchDir &) { return "/dev/zero"; }
std::string Fifo(const ScratchDir &d) {
    mkfifo((d / "map.fifo").c_str(), 0600);
    return "map.fifo";
}
std::string Folder(const ScratchDir &d) {
    std::filesystem::create_directories(d / "maps.txt");
    return "maps.txt";
}
// A name of 300 bytes: the reader keeps the first 255.
std::string LongToken(const ScratchDir &d) {
    d.Write("map.txt", "XFileName 1 " + std::string(300, 'n') + " ChipData 000 000 000 001");
    return "map.txt";
}
// Escape sequences that would set the terminal's title and clear the screen.
std::string ControlCharacters(const ScratchDir &d) {
    d.Write("map.txt", "XFileName 1 \x1b]0;pwned\x07\x1b[2J\xc2\x9b" "6nred.x 2 red.x ChipData "
                       "000 000 000 002");
    return "map.txt";
}
// A cell at X = -999 ends the cells: the one after it is not read.
std::string TerminatorCell(const ScratchDir &d) {
    d.Write("map.txt", "XFileName 1 red.x ChipData 000 000 000 001 -999 000 000 001 "
                       "-03 000 000 001 -999-999-999-01");
    return "map.txt";
}
std::string Cp932MapName(const ScratchDir &d) {
    d.Write(ChizuCp932 + ".txt", NormalMap);
    return ChizuCp932 + ".txt";
}

const BadMap BadMaps[] = {
    {"DevZero", DevZero, {"ERROR: マップ読み込み失敗: /dev/zero (not a regular file)"}, false},
    {"Fifo", Fifo, {"ERROR: マップ読み込み失敗: map.fifo (not a regular file)"}, false},
    {"Folder", Folder, {"ERROR: マップ読み込み失敗: maps.txt (not a regular file)"}, false},
    {"LongToken",
     LongToken,
     {"SUCCESS: MapData", "SUCCESS: " + std::string(255, 'n'),
      "ERROR: Xファイル読み込み失敗: " + std::string(255, 'n')},
     false},
    {"ControlCharacters",
     ControlCharacters,
     {"SUCCESS: MapData", "SUCCESS: \\x1b]0;pwned\\x07\\x1b[2J\\xc2\\x9b6nred.x",
      "SUCCESS: red.x", "ERROR: Xファイル読み込み失敗: \\x1b]0;pwned\\x07\\x1b[2J\\xc2\\x9b6nred.x"},
     true},
    {"TerminatorCell", TerminatorCell, {"SUCCESS: MapData", "SUCCESS: red.x"}, true},
    {"Cp932MapName", Cp932MapName, {"SUCCESS: MapData", "SUCCESS: red.x"}, true},
};

void PrintTo(const BadMap &m, std::ostream *os) { *os << m.name; }

class HostileMap : public ::testing::TestWithParam<BadMap> {};

TEST_P(HostileMap, EndsWithItsBoxesAndDrawsWhatItHolds) {
    ScratchDir dir;
    dir.Write("data/xfile/red.x", Square("1.0;0.0;0.0"));
    const std::string map = GetParam().make(dir);
    ProcessResult r = RunMapforge(dir.Path, {"--render", dir / "out.png", "--map", map}, 120000);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<std::string> want = {"SUCCESS: 取得"};
    want.insert(want.end(), GetParam().boxes.begin(), GetParam().boxes.end());
    EXPECT_EQ(Boxes(r.Err), want) << r.Err;
    EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << "a raw escape reached standard error";
    QImage img = QImage(QString::fromStdString(dir / "out.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());
    const unsigned background = ColourAt(img, {600, 440});
    EXPECT_EQ(Near(ColourAt(img, ProjectStart(0, 0, 0)), Red), GetParam().centre_drawn);
    // No row draws the cell three steps to the left (the terminator row holds it after -999).
    EXPECT_EQ(ColourAt(img, ProjectStart(-60, 0, 0)), background);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMap, ::testing::ValuesIn(BadMaps),
                         [](const auto &info) { return std::string(info.param.name); });

// A display number that no X server serves here: neither its socket nor its lock file (nor
// an abstract socket) exists.
std::string UnservedDisplay() {
    std::ifstream unix_sockets("/proc/net/unix");
    const std::string sockets((std::istreambuf_iterator<char>(unix_sockets)),
                              std::istreambuf_iterator<char>());
    for (int n = 97; n < 1000; n++) {
        const std::string x = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + x) &&
            !std::filesystem::exists("/tmp/.X" + x + "-lock") &&
            sockets.find("/tmp/.X11-unix/X" + x + "\n") == std::string::npos)
            return ":" + x;
    }
    return ":999";
}

TEST(HostileEnvironment, ADisplayThatIsNotThereIsNamedAndExits1) {
    const std::string display = UnservedDisplay();
    for (bool render : {false, true}) {
        SCOPED_TRACE(render ? "--render" : "window");
        ScratchDir dir;
        std::vector<std::string> args;
        if (render) args = {"--render", dir / "out.png"};
        ProcessResult r = RunMapforge(dir.Path, args, 60000, true,
                                      {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
        EXPECT_EQ(r.ExitCode, 1) << r.Err;
        EXPECT_NE(r.Err.find("cannot open display " + display), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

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
