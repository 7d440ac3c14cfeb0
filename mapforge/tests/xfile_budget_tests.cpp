// The X-file reader's budget and refusals: files that declare more than the budget allows or
// reach past what they hold. No importer is needed, so these run on every system the reader
// is built for, under Wine too.
#include "platform/xfile/xfile_reader.h"
#include "support/mszip_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A mesh of n vertices and faces of repeated lines, as a hostile file holds.
std::string RepeatedMesh(std::uint32_t n) {
    std::string s = "xof 0302txt 0032\nMesh m {\n " + std::to_string(n) + ";\n";
    s.reserve(static_cast<std::size_t>(n) * 16 + 64);
    for (std::uint32_t i = 0; i < n; i++) s += i + 1 < n ? "0;0;0;,\n" : "0;0;0;;\n";
    s += std::to_string(n) + ";\n";
    for (std::uint32_t i = 0; i < n; i++) s += i + 1 < n ? "3;0,0,0;,\n" : "3;0,0,0;;\n";
    return s + "}\n";
}

// The compressed text form of a plain text file (support/mszip_writer.h).
std::string Mszip(const std::string &plain) {
    return MszipCompress("xof 0302tzip0032", plain.substr(17));  // after the header line
}

xfile::Result ReadString(const std::string &s, const xfile::Budget &budget = {}) {
    xfile::Mesh m;
    const xfile::Result r = xfile::Read(reinterpret_cast<const unsigned char *>(s.data()), s.size(), &m, budget);
    if (r != xfile::Result::Ok) {
        EXPECT_TRUE(m.vertices.empty() && m.indices.empty());
    }
    return r;
}

}  // namespace

// Hostile meshes: a small compressed file of millions of vertices, and a text
// mesh of more vertices than the budget, both present in the file (no count that the bytes
// left refute), are refused as over budget.
TEST(XFileReader, MeshesBeyondTheBudgetAreRefused) {
    const std::string compressed = Mszip(RepeatedMesh(8000000));
    EXPECT_LT(compressed.size(), 1u << 20);
    EXPECT_EQ(ReadString(compressed), xfile::Result::OverBudget);
    EXPECT_EQ(ReadString(RepeatedMesh(1100000)), xfile::Result::OverBudget);
}

// The budget's edges: vertices as drawn (face corners), and bytes, inflated ones included.
TEST(XFileReader, TheBudgetHoldsAtItsEdges) {
    const std::string mesh = RepeatedMesh(100);  // 300 corners
    xfile::Budget b;
    b.max_vertices = 300;
    EXPECT_EQ(ReadString(mesh, b), xfile::Result::Ok);
    b.max_vertices = 299;
    EXPECT_EQ(ReadString(mesh, b), xfile::Result::OverBudget);

    // A compressed file within the byte budget only before it is inflated.
    const std::string big = RepeatedMesh(30000);
    const std::string packed = Mszip(big);
    xfile::Budget bytes;
    bytes.max_bytes = big.size() * 4;
    EXPECT_EQ(ReadString(packed, bytes), xfile::Result::Ok);
    bytes.max_bytes = big.size() / 2;
    ASSERT_LT(packed.size(), bytes.max_bytes);
    EXPECT_EQ(ReadString(packed, bytes), xfile::Result::OverBudget);
    // A plain file over the byte budget is refused before it is parsed.
    EXPECT_EQ(ReadString(big, bytes), xfile::Result::OverBudget);
}

// Counts, indices and nesting that reach past what the file holds.
TEST(XFileReader, RefusesWhatReachesPastItsArrays) {
    const std::string tri = " 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n";
    std::string deep = "xof 0302txt 0064\n";
    for (int k = 0; k < xfile::MaxFrameDepth + 1; k++) deep += "Frame f {\n";
    deep += "Mesh m {\n" + tri + " 1;\n 3;0,1,2;;\n}\n";
    for (int k = 0; k < xfile::MaxFrameDepth + 1; k++) deep += "}\n";
    const struct {
        const char *name;
        std::string text;
        xfile::Result want;
    } cases[] = {
        {"vertex count", "xof 0302txt 0064\nMesh m {\n 2000000000;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n}\n", xfile::Result::Malformed},
        {"face count", "xof 0302txt 0064\nMesh m {\n" + tri + " 2000000000;\n 3;0,1,2;;\n}\n", xfile::Result::Malformed},
        {"binary list", std::string("xof 0302bin 0032\x06\x00\xff\xff\xff\x7f", 22), xfile::Result::Malformed},
        {"index at the vertex count", "xof 0302txt 0064\nMesh m {\n" + tri + " 1;\n 3;0,1,3;;\n}\n", xfile::Result::Malformed},
        {"normal index", "xof 0302txt 0064\nMesh m {\n" + tri + " 1;\n 3;0,1,2;;\n MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; }\n}\n", xfile::Result::Malformed},
        {"face materials without materials", "xof 0302txt 0064\nMesh m {\n" + tri + " 1;\n 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; }\n}\n", xfile::Result::Malformed},
        {"colour index", "xof 0302txt 0064\nMesh m {\n" + tri + " 1;\n 3;0,1,2;;\n MeshVertexColors { 3; 0;1;1;1;1;;, 1;1;1;1;1;;, 3;1;1;1;1;;; }\n}\n", xfile::Result::Malformed},
        {"frames too deep", deep, xfile::Result::Malformed},
        {"the header alone", "xof 0302txt 0064\n", xfile::Result::NoGeometry},
        {"not an X file", "this is not an X file\n", xfile::Result::NotAnXFile},
        {"float size", "xof 0302txt 0016\nMesh m {\n" + tri + " 1;\n 3;0,1,2;;\n}\n", xfile::Result::NotAnXFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadString(c.text), c.want);
    }
    // The same file within the depth reads.
    std::string fine = "xof 0302txt 0064\n";
    for (int k = 0; k < 100; k++) fine += "Frame f {\n";
    fine += "Mesh m {\n" + tri + " 1;\n 3;0,1,2;;\n}\n";
    for (int k = 0; k < 100; k++) fine += "}\n";
    EXPECT_EQ(ReadString(fine), xfile::Result::Ok);
}

// Work that grows faster than the file: a polygon of many corners (cut ear by ear, each
// ear a walk over all corners) and a mesh of many materials and faces. Both read whole.
TEST(XFileReader, LargePolygonsAndManyMaterialsRead) {
    const int n = 20000;
    std::string s = "xof 0302txt 0064\nMesh disc {\n " + std::to_string(n) + ";\n";
    for (int k = 0; k < n; k++) {
        const double a = 2 * 3.14159265358979 * k / n;
        s += " " + std::to_string(std::cos(a)) + ";" + std::to_string(std::sin(a)) + ";0.0;" +
             (k + 1 < n ? "," : ";") + "\n";
    }
    s += " 1;\n " + std::to_string(n) + ";";
    for (int k = 0; k < n; k++) s += std::to_string(k) + (k + 1 < n ? "," : ";;\n");
    s += "}\n";
    xfile::Mesh m;
    ASSERT_EQ(xfile::Read(reinterpret_cast<const unsigned char *>(s.data()), s.size(), &m), xfile::Result::Ok);
    EXPECT_EQ(m.indices.size(), 3u * (n - 2));
    for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());

    // 20,000 materials, each for one of 20,000 triangles.
    const int count = 20000;
    std::string t = "xof 0302txt 0064\nMesh many {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n " +
                    std::to_string(count) + ";\n";
    for (int k = 0; k < count; k++) t += std::string(" 3;0,1,2;") + (k + 1 < count ? "," : ";") + "\n";
    t += " MeshMaterialList {\n " + std::to_string(count) + ";\n " + std::to_string(count) + ";\n";
    for (int k = 0; k < count; k++) t += std::to_string(k) + (k + 1 < count ? "," : ";;\n");
    for (int k = 0; k < count; k++) t += " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";
    t += " }\n}\n";
    ASSERT_EQ(xfile::Read(reinterpret_cast<const unsigned char *>(t.data()), t.size(), &m), xfile::Result::Ok);
    ASSERT_EQ(m.materials.size(), static_cast<std::size_t>(count));
    for (int k = 0; k < count; k++) ASSERT_EQ(m.subsets[k].index_count, 3u) << k;
}
