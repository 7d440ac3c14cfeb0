// The X-file reader against the importer the editor used before it (Assimp, with the flags
// the editor passed it), file by file over a corpus: the samples, the view's fixtures and
// files laid out as several exporters write them in every form (xfile_data/, written by
// make_exporter_x.py). The budget and the refusals, which need no importer, are in
// xfile_budget_tests.cpp.
#include "platform/xfile/xfile_reader.h"
#include "support/mszip_writer.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each char is converted to unsigned char with its bits kept, so '\xEF' of the byte order mark
// case becomes 239.
std::vector<unsigned char> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

// Binary mode keeps line ends and compressed data unchanged. A file that cannot be opened gives an
// empty vector, which Oracle reports as not read.
std::vector<unsigned char> FileBytes(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return Bytes(ss.str());
}

// key, type and index are the three arguments that one AI_MATKEY_ macro expands to, which is why
// the calls below seem to pass too few. The fallback is used when the importer stored no such
// colour, so it has to equal what the reader gives in that case.
xfile::Colour Get(const aiMaterial *mat, const char *key, unsigned type, unsigned index,
                  xfile::Colour fallback) {
    aiColor4D c;
    if (mat->Get(key, type, index, c) != AI_SUCCESS) return fallback;
    return {c.r, c.g, c.b, c.a};
}

// The editor's former reading of an X file, step for step: compressed files inflated first,
// then the importer with the same flags, then the same copy into one indexed mesh.
// With inflate false a compressed file goes to the importer as it is, inflated by the
// importer's own MSZIP reader.
bool Oracle(std::vector<unsigned char> bytes, xfile::Mesh *out, bool inflate = true) {
    *out = xfile::Mesh{};
    if (inflate && xfile::IsCompressed(bytes.data(), bytes.size())) {
        std::vector<unsigned char> plain;
        // ~0ull sets the size limit to the largest value, so the budget plays no part in this
        // comparison. A stream that does not inflate counts as a file the importer could not read.
        if (xfile::Inflate(bytes.data(), bytes.size(), ~0ull, &plain) != xfile::Result::Ok) return false;
        bytes = std::move(plain);
    }
    if (bytes.empty()) return false;
    // The importer owns the scene and frees it when it goes out of scope, so everything kept is
    // copied into out before returning.
    Assimp::Importer importer;
    // PreTransformVertices bakes the frame transforms into the vertices, so the code below can go
    // through the meshes without walking the node tree. SortByPType splits points, lines and
    // triangles into separate meshes, which lets a whole mesh be taken or skipped by its type. The
    // "x" hint stands in for the file extension that a memory buffer lacks.
    const aiScene *scene = importer.ReadFileFromMemory(
        bytes.data(), bytes.size(),
        aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_PreTransformVertices |
            aiProcess_SortByPType,
        "x");
    if (!scene || !scene->mRootNode || scene->mNumMaterials == 0) return false;
    // Where each mesh's vertices start in the joined array. With meshes of 3 and 4 vertices the
    // bases are 0 and 3, so index 2 of the second mesh becomes 5. The bases are filled in a pass
    // of their own because the indices are gathered by material, not in mesh order.
    std::vector<std::uint32_t> base(scene->mNumMeshes);
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh *am = scene->mMeshes[m];
        base[m] = static_cast<std::uint32_t>(out->vertices.size());
        // A mesh of points or lines adds no vertices. The index pass skips the same meshes, so its
        // base is not used.
        if (!(am->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
        for (unsigned v = 0; v < am->mNumVertices; v++) {
            // Attributes the mesh lacks keep the defaults of xfile::Vertex, and the reader must
            // leave the same values for the comparison to hold.
            xfile::Vertex x{};
            x.x = am->mVertices[v].x;
            x.y = am->mVertices[v].y;
            x.z = am->mVertices[v].z;
            if (am->mNormals) {
                x.nx = am->mNormals[v].x;
                x.ny = am->mNormals[v].y;
                x.nz = am->mNormals[v].z;
            }
            if (am->mTextureCoords[0]) {
                x.u = am->mTextureCoords[0][v].x;
                x.v = am->mTextureCoords[0][v].y;
            }
            if (am->mColors[0]) {
                const aiColor4D &c = am->mColors[0][v];
                x.colour = {c.r, c.g, c.b, c.a};
            }
            out->vertices.push_back(x);
        }
    }
    // Going through all meshes once per material puts each material's triangles in one unbroken
    // run. With two triangles of material 0 and one of material 1 the subsets are {0, 6} and {6,
    // 3}. A material without faces still gets a subset with a count of 0, so subsets and materials
    // share their numbering.
    for (unsigned mat = 0; mat < scene->mNumMaterials; mat++) {
        xfile::Subset sub{static_cast<std::uint32_t>(out->indices.size()), 0};
        for (unsigned m = 0; m < scene->mNumMeshes; m++) {
            const aiMesh *am = scene->mMeshes[m];
            if (am->mMaterialIndex != mat || !(am->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
            for (unsigned f = 0; f < am->mNumFaces; f++) {
                const aiFace &face = am->mFaces[f];
                if (face.mNumIndices != 3) continue;
                for (unsigned k = 0; k < 3; k++) out->indices.push_back(base[m] + face.mIndices[k]);
            }
        }
        sub.index_count = static_cast<std::uint32_t>(out->indices.size()) - sub.first_index;
        out->subsets.push_back(sub);
        const aiMaterial *am = scene->mMaterials[mat];
        xfile::Material x{};
        x.diffuse = Get(am, AI_MATKEY_COLOR_DIFFUSE, {1, 1, 1, 1});
        x.ambient = Get(am, AI_MATKEY_COLOR_AMBIENT, {0, 0, 0, 1});
        x.specular = Get(am, AI_MATKEY_COLOR_SPECULAR, {0, 0, 0, 1});
        x.emissive = Get(am, AI_MATKEY_COLOR_EMISSIVE, {0, 0, 0, 1});
        float power = 0;
        if (am->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) x.power = power;
        aiString tex;
        // An empty texture name counts as no texture, so has_texture and the name agree.
        if (am->GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS && tex.length > 0) {
            x.has_texture = true;
            x.texture = tex.C_Str();
        }
        out->materials.push_back(x);
    }
    // A scene without triangles counts as not read, though out may already hold vertices and
    // materials. Callers look at the result before they use the mesh.
    return !out->indices.empty();
}

// Same bits, or both NaN.
bool Same(float a, float b) {
    // Comparing bits is stricter than ==: 0.0 and -0.0 differ here. NaN needs its own test,
    // because its bits can vary and it is unequal even to itself.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// The stream prints six significant digits, so two vertices that differ in their last bits can
// look the same in a failure message.
std::string Show(const xfile::Vertex &v) {
    std::ostringstream s;
    s << "pos(" << v.x << "," << v.y << "," << v.z << ") n(" << v.nx << "," << v.ny << "," << v.nz
      << ") uv(" << v.u << "," << v.v << ") c(" << v.colour.r << "," << v.colour.g << ","
      << v.colour.b << "," << v.colour.a << ")";
    return s.str();
}

void ExpectSameColour(const char *what, const xfile::Colour &a, const xfile::Colour &b) {
    EXPECT_TRUE(Same(a.r, b.r) && Same(a.g, b.g) && Same(a.b, b.b) && Same(a.a, b.a))
        << what << ": reader " << a.r << "," << a.g << "," << a.b << "," << a.a << " importer " << b.r
        << "," << b.g << "," << b.b << "," << b.a;
}

// The reader's mesh is the importer's, number for number.
void ExpectSameMesh(const xfile::Mesh &got, const xfile::Mesh &want) {
    // The sizes are asserted because the loops below index want by the counts of got. A failed
    // ASSERT leaves just this function; the calling test carries on with its next step.
    ASSERT_EQ(got.vertices.size(), want.vertices.size());
    ASSERT_EQ(got.indices.size(), want.indices.size());
    ASSERT_EQ(got.materials.size(), want.materials.size());
    // After five differing vertices the loop ends, so a mesh that is wrong throughout does not
    // flood the log.
    int bad = 0;
    for (std::size_t i = 0; i < got.vertices.size() && bad < 5; i++) {
        const xfile::Vertex &a = got.vertices[i], &b = want.vertices[i];
        const bool same = Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z) && Same(a.nx, b.nx) &&
                          Same(a.ny, b.ny) && Same(a.nz, b.nz) && Same(a.u, b.u) && Same(a.v, b.v) &&
                          Same(a.colour.r, b.colour.r) && Same(a.colour.g, b.colour.g) &&
                          Same(a.colour.b, b.colour.b) && Same(a.colour.a, b.colour.a);
        if (!same) {
            bad++;
            ADD_FAILURE() << "vertex " << i << ": reader " << Show(a) << " importer " << Show(b);
        }
    }
    for (std::size_t i = 0; i < got.indices.size(); i++)
        if (got.indices[i] != want.indices[i]) {
            ADD_FAILURE() << "index " << i << ": reader " << got.indices[i] << " importer " << want.indices[i];
            // One wrong index usually shifts those after it, so the first difference is enough.
            break;
        }
    // The texture and colours are compared together with the subset's range, so a material given
    // to the wrong triangles fails even when its own values are right.
    for (std::size_t m = 0; m < got.materials.size(); m++) {
        SCOPED_TRACE("material " + std::to_string(m));
        EXPECT_EQ(got.subsets[m].first_index, want.subsets[m].first_index);
        EXPECT_EQ(got.subsets[m].index_count, want.subsets[m].index_count);
        const xfile::Material &a = got.materials[m], &b = want.materials[m];
        ExpectSameColour("diffuse", a.diffuse, b.diffuse);
        ExpectSameColour("ambient", a.ambient, b.ambient);
        ExpectSameColour("specular", a.specular, b.specular);
        ExpectSameColour("emissive", a.emissive, b.emissive);
        EXPECT_TRUE(Same(a.power, b.power)) << a.power << " vs " << b.power;
        EXPECT_EQ(a.has_texture, b.has_texture);
        EXPECT_EQ(a.texture, b.texture);
    }
}

std::vector<fs::path> Corpus() {
    std::vector<fs::path> files;
    // The folders come in one string split at '|', so "a|b" gives a and b. Each is searched with
    // its subfolders, and a folder that does not exist throws and fails the test.
    std::istringstream dirs(XFILE_CORPUS_DIRS);
    std::string dir;
    while (std::getline(dirs, dir, '|'))
        for (const auto &e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".x") files.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the failures come out in the same
    // order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(XFileReader, ReadsEveryCorpusFileAsTheImporterDid) {
    const std::vector<fs::path> files = Corpus();
    // Without a lower bound, an empty or misplaced corpus would pass with nothing compared.
    ASSERT_GE(files.size(), 40u);
    unsigned both = 0, compressed = 0;
    for (const fs::path &p : files) {
        SCOPED_TRACE(p.string());
        const std::vector<unsigned char> bytes = FileBytes(p);
        xfile::Mesh want, got;
        const bool importer = Oracle(bytes, &want);
        const xfile::Result r = xfile::Read(bytes.data(), bytes.size(), &got);
        // This alone would also accept a file that both sides refuse. The count of files read by
        // both, checked at the end, rules that out.
        EXPECT_EQ(r == xfile::Result::Ok, importer) << "reader: " << xfile::ResultName(r);
        if (importer && r == xfile::Result::Ok) {
            ExpectSameMesh(got, want);
            both++;
        }
        // The inflater is the reader's own: a compressed file is also compared with the
        // importer inflating it itself.
        if (xfile::IsCompressed(bytes.data(), bytes.size())) {
            // Oracle's first call inflates with xfile::Inflate, so an error there would reach both
            // meshes alike and go unseen. This second reading leaves the reader's inflater out.
            xfile::Mesh raw;
            ASSERT_TRUE(Oracle(bytes, &raw, false));
            if (r == xfile::Result::Ok) ExpectSameMesh(got, raw);
            compressed++;
        }
    }
    // Guards the comparison above in the same way: if compressed files were no longer recognised,
    // it would be skipped without a failure.
    EXPECT_GE(compressed, 14u);
    // Every file of the corpus is a mesh the importer read.
    EXPECT_EQ(both, files.size());
}

// Layouts and quirks of single files, each read by both.
TEST(XFileReader, ReadsTheQuirksTheImporterRead) {
    // The vertex count and three vertices, without the face list, so each case can add faces of
    // its own. Valid indices are therefore 0 to 2.
    const std::string tri = " 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n";
    // No expected mesh is written down, as the importer supplies it. In "indices beyond the
    // vertices" the second face names vertex 7 of 3. In "reference past the materials" the list
    // announces three materials and the second face uses number 2. The pentagon makes three
    // triangles. In the concave hexagon corner 3 at (2,1) bends inwards: a plain fan from corner 0
    // would turn triangle 0,2,3 the wrong way round, so the cutting itself is compared.
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"comments", "xof 0302txt 0064\n// a comment\n# another\nMesh m { // trailing\n" + tri +
                         " 1;\n 3;0,1,2;;\n}\n"},
        {"integers and exponents", "xof 0302txt 0064\nMesh {\n 3;\n 1;2;3;,\n -1e2;2.5E-1;+3.;,\n"
                                   " .5;0.125e+1;7;;\n 1;\n 3;0,1,2;;\n}\n"},
        {"decimal comma", "xof 0302txt 0064\nMesh m {\n 3;\n 0,5;1,25;2;,\n 1;0;0;,\n 0;1;0;;\n"
                          " 1;\n 3;0,1,2;;\n}\n"},
        {"long fractions", "xof 0302txt 0064\nMesh m {\n 3;\n 0.1234567890123456789;1.000000001;"
                           "3.14159265358979323846;,\n 123456789.987654321;0;0;,\n 0;1;0;;\n 1;\n"
                           " 3;0,1,2;;\n}\n"},
        {"indices beyond the vertices", "xof 0302txt 0064\nMesh m {\n" + tri +
                                            " 2;\n 3;0,1,2;,\n 4;0,7,1,2;;\n}\n"},
        {"negative index", "xof 0302txt 0064\nMesh m {\n" + tri + " 1;\n 3;0,-1,2;;\n}\n"},
        {"single face material", "xof 0302txt 0064\nMesh m {\n" + tri +
                                     " 1;\n 3;0,1,2;;\n MeshMaterialList {\n 2;\n 1;\n 1;;\n"
                                     " Material A { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }\n"
                                     " Material B { 0;1;0;1;; 2; 0;0;0;; 0;0;0;; }\n }\n}\n"},
        {"unresolved reference", "xof 0302txt 0064\nMaterial G { 1;1;0;1;; 3; 0;0;0;; 0;0;0;; }\n"
                                 "Mesh m {\n" + tri + " 1;\n 3;0,1,2;;\n MeshMaterialList {\n 1;\n"
                                 " 1;\n 0;;\n { Nowhere }\n }\n}\n"},
        {"reference past the materials", "xof 0302txt 0064\nMaterial G { 1;1;0;1;; 3; 0;0;0;; 0;0;0;; }\n"
                                         "Mesh m {\n" + tri + " 2;\n 3;0,1,2;,\n 3;0,2,1;;\n"
                                         " MeshMaterialList {\n 3;\n 2;\n 0,2;;\n { G }\n { G }\n { G }\n }\n}\n"},
        {"unnamed materials", "xof 0302txt 0064\nMesh m {\n" + tri + " 1;\n 3;0,1,2;;\n"
                              " MeshMaterialList {\n 1;\n 1;\n 0;;\n Material { 1;0;1;1;; 0; 1;1;1;;"
                              " 0;0;0;; TextureFilename { \"a.bmp\"; } }\n }\n}\n"},
        {"frames and a mesh outside them", "xof 0302txt 0064\nFrame A {\n FrameTransformMatrix {"
                                           " 1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1;; }\n Frame B { Mesh b {\n" +
                                               tri + " 1;\n 3;0,1,2;;\n } }\n}\nMesh g {\n" + tri +
                                               " 1;\n 3;0,1,2;;\n}\n"},
        {"several top frames", "xof 0302txt 0064\nFrame A { FrameTransformMatrix {"
                               " 2,0,0,0,0,2,0,0,0,0,2,0,0,0,1,1;; }\n Mesh a {\n" + tri +
                                   " 1;\n 3;0,1,2;;\n }\n}\nFrame B { Mesh b {\n" + tri +
                                   " 1;\n 3;0,1,2;;\n }\n}\n"},
        {"near identity transform", "xof 0302txt 0064\nFrame A { FrameTransformMatrix {"
                                    " 1.005,0,0,0,0,1,0,0,0,0,1,0,0.001,0,0,1;; }\n Mesh a {\n" + tri +
                                        " 1;\n 3;0,1,2;;\n MeshNormals { 1; 0;0;2;; 1; 3;0,0,0;; }\n }\n}\n"},
        {"pentagon", "xof 0302txt 0064\nMesh m {\n 5;\n 0;0;0;,\n 1;0;0;,\n 1.5;1;0;,\n 0.5;2;0;,\n"
                     " -0.5;1;0;;\n 1;\n 5;0,1,2,3,4;;\n}\n"},
        {"concave hexagon", "xof 0302txt 0064\nMesh m {\n 6;\n 0;0;0;,\n 4;0;0;,\n 4;4;0;,\n 2;1;0;,\n"
                            " 0;4;0;,\n -1;2;0;;\n 1;\n 6;0,1,2,3,4,5;;\n}\n"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBFxof 0302txt 0064\nMesh m {\n" + tri + " 1;\n 3;0,1,2;;\n}\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = Bytes(c.text);
        xfile::Mesh want, got;
        const bool importer = Oracle(bytes, &want);
        const xfile::Result r = xfile::Read(bytes.data(), bytes.size(), &got);
        // Agreement is what counts: a case the importer refuses must be refused by the reader too.
        // Unlike in the corpus test, a disagreement here ends the whole test, so later cases are
        // not run.
        ASSERT_EQ(r == xfile::Result::Ok, importer) << "reader: " << xfile::ResultName(r);
        if (importer) ExpectSameMesh(got, want);
    }
}
