// The compressed form of an X file, for tests that need one: the 16-byte header ("tzip" or
// "bzip"), the inflated size, then 32 KB blocks, each a raw deflate stream whose history is
// the text before it and whose size words precede "CK".
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

inline std::string MszipCompress(const std::string &header, const std::string &body) {
    const auto word = [](unsigned v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    };
    const auto total = static_cast<std::uint32_t>(body.size() + 16);
    std::string out = header + word(total & 0xFFFF) + word(total >> 16);
    for (std::size_t at = 0; at < body.size(); at += 32768) {
        const std::size_t n = std::min<std::size_t>(32768, body.size() - at);
        z_stream zs{};
        deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        const std::size_t history = std::min<std::size_t>(at, 32768);
        if (history)
            deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(body.data() + at - history),
                                 static_cast<uInt>(history));
        std::string packed(deflateBound(&zs, n), '\0');
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.data() + at));
        zs.avail_in = static_cast<uInt>(n);
        zs.next_out = reinterpret_cast<Bytef *>(packed.data());
        zs.avail_out = static_cast<uInt>(packed.size());
        deflate(&zs, Z_FINISH);
        packed.resize(packed.size() - zs.avail_out);
        deflateEnd(&zs);
        out += word(static_cast<unsigned>(n)) + word(static_cast<unsigned>(packed.size() + 2)) +
               "CK" + packed;
    }
    return out;
}
