/*
 * Tells UTF-8 names from code page 932 ones and turns either into text fit to show. Utf8Sequence
 * judges one sequence at a time; IsUtf8 walks a whole name with it, and NameToUtf8 uses it again
 * to keep the good sequences of a name that both readings refuse. The conversion goes through
 * UTF-16 on Windows and through iconv elsewhere. EscapeControls is a step of its own, as
 * NameToUtf8 returns valid UTF-8 with its control characters still in it.
 */
#include "platform/files/name_text.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when none starts there.
std::size_t Utf8Sequence(const std::string &s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t n;
    // Narrowing the second byte is enough: E0 9F BF would be U+07FF, which fits in two bytes, and
    // ED A0 80 would be the surrogate U+D800.
    unsigned lo = 0x80, hi = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;      // overlong
        if (c == 0xED) hi = 0x9F;      // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;      // overlong
        if (c == 0xF4) hi = 0x8F;      // beyond U+10FFFF
    } else {
        // A continuation byte, C0 or C1 (which could only start overlong forms), or a byte above
        // F4.
        return 0;
    }
    // A sequence cut off by the end of the string counts as none, and the reads below stay inside
    // the string.
    if (i + n > s.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; k++)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

void AppendEscaped(std::string *out, unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    *out += buf;
}

} // namespace

bool IsUtf8(const std::string &bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Utf8Sequence(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

#ifdef _WIN32
bool Cp932ToUtf8(const std::string &bytes, std::string *utf8) {
    utf8->clear();
    // MultiByteToWideChar fails on a length of 0, so the empty name is answered here.
    if (bytes.empty()) return true;
    // Given a byte count instead of -1, the calls leave the terminating NUL out of their results,
    // so both strings get their exact size.
    const int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
    if (wide <= 0) return false;
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                        w.data(), wide);
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    utf8->resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, utf8->data(), n, nullptr, nullptr);
    return true;
}
#else
bool Cp932ToUtf8(const std::string &bytes, std::string *utf8) {
    utf8->clear();
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = bytes;
    char *src = in.data();
    std::size_t src_left = in.size();
    bool ok = true;
    while (src_left > 0) {
        char buf[256];
        char *dst = buf;
        std::size_t dst_left = sizeof buf;
        const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        utf8->append(buf, static_cast<std::size_t>(dst - buf));
        // E2BIG only says that buf is full: src and src_left have moved on, and the next round
        // converts the rest.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false; // an invalid or incomplete sequence
            break;
        }
    }
    iconv_close(cd);
    if (!ok) utf8->clear();
    return ok;
}
#endif

std::string NameToUtf8(const std::string &bytes) {
    if (IsUtf8(bytes)) return bytes;
    std::string utf8;
    if (Cp932ToUtf8(bytes, &utf8)) return utf8;
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Utf8Sequence(bytes, i);
        if (n == 0) {
            AppendEscaped(&out, static_cast<unsigned char>(bytes[i]));
            // Moving on by a single byte lets the very next one start a good sequence.
            i++;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}

std::string EscapeControls(const std::string &utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); i++) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // U+0080 to U+009F are C2 followed by 80 to 9F in UTF-8, so the pair is tested together:
        // C2 9B is escaped as two bytes, while C2 A9 is copied unchanged.
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\n') || c == 0x7F) {
            AppendEscaped(&out, c);
        } else if (c1) {
            AppendEscaped(&out, c);
            AppendEscaped(&out, static_cast<unsigned char>(utf8[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
