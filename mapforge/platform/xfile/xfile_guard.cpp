#include "platform/xfile/xfile_guard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/xfile/xfile_mszip.h"

namespace {

constexpr std::size_t HeaderSize = 16; // "xof 0302txt 0064"

// Frames nest by recursion in the importer and in every step after it: some 30,000 levels
// exhaust an 8 MB stack. No modelling tool nests anywhere near a thousand.
constexpr int MaxFrameDepth = 1024;

// Thrown where the importer itself gives up on the file: nothing after that point is read.
struct ImporterStops {};
// Thrown where the file declares what it cannot hold.
struct Impossible {};

using Token = std::string_view;

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
unsigned char Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// The importer's reading of a file, step for step, without keeping anything: where it reads
// a count, the count is held against the bytes left.
class Walk {
  public:
    Walk(const unsigned char *data, std::size_t size, bool binary, unsigned float_size)
        : p_(data + HeaderSize), end_(data + size), binary_(binary), float_size_(float_size) {
        if (!binary_) ReadUntilEndOfLine();
    }

    void File() {
        for (;;) {
            const Token name = NextToken();
            if (name.empty()) return;
            if (name == "template") {
                Template();
            } else if (name == "Frame") {
                Frame(0);
            } else if (name == "Mesh") {
                Mesh();
            } else if (name == "AnimTicksPerSecond") {
                HeadOfObject();
                ReadInt();
                ClosingBrace();
            } else if (name == "AnimationSet") {
                AnimationSet();
            } else if (name == "Material") {
                Material();
            } else if (name != "}") {
                UnknownObject();
            }
        }
    }

  private:
    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
    // The byte at q, or the NUL the importer finds after the file's last byte.
    unsigned char At(const unsigned char *q) const { return q < end_ ? *q : 0; }

    // `count` elements of `ints` integers and `floats` floating-point numbers each must fit in
    // what is left: a number takes at least a digit and a separator in text, its full width
    // in binary.
    void Fits(std::uint64_t count, unsigned ints, unsigned floats) const {
        const std::uint64_t per = binary_ ? ints * 4ull + floats * std::uint64_t{float_size_}
                                          : (ints + floats) * 2ull;
        FitsBytes(count, per);
    }
    void FitsBytes(std::uint64_t count, std::uint64_t per) const {
        if (per != 0 && count > Left() / per) throw Impossible{};
    }

    // --- Objects, as the importer parses them ---

    void Template() {
        HeadOfObject();
        NextToken(); // GUID
        for (;;) {
            const Token t = NextToken();
            if (t == "}") return;
            if (t.empty()) throw ImporterStops{};
        }
    }

    void Frame(int depth) {
        if (depth >= MaxFrameDepth) throw Impossible{};
        HeadOfObject();
        for (;;) {
            const Token name = NextToken();
            if (name.empty()) throw ImporterStops{};
            if (name == "}") return;
            if (name == "Frame") {
                Frame(depth + 1);
            } else if (name == "FrameTransformMatrix") {
                HeadOfObject();
                for (int k = 0; k < 16; k++) ReadFloat();
                Semicolon();
                ClosingBrace();
            } else if (name == "Mesh") {
                Mesh();
            } else {
                UnknownObject();
            }
        }
    }

    void Mesh() {
        HeadOfObject();
        const std::uint32_t vertices = ReadInt();
        Fits(vertices, 0, 3);
        for (std::uint32_t v = 0; v < vertices; v++) Vector(3);
        const std::uint32_t faces = ReadInt();
        Fits(faces, 1, 0);
        for (std::uint32_t f = 0; f < faces; f++) {
            const std::uint32_t indices = ReadInt();
            Fits(indices, 1, 0);
            // The importer drops indices beyond the vertices but keeps one equal to their
            // count, and reads one vertex past its array for it.
            for (std::uint32_t k = 0; k < indices; k++)
                if (ReadInt() == vertices) throw Impossible{};
            TestForSeparator();
        }
        unsigned texture_sets = 0, colour_sets = 0;
        std::uint64_t face_materials = 0, materials = 0;
        for (;;) {
            const Token name = NextToken();
            if (name.empty()) throw ImporterStops{};
            if (name == "}") break;
            if (name == "MeshNormals") {
                Normals(faces);
            } else if (name == "MeshTextureCoords") {
                if (++texture_sets > 8) throw ImporterStops{};
                HeadOfObject();
                const std::uint32_t coords = ReadInt();
                if (coords != vertices) throw ImporterStops{};
                for (std::uint32_t k = 0; k < coords; k++) Vector(2);
                ClosingBrace();
            } else if (name == "MeshVertexColors") {
                if (++colour_sets > 8) throw ImporterStops{};
                VertexColours(vertices);
            } else if (name == "MeshMaterialList") {
                MaterialList(faces, &face_materials, &materials);
            } else if (name == "XSkinMeshHeader") {
                HeadOfObject();
                for (int k = 0; k < 3; k++) ReadInt();
                ClosingBrace();
            } else if (name == "SkinWeights") {
                SkinWeights(vertices);
            } else {
                // Objects the importer skips by their braces; their element counts are
                // still held against the file.
                if (name == "DeclData" || name == "FVFData" ||
                    name == "VertexDuplicationIndices" || name == "MeshFaceWraps")
                    SkippedCounts(name);
                UnknownObject();
            }
        }
        // The importer gives every face one material entry and looks each up among the
        // mesh's materials and its faces without checking either: more entries than faces, or
        // entries without a material, make it read past its arrays.
        if (face_materials > faces || (face_materials > 0 && materials == 0)) throw Impossible{};
    }

    void Normals(std::uint32_t mesh_faces) {
        HeadOfObject();
        const std::uint32_t normals = ReadInt();
        Fits(normals, 0, 3);
        for (std::uint32_t n = 0; n < normals; n++) Vector(3);
        const std::uint32_t faces = ReadInt();
        if (faces != mesh_faces) throw ImporterStops{};
        for (std::uint32_t f = 0; f < faces; f++) {
            const std::uint32_t indices = ReadInt();
            Fits(indices, 1, 0);
            // The importer takes normal indices as they are: one beyond the normals would
            // read past them.
            for (std::uint32_t k = 0; k < indices; k++)
                if (ReadInt() >= normals && normals > 0) throw Impossible{};
            TestForSeparator();
        }
        ClosingBrace();
    }

    void VertexColours(std::uint32_t vertices) {
        HeadOfObject();
        const std::uint32_t colours = ReadInt();
        if (colours != vertices) throw ImporterStops{};
        for (std::uint32_t k = 0; k < colours; k++) {
            if (ReadInt() >= vertices) throw ImporterStops{};
            Vector(4);
            if (!binary_) {
                FindNextNoneWhiteSpace();
                if (At(p_) == ';' || At(p_) == ',') ++p_;
            }
        }
        ClosingBrace();
    }

    void MaterialList(std::uint32_t faces, std::uint64_t *face_materials,
                      std::uint64_t *materials) {
        HeadOfObject();
        // The importer reads the material count without using it; materials follow as
        // objects, so the count can at most be as large as the bytes left.
        FitsBytes(ReadInt(), 1);
        const std::uint32_t indices = ReadInt();
        if (indices != faces && indices != 1) throw ImporterStops{};
        for (std::uint32_t k = 0; k < indices; k++) ReadInt();
        // A single entry is repeated for every face.
        *face_materials = std::max<std::uint64_t>(*face_materials + indices, faces);
        if (!binary_ && p_ < end_ && *p_ == ';') ++p_;
        for (;;) {
            const Token name = NextToken();
            if (name.empty()) throw ImporterStops{};
            if (name == "}") return;
            if (name == "{") {
                NextToken();
                ClosingBrace();
                ++*materials;
            } else if (name == "Material") {
                Material();
                ++*materials;
            } else if (name != ";") {
                UnknownObject();
            }
        }
    }

    void Material() {
        HeadOfObject();
        Vector(4);
        ReadFloat();
        Vector(3);
        Vector(3);
        for (;;) {
            const Token name = NextToken();
            if (name.empty()) throw ImporterStops{};
            if (name == "}") return;
            if (name == "TextureFilename" || name == "TextureFileName" ||
                name == "NormalmapFilename" || name == "NormalmapFileName") {
                HeadOfObject();
                QuotedString();
                ClosingBrace();
            } else {
                UnknownObject();
            }
        }
    }

    void SkinWeights(std::uint32_t vertices) {
        HeadOfObject();
        QuotedString();
        const std::uint32_t weights = ReadInt();
        Fits(weights, 1, 1);
        // The importer writes each weight at its vertex index without checking it.
        for (std::uint32_t k = 0; k < weights; k++)
            if (ReadInt() >= vertices) throw Impossible{};
        for (std::uint32_t k = 0; k < weights; k++) ReadFloat();
        for (int k = 0; k < 16; k++) ReadFloat();
        Semicolon();
        ClosingBrace();
    }

    void AnimationSet() {
        HeadOfObject();
        for (;;) {
            const Token name = NextToken();
            if (name.empty()) throw ImporterStops{};
            if (name == "}") return;
            if (name == "Animation")
                Animation();
            else
                UnknownObject();
        }
    }

    void Animation() {
        HeadOfObject();
        for (;;) {
            const Token name = NextToken();
            if (name.empty()) throw ImporterStops{};
            if (name == "}") return;
            if (name == "AnimationKey") {
                AnimationKey();
            } else if (name == "{") {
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
        // Each key is its time, its value count and the values.
        const unsigned values = type == 0 ? 4 : type <= 2 ? 3 : type <= 4 ? 16 : 0;
        Fits(keys, 2, values);
        for (std::uint32_t k = 0; k < keys; k++) {
            ReadInt();
            if (values == 0 || ReadInt() != values) throw ImporterStops{};
            if (type == 1 || type == 2) {
                Vector(3);
            } else {
                for (unsigned v = 0; v < values; v++) ReadFloat();
                Semicolon();
            }
            Separator();
        }
        ClosingBrace();
    }

    // The counts of an object the importer skips, read on a copy of the walk: the importer
    // reads none of it, so a layout that does not fit the template is no reason to refuse.
    void SkippedCounts(Token name) const {
        Walk w = *this;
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
        } catch (const ImporterStops &) {
        }
    }

    void UnknownObject() {
        for (;;) {
            const Token t = NextToken();
            if (t.empty()) throw ImporterStops{};
            if (t == "{") break;
        }
        for (std::uint64_t depth = 1; depth > 0;) {
            const Token t = NextToken();
            if (t.empty()) throw ImporterStops{};
            if (t == "{") depth++;
            if (t == "}") depth--;
        }
    }

    // --- Tokens and numbers ---

    void HeadOfObject() {
        const Token t = NextToken();
        if (t != "{" && NextToken() != "{") throw ImporterStops{};
    }
    void ClosingBrace() {
        if (NextToken() != "}") throw ImporterStops{};
    }
    void Semicolon() {
        if (!binary_ && NextToken() != ";") throw ImporterStops{};
    }
    void Separator() {
        if (binary_) return;
        const Token t = NextToken();
        if (t != "," && t != ";") throw ImporterStops{};
    }
    void TestForSeparator() {
        if (binary_) return;
        FindNextNoneWhiteSpace();
        if (p_ < end_ && (*p_ == ';' || *p_ == ',')) ++p_;
    }
    void Vector(int n) {
        for (int k = 0; k < n; k++) ReadFloat();
        TestForSeparator();
    }

    void ReadUntilEndOfLine() {
        while (p_ < end_) {
            const unsigned char c = *p_++;
            if (c == '\n' || c == '\r') return;
        }
    }
    void FindNextNoneWhiteSpace() {
        for (;;) {
            while (p_ < end_ && IsSpace(*p_)) ++p_;
            if (p_ >= end_) return;
            if ((p_[0] == '/' && At(p_ + 1) == '/') || p_[0] == '#')
                ReadUntilEndOfLine();
            else
                return;
        }
    }

    Token NextToken() { return binary_ ? NextBinaryToken() : NextTextToken(); }

    Token NextTextToken() {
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
        return Token(reinterpret_cast<const char *>(start), static_cast<std::size_t>(p_ - start));
    }

    void QuotedString() {
        if (binary_) {
            NextToken();
            return;
        }
        FindNextNoneWhiteSpace();
        if (p_ >= end_ || *p_ != '"') throw ImporterStops{};
        ++p_;
        while (p_ < end_ && *p_ != '"') ++p_;
        if (p_ + 1 >= end_ || p_[1] != ';') throw ImporterStops{};
        p_ += 2;
    }

    std::uint32_t Word() {
        const std::uint32_t v = static_cast<std::uint32_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    std::uint32_t Dword() {
        std::uint32_t v;
        std::memcpy(&v, p_, 4); // the format is little-endian, as is every machine this runs on
        p_ += 4;
        return v;
    }
    // Skips n bytes of a token's data; data that would run past the end is impossible, and
    // the importer would read beyond its buffer after it.
    void Skip(std::uint64_t n) {
        if (n > Left()) throw Impossible{};
        p_ += n;
    }

    Token NextBinaryToken() {
        static constexpr const char *Punctuation[] = {"{", "}", "(", ")", "[", "]", "<", ">",
                                                      ".", ",", ";"};
        static constexpr const char *Keywords[] = {"WORD",   "DWORD",  "FLOAT", "DOUBLE",
                                                   "CHAR",   "UCHAR",  "SWORD", "SDWORD",
                                                   "void",   "string", "unicode", "cstring",
                                                   "array"};
        if (Left() < 2) return {};
        const std::uint32_t token = Word();
        switch (token) {
        case 1: { // name
            if (Left() < 4) return {};
            const std::uint32_t len = Dword();
            if (len > Left()) return {}; // the importer ends the file here
            const Token name(reinterpret_cast<const char *>(p_), len);
            p_ += len;
            return name;
        }
        case 2: { // string, then its terminating separator token
            if (Left() < 4) return {};
            const std::uint32_t len = Dword();
            const Token text(reinterpret_cast<const char *>(p_), len > Left() ? 0 : len);
            Skip(std::uint64_t{len} + 2);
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

    // A binary number comes from a list (or stands alone); the importer reads lists element
    // by element across calls.
    void BinaryNumber(std::uint32_t list_token, unsigned width) {
        if (numbers_left_ == 0 && Left() >= 2) {
            const std::uint32_t token = Word();
            if (token == list_token && Left() >= 4) {
                numbers_left_ = Dword();
                FitsBytes(numbers_left_, width);
            } else {
                numbers_left_ = 1;
            }
        }
        --numbers_left_;
        if (Left() >= width)
            p_ += width;
        else
            p_ = end_;
    }

    std::uint32_t ReadInt() {
        if (binary_) {
            const unsigned char *at = p_;
            BinaryNumber(6, 4);
            if (p_ - at < 4) return 0;
            std::uint32_t v;
            std::memcpy(&v, p_ - 4, 4);
            return v;
        }
        FindNextNoneWhiteSpace();
        const bool negative = At(p_) == '-';
        if (negative) ++p_;
        if (!IsDigit(At(p_))) throw ImporterStops{};
        std::uint32_t v = 0;
        while (p_ < end_ && IsDigit(*p_)) v = v * 10 + (*p_++ - '0');
        Separator();
        return negative ? 0u - v : v;
    }

    void ReadFloat() {
        if (binary_) {
            BinaryNumber(7, float_size_);
            return;
        }
        FindNextNoneWhiteSpace();
        if (Starts("-1.#IND00") || Starts("1.#IND00")) {
            Advance(9);
        } else if (Starts("1.#QNAN0")) {
            Advance(8);
        } else {
            SkipReal();
        }
        Separator();
    }

    bool Starts(const char *word) const {
        for (std::size_t k = 0; word[k]; k++)
            if (At(p_ + k) != static_cast<unsigned char>(word[k])) return false;
        return true;
    }
    bool StartsNoCase(const unsigned char *q, const char *word) const {
        for (std::size_t k = 0; word[k]; k++)
            if (Lower(At(q + k)) != static_cast<unsigned char>(word[k])) return false;
        return true;
    }
    void Advance(std::size_t n) { p_ += n < Left() ? n : Left(); }

    // The importer's decimal digit run: false (the importer stops) when it overflows 64 bits.
    bool Digits(const unsigned char *&q) const {
        std::uint64_t v = 0;
        const unsigned char *r = q;
        while (IsDigit(At(r))) {
            const std::uint64_t next = v * 10 + (At(r) - '0');
            if (next < v) return false;
            v = next;
            ++r;
        }
        q = r;
        return true;
    }

    // The extent of a floating-point number as the importer's fast reader takes it: a comma
    // between digits counts as a decimal point there.
    void SkipReal() {
        const unsigned char *q = p_;
        if (At(q) == '-' || At(q) == '+') ++q;
        if (StartsNoCase(q, "nan")) {
            p_ = q + 3;
            return;
        }
        if (StartsNoCase(q, "inf")) {
            q += 3;
            if (StartsNoCase(q, "inity")) q += 5;
            p_ = q;
            return;
        }
        const auto point = [&](const unsigned char *r) {
            return (At(r) == '.' || At(r) == ',') && IsDigit(At(r + 1));
        };
        if (!IsDigit(At(q)) && !point(q)) throw ImporterStops{};
        if (At(q) != '.' && At(q) != ',' && !Digits(q)) throw ImporterStops{};
        if (point(q)) {
            ++q;
            while (IsDigit(At(q))) ++q;
        } else if (At(q) == '.') {
            ++q;
        }
        if (At(q) == 'e' || At(q) == 'E') {
            ++q;
            if (At(q) == '-' || At(q) == '+') ++q;
            if (!IsDigit(At(q)) || !Digits(q)) throw ImporterStops{};
        }
        p_ = q < end_ ? q : end_;
    }

    const unsigned char *p_;
    const unsigned char *end_;
    bool binary_;
    unsigned float_size_;
    std::uint32_t numbers_left_ = 0; // of the binary list being read
};

} // namespace

bool XFileCountsFit(const unsigned char *data, std::size_t size) {
    if (size < HeaderSize || std::memcmp(data, "xof ", 4) != 0) return true;
    if (std::memcmp(data + 8, "tzip", 4) == 0 || std::memcmp(data + 8, "bzip", 4) == 0) {
        std::vector<unsigned char> plain(data, data + size);
        return XFileUnpack(&plain) && XFileCountsFit(plain.data(), plain.size());
    }
    const bool text = std::memcmp(data + 8, "txt ", 4) == 0;
    if (!text && std::memcmp(data + 8, "bin ", 4) != 0) return true;
    // The float size in bits, computed as the importer does (from signed chars), so that
    // the walk goes on exactly where the importer goes on.
    unsigned bits = 0;
    for (int k = 12; k < 16; k++)
        bits = bits * 10 + static_cast<unsigned>(static_cast<signed char>(data[k]) - 48);
    if (bits != 32 && bits != 64) return true;
    try {
        Walk(data, size, !text, bits / 8).File();
    } catch (const ImporterStops &) {
    } catch (const Impossible &) {
        return false;
    }
    return true;
}
