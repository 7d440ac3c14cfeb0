#include "platform/xfile_guard.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t HeaderSize = 16; // "xof 0302txt 0064"

bool IsWordChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '_' || c == '.';
}

// Integer tokens of the text form: digit runs that are not part of a name, a GUID, a
// comment or a float ("1.5", "1e9").
bool TextCountsFit(const unsigned char *p, std::size_t n) {
    for (std::size_t i = HeaderSize; i < n;) {
        unsigned char c = p[i];
        if (c == '<') { // template GUID
            while (i < n && p[i] != '>') ++i;
            continue;
        }
        if (c == '#' || (c == '/' && i + 1 < n && p[i + 1] == '/')) { // comment
            while (i < n && p[i] != '\n') ++i;
            continue;
        }
        if (c == '"') { // string
            for (++i; i < n && p[i] != '"'; ++i) {}
            ++i;
            continue;
        }
        if (c < '0' || c > '9') {
            ++i;
            continue;
        }
        const bool part_of_word = i > 0 && IsWordChar(p[i - 1]);
        std::size_t j = i;
        std::uint64_t value = 0;
        while (j < n && p[j] >= '0' && p[j] <= '9') {
            if (value <= n) value = value * 10 + (p[j] - '0');
            ++j;
        }
        const bool followed_by_word = j < n && (IsWordChar(p[j]));
        if (!part_of_word && !followed_by_word && value > n) return false;
        // Skip the rest of a word or float so its digits are not read as an integer.
        while (j < n && IsWordChar(p[j])) ++j;
        i = j;
    }
    return true;
}

std::uint32_t Dword(const unsigned char *p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // the format is little-endian, as is every machine this runs on
}

// The binary form is a stream of 16-bit tokens, some followed by data.
bool BinaryCountsFit(const unsigned char *p, std::size_t n, std::size_t float_size) {
    enum : std::uint16_t { Name = 1, String = 2, Integer = 3, Guid = 5, IntList = 6, FloatList = 7 };
    std::size_t i = HeaderSize;
    auto left = [&] { return n - i; };
    while (left() >= 2) {
        std::uint16_t token = static_cast<std::uint16_t>(p[i] | (p[i + 1] << 8));
        i += 2;
        switch (token) {
        case Name:
        case String: {
            if (left() < 4) return false;
            std::uint64_t len = Dword(p + i);
            i += 4;
            if (len > left()) return false;
            i += static_cast<std::size_t>(len);
            if (token == String) {
                if (left() < 4) return false;
                i += 4; // the terminating token
            }
            break;
        }
        case Integer:
            if (left() < 4) return false;
            if (Dword(p + i) > n) return false;
            i += 4;
            break;
        case Guid:
            if (left() < 16) return false;
            i += 16;
            break;
        case IntList:
        case FloatList: {
            if (left() < 4) return false;
            std::uint64_t count = Dword(p + i);
            i += 4;
            std::uint64_t elem = token == IntList ? 4 : float_size;
            if (count * elem > left()) return false;
            if (token == IntList)
                for (std::uint64_t k = 0; k < count; ++k)
                    if (Dword(p + i + 4 * k) > n) return false;
            i += static_cast<std::size_t>(count * elem);
            break;
        }
        default:
            break; // punctuation and keywords carry no data
        }
    }
    return true;
}

} // namespace

bool XFileCountsFit(const unsigned char *data, std::size_t size) {
    if (size < HeaderSize || std::memcmp(data, "xof ", 4) != 0) return true;
    const unsigned char *format = data + 8;
    if (std::memcmp(format, "txt ", 4) == 0) return TextCountsFit(data, size);
    if (std::memcmp(format, "bin ", 4) == 0)
        return BinaryCountsFit(data, size, std::memcmp(data + 12, "0064", 4) == 0 ? 8 : 4);
    return true;
}
