// The parse of a plain X file, text or binary. It reads the objects the editor keeps (Frame,
// FrameTransformMatrix, Mesh, MeshNormals, MeshTextureCoords, MeshVertexColors,
// MeshMaterialList, Material, TextureFilename) and walks over everything else by its
// braces, holding the counts of the objects it skips against the file as well.
//
// It accepts and refuses what the editor's former importer did, so that a file that loaded
// before still loads: a number must be followed by ';' or ',' in text; a face index beyond
// the vertices is left out of its face; a texture set or colour set must cover every
// vertex; and the objects that importer interpreted (skin weights, animation keys) must be
// well-formed. Beyond that it refuses what the importer would have trusted: a count larger
// than the bytes left can hold, an index that reaches past its array, frames nested deeper
// than MaxFrameDepth, and anything over the budget.
#include "platform/xfile/xfile_scene.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace xfile {
namespace {

// Thrown where the file cannot be read on; the whole file is refused.
struct Refused {
    Result why;
};

// Thrown where the file declares more than its remaining bytes hold.
struct BeyondTheFile {};

[[noreturn]] void Malformed() { throw Refused{Result::Malformed}; }
[[noreturn]] void Beyond() { throw BeyondTheFile{}; }
[[noreturn]] void OverBudget() { throw Refused{Result::OverBudget}; }

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The number text that the former importer's reader gave, digit for digit: the integer part
// converted to float, the first 15 fraction digits as one double scaled by a table, summed
// in float, then scaled by a float power of ten.
constexpr double FractionScale[16] = {0.0,    0.1,    0.01,   0.001,  1e-4,   1e-5,   1e-6,  1e-7,
                                      1e-8,   1e-9,   1e-10,  1e-11,  1e-12,  1e-13,  1e-14, 1e-15};

class Parser {
  public:
    Parser(const unsigned char *data, std::size_t size, const Budget &budget, Scene *scene)
        : p_(data + 16), end_(data + size), budget_(budget), scene_(scene) {
        binary_ = std::memcmp(data + 8, "bin ", 4) == 0;
        float_size_ = data[12] == '0' && data[13] == '0' && data[14] == '6' && data[15] == '4' ? 8 : 4;
        bytes_ = size;
        if (!binary_) ReadUntilEndOfLine();
    }

    void File() {
        for (;;) {
            const std::string name = NextToken();
            if (name.empty()) return;
            if (name == "template") {
                Template();
            } else if (name == "Frame") {
                Frame(nullptr, 0);
            } else if (name == "Mesh") {
                auto mesh = std::make_unique<SrcMesh>();
                Mesh(mesh.get());
                scene_->global_meshes.push_back(std::move(mesh));
            } else if (name == "AnimTicksPerSecond") {
                HeadOfObject();
                ReadInt();
                ClosingBrace();
            } else if (name == "AnimationSet") {
                AnimationSet();
            } else if (name == "Material") {
                scene_->global_materials.emplace_back();
                Material(&scene_->global_materials.back());
            } else if (name != "}") {
                UnknownObject();
            }
        }
    }

  private:
    // --- Budget ---

    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
    unsigned char At(const unsigned char *q) const { return q < end_ ? *q : 0; }

    // count elements of `ints` integers and `floats` floating-point numbers each must fit in
    // what is left: a number takes at least a digit and a separator in text, its full width
    // in binary.
    void Fits(std::uint64_t count, unsigned ints, unsigned floats) const {
        const std::uint64_t per = binary_ ? ints * 4ull + floats * std::uint64_t{float_size_}
                                          : (ints + floats) * 2ull;
        if (per != 0 && count > Left() / per) Beyond();
    }
    void Charge(std::uint64_t bytes) {
        bytes_ += bytes;
        if (bytes_ > budget_.max_bytes) OverBudget();
    }
    void ChargeVertices(std::uint64_t n) {
        vertices_ += n;
        if (vertices_ > budget_.max_vertices) OverBudget();
    }

    // --- Objects ---

    void Template() {
        HeadOfObject();
        NextToken();  // GUID
        for (;;) {
            const std::string t = NextToken();
            if (t == "}") return;
            if (t.empty()) Malformed();
        }
    }

    void Frame(Node *parent, int depth) {
        if (depth >= MaxFrameDepth) Malformed();
        std::string name;
        HeadOfObject(&name);
        auto owned = std::make_unique<Node>();
        Node *node = owned.get();
        node->name = name;
        if (parent) {
            parent->children.push_back(std::move(owned));
        } else if (!scene_->root) {
            scene_->root = std::move(owned);
        } else {
            // Several frames at the top: an unnamed root holds them.
            if (!dummy_root_) {
                auto root = std::make_unique<Node>();
                root->children.push_back(std::move(scene_->root));
                scene_->root = std::move(root);
                dummy_root_ = true;
            }
            scene_->root->children.push_back(std::move(owned));
        }
        for (;;) {
            const std::string t = NextToken();
            if (t.empty()) Malformed();
            if (t == "}") return;
            if (t == "Frame") {
                Frame(node, depth + 1);
            } else if (t == "FrameTransformMatrix") {
                HeadOfObject();
                float f[16];
                for (float &x : f) x = ReadFloat();
                // The file's row-vector matrix, transposed.
                for (int r = 0; r < 4; r++)
                    for (int c = 0; c < 4; c++) node->matrix.m[r * 4 + c] = f[c * 4 + r];
                Semicolon();
                ClosingBrace();
            } else if (t == "Mesh") {
                auto mesh = std::make_unique<SrcMesh>();
                Mesh(mesh.get());
                node->meshes.push_back(std::move(mesh));
            } else {
                UnknownObject();
            }
        }
    }

    void Mesh(SrcMesh *mesh) {
        HeadOfObject();
        const std::uint32_t nv = ReadInt();
        Fits(nv, 0, 3);
        if (nv > budget_.max_vertices) OverBudget();
        Charge(std::uint64_t{nv} * sizeof(V3));
        mesh->positions.resize(nv);
        for (V3 &v : mesh->positions) v = Vector3();
        const std::uint32_t nf = ReadInt();
        Fits(nf, 1, 0);
        Charge(std::uint64_t{nf} * sizeof(Face));
        mesh->faces.resize(nf);
        for (Face &face : mesh->faces) {
            const std::uint32_t ni = ReadInt();
            Fits(ni, 1, 0);
            face.first = static_cast<std::uint32_t>(mesh->indices.size());
            for (std::uint32_t k = 0; k < ni; k++) {
                const std::uint32_t idx = ReadInt();
                // An index beyond the vertices is left out of its face, as it always was; the
                // one just past them was read past the vertices' array and is refused.
                if (idx == nv) Malformed();
                if (idx > nv) continue;
                ChargeVertices(1);
                Charge(sizeof(std::uint32_t));
                mesh->indices.push_back(idx);
            }
            face.count = static_cast<std::uint32_t>(mesh->indices.size()) - face.first;
            TestForSeparator();
        }
        for (;;) {
            const std::string t = NextToken();
            if (t.empty()) Malformed();
            if (t == "}") break;
            if (t == "MeshNormals") {
                Normals(mesh);
            } else if (t == "MeshTextureCoords") {
                HeadOfObject();
                if (mesh->uv_sets + 1 > MaxSets) Malformed();
                std::vector<V2> &uv = mesh->uv[mesh->uv_sets++];
                const std::uint32_t n = ReadInt();
                if (n != mesh->positions.size()) Malformed();
                Fits(n, 0, 2);
                Charge(std::uint64_t{n} * sizeof(V2));
                uv.resize(n);
                for (V2 &c : uv) {
                    c.x = ReadFloat();
                    c.y = ReadFloat();
                    TestForSeparator();
                }
                ClosingBrace();
            } else if (t == "MeshVertexColors") {
                VertexColours(mesh);
            } else if (t == "MeshMaterialList") {
                MaterialList(mesh);
            } else if (t == "XSkinMeshHeader") {
                HeadOfObject();
                for (int k = 0; k < 3; k++) ReadInt();
                ClosingBrace();
            } else if (t == "SkinWeights") {
                SkinWeights(nv);
            } else {
                if (t == "DeclData" || t == "FVFData" || t == "VertexDuplicationIndices" ||
                    t == "MeshFaceWraps")
                    SkippedCounts(t);
                UnknownObject();
            }
        }
        // Face materials name faces and materials: more of them than faces, or some without
        // any material, point past an array.
        if (mesh->face_materials.size() > mesh->faces.size() ||
            (!mesh->face_materials.empty() && mesh->materials.empty()))
            Malformed();
    }

    void Normals(SrcMesh *mesh) {
        HeadOfObject();
        const std::uint32_t n = ReadInt();
        Fits(n, 0, 3);
        if (n > budget_.max_vertices) OverBudget();
        Charge(std::uint64_t{n} * sizeof(V3));
        mesh->normals.assign(n, V3{});
        for (V3 &v : mesh->normals) v = Vector3();
        const std::uint32_t nf = ReadInt();
        if (nf != mesh->faces.size()) Malformed();
        mesh->normal_faces.assign(nf, Face{});
        mesh->normal_indices.clear();
        for (Face &face : mesh->normal_faces) {
            const std::uint32_t ni = ReadInt();
            Fits(ni, 1, 0);
            Charge(std::uint64_t{ni} * sizeof(std::uint32_t));
            face.first = static_cast<std::uint32_t>(mesh->normal_indices.size());
            face.count = ni;
            for (std::uint32_t k = 0; k < ni; k++) {
                const std::uint32_t idx = ReadInt();
                if (idx >= n && n > 0) Malformed();
                mesh->normal_indices.push_back(idx);
            }
            TestForSeparator();
        }
        ClosingBrace();
    }

    void VertexColours(SrcMesh *mesh) {
        HeadOfObject();
        if (mesh->colour_sets + 1 > MaxSets) Malformed();
        std::vector<Colour> &colours = mesh->colours[mesh->colour_sets++];
        const std::uint32_t n = ReadInt();
        if (n != mesh->positions.size()) Malformed();
        Fits(n, 1, 4);
        Charge(std::uint64_t{n} * sizeof(Colour));
        colours.assign(n, Colour{0, 0, 0, 1});
        for (std::uint32_t k = 0; k < n; k++) {
            const std::uint32_t idx = ReadInt();
            if (idx >= n) Malformed();
            Colour &c = colours[idx];
            c.r = ReadFloat();
            c.g = ReadFloat();
            c.b = ReadFloat();
            c.a = ReadFloat();
            TestForSeparator();
            // Some exporters put one more separator after each colour.
            if (!binary_) {
                FindNextNoneWhiteSpace();
                if (At(p_) == ';' || At(p_) == ',') ++p_;
            }
        }
        ClosingBrace();
    }

    void MaterialList(SrcMesh *mesh) {
        HeadOfObject();
        // The material count goes unused (the materials follow as objects), but it cannot be
        // larger than the bytes left.
        if (ReadInt() > Left()) Beyond();
        const std::uint32_t n = ReadInt();
        if (n != mesh->faces.size() && n != 1) Malformed();
        Fits(n, 1, 0);
        Charge(std::uint64_t{n} * sizeof(std::uint32_t));
        for (std::uint32_t k = 0; k < n; k++) mesh->face_materials.push_back(ReadInt());
        if (!binary_ && p_ < end_ && *p_ == ';') ++p_;
        // A single entry stands for every face.
        if (!mesh->face_materials.empty() && mesh->face_materials.size() < mesh->faces.size()) {
            Charge((mesh->faces.size() - mesh->face_materials.size()) * sizeof(std::uint32_t));
            mesh->face_materials.resize(mesh->faces.size(), mesh->face_materials.front());
        }
        for (;;) {
            const std::string t = NextToken();
            if (t.empty()) Malformed();
            if (t == "}") return;
            if (t == "{") {
                SrcMaterial ref;
                ref.is_reference = true;
                ref.name = NextToken();
                ClosingBrace();
                mesh->materials.push_back(std::move(ref));
            } else if (t == "Material") {
                mesh->materials.emplace_back();
                Material(&mesh->materials.back());
            } else if (t != ";") {
                UnknownObject();
            }
        }
    }

    void Material(SrcMaterial *m) {
        std::string name;
        HeadOfObject(&name);
        if (name.empty()) name = "material" + std::to_string(line_);
        m->name = name;
        m->diffuse.r = ReadFloat();
        m->diffuse.g = ReadFloat();
        m->diffuse.b = ReadFloat();
        m->diffuse.a = ReadFloat();
        TestForSeparator();
        m->power = ReadFloat();
        for (float &c : m->specular) c = ReadFloat();
        TestForSeparator();
        for (float &c : m->emissive) c = ReadFloat();
        TestForSeparator();
        for (;;) {
            const std::string t = NextToken();
            if (t.empty()) Malformed();
            if (t == "}") return;
            const bool texture = t == "TextureFilename" || t == "TextureFileName";
            const bool normal = t == "NormalmapFilename" || t == "NormalmapFileName";
            if (texture || normal) {
                HeadOfObject();
                std::string file = QuotedString();
                ClosingBrace();
                // Some exporters double every backslash.
                for (std::size_t at; (at = file.find("\\\\")) != std::string::npos;) file.replace(at, 2, "\\");
                Charge(file.size());
                m->textures.push_back({std::move(file), normal});
            } else {
                UnknownObject();
            }
        }
    }

    void SkinWeights(std::uint32_t vertices) {
        HeadOfObject();
        QuotedString();
        const std::uint32_t n = ReadInt();
        Fits(n, 1, 1);
        for (std::uint32_t k = 0; k < n; k++)
            if (ReadInt() >= vertices) Malformed();
        for (std::uint32_t k = 0; k < n; k++) ReadFloat();
        for (int k = 0; k < 16; k++) ReadFloat();
        Semicolon();
        ClosingBrace();
    }

    void AnimationSet() {
        HeadOfObject();
        for (;;) {
            const std::string t = NextToken();
            if (t.empty()) Malformed();
            if (t == "}") return;
            if (t == "Animation") Animation();
            else UnknownObject();
        }
    }

    void Animation() {
        HeadOfObject();
        for (;;) {
            const std::string t = NextToken();
            if (t.empty()) Malformed();
            if (t == "}") return;
            if (t == "AnimationKey") {
                AnimationKey();
            } else if (t == "{") {
                NextToken();
                ClosingBrace();
            } else {
                UnknownObject();
            }
        }
    }

    void AnimationKey() {
        HeadOfObject();
        const std::uint32_t type = ReadInt();
        const std::uint32_t keys = ReadInt();
        const unsigned values = type == 0 ? 4 : type <= 2 ? 3 : type <= 4 ? 16 : 0;
        Fits(keys, 2, values);
        for (std::uint32_t k = 0; k < keys; k++) {
            ReadInt();
            if (values == 0 || ReadInt() != values) Malformed();
            if (type == 1 || type == 2) {
                Vector3();
            } else {
                for (unsigned v = 0; v < values; v++) ReadFloat();
                Semicolon();
            }
            Separator();
        }
        ClosingBrace();
    }

    // The counts of an object that is skipped, read on a copy of the parser: nothing of it
    // is kept, so a layout that does not fit the template is no reason to refuse.
    void SkippedCounts(const std::string &name) const {
        Parser w = *this;
        try {
            w.HeadOfObject();
            if (name == "DeclData") {
                const std::uint32_t elements = w.ReadInt();  // Type, Method, Usage, UsageIndex
                w.Fits(elements, 4, 0);
                for (std::uint64_t k = 0; k < 4ull * elements; k++) w.ReadInt();
                w.Fits(w.ReadInt(), 1, 0);
            } else if (name == "FVFData") {
                w.ReadInt();
                w.Fits(w.ReadInt(), 1, 0);
            } else if (name == "VertexDuplicationIndices") {
                const std::uint32_t indices = w.ReadInt();
                w.ReadInt();
                w.Fits(indices, 1, 0);
            } else {
                w.Fits(w.ReadInt(), 2, 0);
            }
        } catch (const Refused &) {
            // Only a count beyond the file refuses it (BeyondTheFile goes on up); a layout
            // of its own does not.
        }
    }

    void UnknownObject() {
        for (;;) {
            const std::string t = NextToken();
            if (t.empty()) Malformed();
            if (t == "{") break;
        }
        for (std::uint64_t depth = 1; depth > 0;) {
            const std::string t = NextToken();
            if (t.empty()) Malformed();
            if (t == "{") depth++;
            if (t == "}") depth--;
        }
    }

    // --- Tokens ---

    void HeadOfObject(std::string *name = nullptr) {
        const std::string t = NextToken();
        if (t != "{") {
            if (name) *name = t;
            if (NextToken() != "{") Malformed();
        }
    }
    void ClosingBrace() {
        if (NextToken() != "}") Malformed();
    }
    void Semicolon() {
        if (!binary_ && NextToken() != ";") Malformed();
    }
    void Separator() {
        if (binary_) return;
        const std::string t = NextToken();
        if (t != "," && t != ";") Malformed();
    }
    void TestForSeparator() {
        if (binary_) return;
        FindNextNoneWhiteSpace();
        if (p_ < end_ && (*p_ == ';' || *p_ == ',')) ++p_;
    }
    V3 Vector3() {
        V3 v;
        v.x = ReadFloat();
        v.y = ReadFloat();
        v.z = ReadFloat();
        TestForSeparator();
        return v;
    }

    void ReadUntilEndOfLine() {
        while (p_ < end_) {
            const unsigned char c = *p_++;
            if (c == '\n' || c == '\r') {
                line_++;
                return;
            }
        }
    }
    void FindNextNoneWhiteSpace() {
        for (;;) {
            while (p_ < end_ && IsSpace(*p_)) {
                if (*p_ == '\n') line_++;
                ++p_;
            }
            if (p_ >= end_) return;
            if ((p_[0] == '/' && At(p_ + 1) == '/') || p_[0] == '#')
                ReadUntilEndOfLine();
            else
                return;
        }
    }

    std::string NextToken() { return binary_ ? NextBinaryToken() : NextTextToken(); }

    std::string NextTextToken() {
        FindNextNoneWhiteSpace();
        const unsigned char *start = p_;
        while (p_ < end_ && !IsSpace(*p_)) {
            const unsigned char c = *p_;
            if (c == ';' || c == '}' || c == '{' || c == ',') {
                if (p_ == start) ++p_;
                break;
            }
            ++p_;
        }
        return std::string(reinterpret_cast<const char *>(start), static_cast<std::size_t>(p_ - start));
    }

    std::string QuotedString() {
        if (binary_) return NextToken();
        FindNextNoneWhiteSpace();
        if (p_ >= end_ || *p_ != '"') Malformed();
        const unsigned char *start = ++p_;
        while (p_ < end_ && *p_ != '"') ++p_;
        if (p_ + 1 >= end_ || p_[1] != ';') Malformed();
        std::string s(reinterpret_cast<const char *>(start), static_cast<std::size_t>(p_ - start));
        p_ += 2;
        return s;
    }

    std::uint32_t Word() {
        const std::uint32_t v = static_cast<std::uint32_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    std::uint32_t Dword() {
        const std::uint32_t v = static_cast<std::uint32_t>(p_[0]) | (static_cast<std::uint32_t>(p_[1]) << 8) |
                                (static_cast<std::uint32_t>(p_[2]) << 16) |
                                (static_cast<std::uint32_t>(p_[3]) << 24);
        p_ += 4;
        return v;
    }
    // Skips a token's data; data that runs past the end refuses the file.
    void Skip(std::uint64_t n) {
        if (n > Left()) Beyond();
        p_ += n;
    }

    std::string NextBinaryToken() {
        static constexpr const char *Punctuation[] = {"{", "}", "(", ")", "[", "]", "<", ">", ".", ",", ";"};
        static constexpr const char *Keywords[] = {"WORD", "DWORD", "FLOAT", "DOUBLE", "CHAR", "UCHAR", "SWORD",
                                                   "SDWORD", "void", "string", "unicode", "cstring", "array"};
        if (Left() < 2) return {};
        const std::uint32_t token = Word();
        switch (token) {
        case 1: {  // name
            if (Left() < 4) return {};
            const std::uint32_t len = Dword();
            if (len > Left()) return {};
            std::string name(reinterpret_cast<const char *>(p_), len);
            p_ += len;
            return name;
        }
        case 2: {  // string, then its terminating separator token
            if (Left() < 4) return {};
            const std::uint32_t len = Dword();
            if (std::uint64_t{len} + 2 > Left()) Beyond();
            std::string text(reinterpret_cast<const char *>(p_), len);
            p_ += std::uint64_t{len} + 2;
            return text;
        }
        case 3:
            Skip(4);
            return "<integer>";
        case 5:
            Skip(16);
            return "<guid>";
        case 6:
        case 7: {
            if (Left() < 4) return {};
            const std::uint64_t count = Dword();
            Skip(count * (token == 6 ? 4 : float_size_));
            return token == 6 ? "<int_list>" : "<flt_list>";
        }
        case 0x1f:
            return "template";
        default:
            if (token >= 0x0a && token <= 0x14) return Punctuation[token - 0x0a];
            if (token >= 0x28 && token <= 0x34) return Keywords[token - 0x28];
            return {};
        }
    }

    // A binary number comes from a list or stands alone; a list runs on across calls. The
    // bytes a list declares must be in the file.
    bool BinaryNumber(std::uint32_t list_token, unsigned width) {
        if (numbers_left_ == 0 && Left() >= 2) {
            const std::uint32_t token = Word();
            if (token == list_token && Left() >= 4) {
                numbers_left_ = Dword();
                if (numbers_left_ > Left() / width) Beyond();
            } else {
                numbers_left_ = 1;
            }
        }
        --numbers_left_;
        if (Left() >= width) return true;
        p_ = end_;
        return false;
    }

    std::uint32_t ReadInt() {
        if (binary_) {
            if (!BinaryNumber(6, 4)) return 0;
            return Dword();
        }
        FindNextNoneWhiteSpace();
        const bool negative = At(p_) == '-';
        if (negative) ++p_;
        if (!IsDigit(At(p_))) Malformed();
        std::uint32_t v = 0;
        while (p_ < end_ && IsDigit(*p_)) v = v * 10 + static_cast<std::uint32_t>(*p_++ - '0');
        Separator();
        return negative ? 0u - v : v;
    }

    float ReadFloat() {
        if (binary_) {
            if (!BinaryNumber(7, float_size_)) return 0;
            if (float_size_ == 8) {
                double d;
                std::memcpy(&d, p_, 8);
                p_ += 8;
                return static_cast<float>(d);
            }
            float f;
            std::memcpy(&f, p_, 4);
            p_ += 4;
            return f;
        }
        FindNextNoneWhiteSpace();
        float result = 0;
        if (Starts("-1.#IND00") || Starts("1.#IND00")) {
            Advance(9);
        } else if (Starts("1.#QNAN0")) {
            Advance(8);
        } else {
            result = Real();
        }
        Separator();
        return result;
    }

    bool Starts(const char *word) const {
        for (std::size_t k = 0; word[k]; k++)
            if (At(p_ + k) != static_cast<unsigned char>(word[k])) return false;
        return true;
    }
    bool StartsNoCase(const unsigned char *q, const char *word) const {
        for (std::size_t k = 0; word[k]; k++) {
            unsigned char c = At(q + k);
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
            if (c != static_cast<unsigned char>(word[k])) return false;
        }
        return true;
    }
    void Advance(std::size_t n) { p_ += n < Left() ? n : Left(); }

    // Decimal digits at q, at most max of them counted (the rest skipped); false when they
    // overflow 64 bits.
    bool Digits(const unsigned char *&q, std::uint64_t *value, unsigned *count, unsigned max) const {
        std::uint64_t v = 0;
        unsigned n = 0;
        while (IsDigit(At(q))) {
            const std::uint64_t next = v * 10 + (At(q) - '0');
            if (next < v) return false;
            v = next;
            ++q;
            if (++n == max) {
                while (IsDigit(At(q))) ++q;
                break;
            }
        }
        *value = v;
        if (count) *count = n;
        return true;
    }

    // A floating-point number; a comma between digits counts as a decimal point, as it did.
    float Real() {
        const unsigned char *q = p_;
        const bool negative = At(q) == '-';
        if (negative || At(q) == '+') ++q;
        if (StartsNoCase(q, "nan")) {
            p_ = q + 3;
            return std::numeric_limits<float>::quiet_NaN();
        }
        if (StartsNoCase(q, "inf")) {
            q += 3;
            if (StartsNoCase(q, "inity")) q += 5;
            p_ = q;
            return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        }
        const auto point = [&](const unsigned char *r) {
            return (At(r) == '.' || At(r) == ',') && IsDigit(At(r + 1));
        };
        if (!IsDigit(At(q)) && !point(q)) Malformed();
        float f = 0;
        if (At(q) != '.' && At(q) != ',') {
            std::uint64_t v;
            if (!Digits(q, &v, nullptr, 0)) Malformed();
            f = static_cast<float>(v);
        }
        if (point(q)) {
            ++q;
            std::uint64_t v = 0;
            unsigned n = 0;
            Digits(q, &v, &n, 15);
            f += static_cast<float>(static_cast<double>(v) * FractionScale[n]);
        } else if (At(q) == '.') {
            ++q;
        }
        if (At(q) == 'e' || At(q) == 'E') {
            ++q;
            const bool eneg = At(q) == '-';
            if (eneg || At(q) == '+') ++q;
            std::uint64_t v;
            if (!IsDigit(At(q)) || !Digits(q, &v, nullptr, 0)) Malformed();
            float e = static_cast<float>(v);
            if (eneg) e = -e;
            f *= std::pow(10.0f, e);
        }
        if (negative) f = -f;
        p_ = q < end_ ? q : end_;
        return f;
    }

    const unsigned char *p_;
    const unsigned char *end_;
    const Budget &budget_;
    Scene *scene_;
    bool binary_ = false;
    unsigned float_size_ = 4;
    std::uint32_t numbers_left_ = 0;  // of the binary list being read
    unsigned line_ = 0;               // names unnamed materials, as it always did
    bool dummy_root_ = false;
    std::uint64_t bytes_ = 0;
    std::uint64_t vertices_ = 0;
};

void Filter(Node *node) {
    if (node->children.size() == 1 && node->meshes.empty()) {
        Node *child = node->children.front().get();
        if (child->name.empty() && !child->meshes.empty()) {
            for (auto &m : child->meshes) node->meshes.push_back(std::move(m));
            node->matrix = node->matrix * child->matrix;
            node->children.clear();
        }
    }
    for (auto &c : node->children) Filter(c.get());
}

} // namespace

Result Parse(const unsigned char *data, std::size_t size, const Budget &budget, Scene *scene) {
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) return Result::NotAnXFile;
    const bool text = std::memcmp(data + 8, "txt ", 4) == 0;
    if (!text && std::memcmp(data + 8, "bin ", 4) != 0) return Result::NotAnXFile;
    if (std::memcmp(data + 12, "0032", 4) != 0 && std::memcmp(data + 12, "0064", 4) != 0)
        return Result::NotAnXFile;
    try {
        Parser(data, size, budget, scene).File();
    } catch (const Refused &r) {
        *scene = Scene{};
        return r.why;
    } catch (const BeyondTheFile &) {
        *scene = Scene{};
        return Result::Malformed;
    } catch (const std::bad_alloc &) {
        *scene = Scene{};
        return Result::OverBudget;
    }
    // The former importer kept an unnamed frame's meshes on its parent when it was the only
    // child of a frame without meshes, with the two transforms combined, and left the
    // unnamed frame's own children out.
    if (scene->root) Filter(scene->root.get());
    return Result::Ok;
}

} // namespace xfile
