// Reading X files and resolving the names maps and X files carry; no window needed.
#include "platform/files/file_lookup.h"
#include "platform/xfile/mesh_file.h"
#include "view_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Reads X files into a MeshFile and compares its vertices, subsets and materials with known
// values, then tests how a written name is matched to a file on disk. Good input comes mostly from
// the fixture folder, and broken input is written to a scratch folder. A mesh that was read
// belongs to the caller, who gives it back with MeshFileFree; a failed read leaves it empty.
// Corners are reached through the index list, so the tests do not depend on how vertices are
// stored or shared.
std::string Fixture(const char *name) { return std::string(VIEW_TEST_DATA_DIR) + "/" + name; }

// The checks do not stop the test, so one failure still reports the other channels.
void ExpectColour(const D3DCOLORVALUE &c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

}  // namespace

TEST(ViewLoader, KeepsTheFilesLeftHandedCoordinatesFacesAndTextureCoordinates) {
    MeshFile m;
    ASSERT_TRUE(MeshFileRead(Fixture("loader.x").c_str(), &m));
    // Fatal checks come first, because the loops below index both subsets and would read past the
    // end if one were missing.
    ASSERT_EQ(m.NumMaterials, 2u);
    // One subset per material, one triangle each, in the file's vertex order.
    ASSERT_EQ(m.Subsets[0].IndexCount, 3u);
    ASSERT_EQ(m.Subsets[1].IndexCount, 3u);
    // Each row is x, y, z, u, v for one corner. The two triangles share the diagonal from (-5, -5)
    // to (5, 5).
    const float want[2][3][5] = {
        {{-5, -5, 3, 0, 1}, {-5, 5, 3, 0, 0}, {5, 5, 3, 1, 0}},   // face 0,1,2: material 0
        {{-5, -5, 3, 0, 1}, {5, 5, 3, 1, 0}, {5, -5, 3, 1, 1}},   // face 0,2,3: material 1
    };
    for (unsigned s = 0; s < 2; s++)
        for (unsigned k = 0; k < 3; k++) {
            SCOPED_TRACE("subset " + std::to_string(s) + " corner " + std::to_string(k));
            // FirstIndex + k picks an entry of Indices, and that entry is the vertex number.
            const MeshVertex &v = m.Vertices[m.Indices[m.Subsets[s].FirstIndex + k]];
            EXPECT_FLOAT_EQ(v.x, want[s][k][0]);
            EXPECT_FLOAT_EQ(v.y, want[s][k][1]);
            EXPECT_FLOAT_EQ(v.z, want[s][k][2]);  // not mirrored to right-handed space
            EXPECT_FLOAT_EQ(v.nz, -1);
            EXPECT_FLOAT_EQ(v.u, want[s][k][3]);
            EXPECT_FLOAT_EQ(v.v, want[s][k][4]);  // v as written, not flipped
        }
    MeshFileFree(&m);
    // Freeing also resets the struct, so no stale count or pointer is left behind.
    EXPECT_EQ(m.NumMaterials, 0u);
    EXPECT_EQ(m.Vertices, nullptr);
}

TEST(ViewLoader, KeepsTheFilesMaterialsAndTextureNames) {
    MeshFile m;
    ASSERT_TRUE(MeshFileRead(Fixture("loader.x").c_str(), &m));
    ASSERT_EQ(m.NumMaterials, 2u);
    const D3DMATERIAL9 &a = m.Materials[0].MatD3D;
    ExpectColour(a.Diffuse, 1, 1, 0, 1);
    // The X format stores emissive colour as red, green and blue only, so the alpha of 1 is
    // supplied by the loader.
    ExpectColour(a.Emissive, 0.1f, 0.2f, 0.3f, 1);
    EXPECT_FLOAT_EQ(a.Power, 10);
    ASSERT_NE(m.Materials[0].pTextureFilename, nullptr);
    EXPECT_STREQ(m.Materials[0].pTextureFilename, "Tex\\sub.bmp");  // as stored, backslash kept
    const D3DMATERIAL9 &b = m.Materials[1].MatD3D;
    // Diffuse does carry an alpha in the file, and 0.5 must come through unchanged.
    ExpectColour(b.Diffuse, 0, 0.5f, 1, 0.5f);
    EXPECT_FLOAT_EQ(b.Specular.r, 1);
    EXPECT_FLOAT_EQ(b.Power, 4);
    // A material without a texture has a null name, not an empty one.
    EXPECT_EQ(m.Materials[1].pTextureFilename, nullptr);
    MeshFileFree(&m);
}

TEST(ViewLoader, ReadsTheBinaryAndCompressedFormsAlike) {
    // The same square, written by view_data/make_packed_x.py in three encodings.
    const float corners[6][3] = {{-6, -5, 0}, {-6, 5, 0}, {6, 5, 0},
                                 {-6, -5, 0}, {6, 5, 0},  {6, -5, 0}};
    for (const char *file : {"red_bin.x", "red_tzip.x", "red_bzip.x"}) {
        SCOPED_TRACE(file);
        MeshFile m;
        ASSERT_TRUE(MeshFileRead(Fixture(file).c_str(), &m));
        ASSERT_EQ(m.NumMaterials, 1u);
        ASSERT_EQ(m.Subsets[0].IndexCount, 6u);
        for (unsigned k = 0; k < 6; k++) {
            // With a single subset its indices start at 0, so FirstIndex is not needed here.
            const MeshVertex &v = m.Vertices[m.Indices[k]];
            EXPECT_FLOAT_EQ(v.x, corners[k][0]);
            EXPECT_FLOAT_EQ(v.y, corners[k][1]);
            EXPECT_FLOAT_EQ(v.z, corners[k][2]);
            EXPECT_FLOAT_EQ(v.nz, -1);
        }
        ExpectColour(m.Materials[0].MatD3D.Diffuse, 1, 0, 0, 1);
        ASSERT_NE(m.Materials[0].pTextureFilename, nullptr);
        EXPECT_STREQ(m.Materials[0].pTextureFilename, "packed\\Red.bmp");
        MeshFileFree(&m);
    }
}

// The count is 1 rather than 0, so a loop over the materials still reaches the triangles.
TEST(ViewLoader, AMeshWithoutMaterialsGetsOneSubset) {
    MeshFile m;
    ASSERT_TRUE(MeshFileRead(Fixture("no_material.x").c_str(), &m));
    ASSERT_EQ(m.NumMaterials, 1u);
    EXPECT_EQ(m.Subsets[0].IndexCount, 3u);
    EXPECT_EQ(m.Materials[0].pTextureFilename, nullptr);
    EXPECT_FLOAT_EQ(m.Vertices[m.Indices[2]].z, -9);
    MeshFileFree(&m);
}

// Covers a file that does not exist, one without an X header and one of zero length.
TEST(ViewLoader, UnreadableFilesLeaveTheMeshEmpty) {
    ScratchDir dir;
    dir.Write("garbage.x", "this is not an X file\n");
    dir.Write("empty.x", "");
    for (std::string path : {dir / "missing.x", dir / "garbage.x", dir / "empty.x"}) {
        SCOPED_TRACE(path);
        MeshFile m;
        EXPECT_FALSE(MeshFileRead(path.c_str(), &m));
        // With no materials and no vertices nothing is left to release, so no MeshFileFree
        // follows.
        EXPECT_EQ(m.NumMaterials, 0u);
        EXPECT_EQ(m.Vertices, nullptr);
    }
}

// A count no file of that size can hold is refused before the importer allocates for it
// (it would zero-fill gigabytes first); files that merely hold large floats still load.
TEST(ViewLoader, CountsBeyondTheFileAreRefusedAndBadIndicesDropped) {
    ScratchDir dir;
    // A correct vertex count with its four vertices, so that in faces.x only the face count is
    // wrong.
    const std::string square = " 4;\n -5.0;-5.0;0.0;,\n -5.0;5.0;0.0;,\n 5.0;5.0;0.0;,\n"
                               " 5.0;-5.0;0.0;;\n";
    // Declares 2,000,000,000 vertices but holds one.
    dir.Write("vertices.x", "xof 0302txt 0064\nMesh m {\n 2000000000;\n 0.0;0.0;0.0;;\n"
                            " 1;\n 3;0,0,0;;\n}\n");
    dir.Write("faces.x", "xof 0302txt 0064\nMesh m {\n" + square + " 2000000000;\n 3;0,1,2;;\n}\n");
    // Binary: an integer list (token 6) declaring 2^31 - 1 entries.
    std::string bin = "xof 0302bin 0032";
    // The length 6 is needed because the bytes include a zero, at which a plain C string would
    // end. They are little-endian: 06 00 is token 6, and ff ff ff 7f is 0x7FFFFFFF, or 2147483647.
    bin += std::string("\x06\x00\xff\xff\xff\x7f", 6);
    dir.Write("list.x", bin);
    for (const char *name : {"vertices.x", "faces.x", "list.x"}) {
        SCOPED_TRACE(name);
        MeshFile m;
        EXPECT_FALSE(MeshFileRead((dir / name).c_str(), &m));
        EXPECT_EQ(m.Vertices, nullptr);
    }

    // Large floats are no counts; a face pointing past the vertices is left out.
    dir.Write("big.x", "xof 0302txt 0064\nMesh m {\n 4;\n -50000000.0;-5.0;0.0;,\n"
                       " -5.0;5.0;0.0;,\n 5.0;5.0;0.0;,\n 5.0;-5.0;1e9;;\n 2;\n 3;0,1,2;,\n"
                       " 3;0,2,7;;\n}\n");
    MeshFile m;
    ASSERT_TRUE(MeshFileRead((dir / "big.x").c_str(), &m));
    ASSERT_EQ(m.NumMaterials, 1u);
    // Vertices are numbered 0 to 3, so face 0,2,7 is dropped and only the three indices of face
    // 0,1,2 remain.
    EXPECT_EQ(m.Subsets[0].IndexCount, 3u);
    EXPECT_FLOAT_EQ(m.Vertices[m.Indices[0]].x, -50000000.0f);
    MeshFileFree(&m);
}

TEST(ViewLoader, NamesResolveWithSlashesAndIgnoringTheCaseOfTheFileName) {
    ScratchDir dir;
    // The mixed case on disk matters: a match must return the name as the folder spells it, not as
    // it was asked for.
    dir.Write("data/xfile/Box.X", "x");
    dir.Write("tex/a.bmp", "x");
    dir.Write("tex/Dir.bmp/keep", "x");  // a folder that matches is no file
    struct Case {
        const char *name;
        const char *want;  // null: not found
    } cases[] = {
        {"data/xfile/Box.X", "data/xfile/Box.X"},
        {"data\\xfile\\Box.X", "data/xfile/Box.X"},
        {"data\\xfile\\box.x", "data/xfile/Box.X"},
        {"data/xfile/BOX.x", "data/xfile/Box.X"},
        {"tex\\A.BMP", "tex/a.bmp"},
        {"TEX/a.bmp", nullptr},  // only the file name is matched loosely, not its folders
        {"tex/dir.bmp", nullptr},
        {"tex/missing.bmp", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The name is asked for under the scratch folder's path, so the expected result carries
        // the same prefix.
        std::string full = dir / c.name;
        char out[512];
        bool found = ResolveFileName(full.c_str(), out, sizeof out);
        EXPECT_EQ(found, c.want != nullptr);
        // out is read only after a successful lookup; nothing is expected of its contents
        // otherwise.
        if (c.want && found) {
            EXPECT_EQ(std::string(out), dir / c.want);
        }
    }
    char tiny[8];
    EXPECT_FALSE(ResolveFileName("data/xfile/Box.X", tiny, sizeof tiny));
}
