#include "platform/xfile/xfile_mszip.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t HeaderSize = 16;
constexpr std::size_t TotalSizeField = 4;
constexpr std::size_t BlockHeader = 6;  // inflated size, rest size, "CK"
// MSZIP blocks hold at most 32 KB of output, which is also deflate's history window.
constexpr unsigned MaxBlockOutput = 32768;

unsigned Word(const unsigned char *p) {
    return static_cast<unsigned>(p[0] | (p[1] << 8));
}

// Inflates one block's deflate data into out (appended), its history the last `history`
// bytes before it. False unless the stream ends within limit bytes.
bool InflateBlock(const unsigned char *in, std::size_t in_size, unsigned limit,
                  std::vector<unsigned char> *out, std::size_t history_at, std::size_t history) {
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    bool ok = true;
    if (history > 0)
        ok = inflateSetDictionary(&zs, out->data() + history_at, static_cast<uInt>(history)) == Z_OK;
    const std::size_t start = out->size();
    out->resize(start + limit);
    zs.next_in = const_cast<unsigned char *>(in);
    zs.avail_in = static_cast<uInt>(in_size);
    zs.next_out = out->data() + start;
    zs.avail_out = limit;
    // All input and all the room the block may fill are given at once: anything but the end
    // of the stream means it is cut short or wants more than it declared.
    if (ok) ok = inflate(&zs, Z_FINISH) == Z_STREAM_END;
    out->resize(start + (limit - zs.avail_out));
    inflateEnd(&zs);
    return ok;
}

} // namespace

bool XFileIsCompressed(const std::vector<unsigned char> &file) {
    return file.size() >= HeaderSize && std::memcmp(file.data(), "xof ", 4) == 0 &&
           (std::memcmp(file.data() + 8, "tzip", 4) == 0 ||
            std::memcmp(file.data() + 8, "bzip", 4) == 0);
}

bool XFileUnpack(std::vector<unsigned char> *file) {
    if (!XFileIsCompressed(*file)) return true;
    const std::vector<unsigned char> &in = *file;
    const bool text = in[8] == 't';
    std::vector<unsigned char> plain(in.begin(), in.begin() + HeaderSize);
    std::memcpy(plain.data() + 8, text ? "txt " : "bin ", 4);
    // The importer skips the rest of a text file's header line; the compressed stream's text
    // starts right after the header, so it gets a line of its own.
    if (text) plain.push_back('\n');

    std::size_t pos = HeaderSize + TotalSizeField;
    if (in.size() < pos) return false;
    const std::size_t body = plain.size();
    while (in.size() - pos >= BlockHeader) {
        const unsigned declared = Word(&in[pos]);
        const std::size_t rest = Word(&in[pos + 2]);
        if (declared > MaxBlockOutput || rest < 2 || in.size() - (pos + 4) < rest ||
            in[pos + 4] != 'C' || in[pos + 5] != 'K')
            return false;
        // Deflate's history runs on across blocks: the output so far, up to its 32 KB window.
        const std::size_t history = std::min<std::size_t>(plain.size() - body, MaxBlockOutput);
        if (!InflateBlock(&in[pos + BlockHeader], rest - 2, declared, &plain,
                          plain.size() - history, history))
            return false;
        pos += 4 + rest;
    }
    // A few bytes too short for a block header are padding, as the importer reads them.
    *file = std::move(plain);
    return true;
}
