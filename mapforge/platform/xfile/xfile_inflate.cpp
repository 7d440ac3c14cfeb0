// The compressed X-file forms ("tzip", "bzip") turned back into the text or binary file they
// stand for:
//
//   16 bytes  header, "xof 0302tzip0032" (text) or "xof 0302bzip0032" (binary)
//    4 bytes  size of the whole uncompressed file, header included (not relied on)
//   then blocks to the end of the file, each
//    2 bytes  the size this block inflates to, at most 32 KB
//    2 bytes  the size of the rest of the block ("CK" and the deflate data)
//    2 bytes  "CK"
//    n bytes  a raw deflate stream (RFC 1951) whose history (32 KB) is the output before it
//
// A block may inflate to at most what it declares, so the output is known to fit before a
// block is inflated: a small file of many blocks that would inflate past the budget is
// refused at the block that would cross it, without inflating it.
#include "platform/xfile/xfile_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace xfile {
namespace {

constexpr std::size_t HeaderSize = 16;
constexpr std::size_t TotalSizeField = 4;
constexpr std::size_t BlockHeader = 6;  // inflated size, rest size, "CK"
// MSZIP blocks hold at most 32 KB of output, which is also deflate's history window.
constexpr unsigned MaxBlockOutput = 32768;

unsigned Word(const unsigned char *p) {
    return static_cast<unsigned>(p[0] | (p[1] << 8));
}

// Inflates one block's deflate data onto the end of out, its history the last `history`
// bytes of out. False unless the stream ends within limit bytes.
bool InflateBlock(const unsigned char *in, std::size_t in_size, unsigned limit,
                  std::vector<unsigned char> *out, std::size_t history) {
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    bool ok = true;
    if (history > 0)
        ok = inflateSetDictionary(&zs, out->data() + out->size() - history,
                                  static_cast<uInt>(history)) == Z_OK;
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

bool IsCompressed(const unsigned char *data, std::size_t size) {
    return size >= HeaderSize && std::memcmp(data, "xof ", 4) == 0 &&
           (std::memcmp(data + 8, "tzip", 4) == 0 || std::memcmp(data + 8, "bzip", 4) == 0);
}

Result Inflate(const unsigned char *data, std::size_t size, std::uint64_t max_bytes,
               std::vector<unsigned char> *out) {
    if (!IsCompressed(data, size)) return Result::NotAnXFile;
    if (size < HeaderSize + TotalSizeField) return Result::Malformed;
    const bool text = data[8] == 't';
    std::vector<unsigned char> plain(data, data + HeaderSize);
    std::memcpy(plain.data() + 8, text ? "txt " : "bin ", 4);
    // A plain text file's header line is skipped to its end; the compressed stream's text
    // starts right after the header, so it gets a line of its own.
    if (text) plain.push_back('\n');
    // The size the file says it inflates to sizes the first allocation, within the budget;
    // it is not relied on beyond that.
    const std::uint64_t said = data[16] | (data[17] << 8) | (data[18] << 16) |
                               (std::uint64_t{data[19]} << 24);
    // Deflate packs at most about 1,032 bytes into one.
    plain.reserve(static_cast<std::size_t>(std::min({said, max_bytes, std::uint64_t{size} * 1100})) + 1);

    std::size_t pos = HeaderSize + TotalSizeField;
    const std::size_t body = plain.size();
    while (size - pos >= BlockHeader) {
        const unsigned declared = Word(data + pos);
        const std::size_t rest = Word(data + pos + 2);
        if (declared > MaxBlockOutput || rest < 2 || size - (pos + 4) < rest ||
            data[pos + 4] != 'C' || data[pos + 5] != 'K')
            return Result::Malformed;
        if (plain.size() + std::uint64_t{declared} > max_bytes) return Result::OverBudget;
        // Deflate's history runs on across blocks: the output so far, up to its 32 KB window.
        const std::size_t history = std::min<std::size_t>(plain.size() - body, MaxBlockOutput);
        if (!InflateBlock(data + pos + BlockHeader, rest - 2, declared, &plain, history))
            return Result::Malformed;
        pos += 4 + rest;
    }
    // A few bytes too short for a block header are padding.
    *out = std::move(plain);
    return Result::Ok;
}

} // namespace xfile
