/*
 * Converts between a map's text bytes and its two linked lists. Reading makes one forward pass: a
 * single token position carries on from the marker word through the X-file entries to the cells,
 * and new records go straight into the caller's lists, whose sentinels must already be linked to
 * each other. Writing walks the same lists backwards through local pointers, so the shared cursors
 * stay where they are.
 */
#include "map/map_format.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files/atoi_rule.h"

namespace {

constexpr int TerminatorX = -999;

// The bytes' tokens, one at a time.
struct TokenReader {
    const std::string &bytes;
    std::size_t pos = 0;

    static bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The next token into out (at most size - 1 bytes and a NUL); false at the end. A longer
    // token keeps its first bytes and the rest of it is skipped, so that it never spills into
    // the tokens after it.
    bool Next(char *out, std::size_t size) {
        const std::size_t end = bytes.size();
        while (pos < end && IsSpace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        if (pos == end) return false;
        std::size_t n = 0;
        for (; pos < end && !IsSpace(static_cast<unsigned char>(bytes[pos])); ++pos)
            if (n + 1 < size) out[n++] = bytes[pos];
        out[n] = '\0';
        return true;
    }
};

} // namespace

MapLists CurrentLists() {
    return {HeadData, TailData, XHeadData, XTailData};
}

MapReadResult MapRead(const std::string &bytes, const MapLists &lists) {
    MapReadResult result;
    TokenReader in{bytes};
    char token[256];
    if (!in.Next(token, sizeof token) || std::strcmp(token, "XFileName") != 0) {
        result.Error = MapReadError::NotMap;
        return result;
    }

    bool truncated = false;
    while (in.Next(token, sizeof token) && std::strcmp(token, "ChipData") != 0) {
        const int number = AtoiRule(token);
        char name[sizeof XData::Name];
        if (!in.Next(name, sizeof name)) {
            truncated = true;
            break;
        }
        // Recorded before the allocation, so a name is reported even when its record is left out.
        result.Names.emplace_back(name);
        auto *x = new (std::nothrow) XData{lists.XHead, lists.XHead->Next, number, {}};
        if (x == nullptr) continue;
        std::strcpy(x->Name, name);
        // The old first record is reached through the head, so its back link must be set before
        // the head moves on.
        lists.XHead->Next->Prev = x;
        lists.XHead->Next = x;
    }

    while (!truncated && in.Next(token, sizeof token)) {
        int v[4];
        v[0] = AtoiRule(token);
        // Tested before three more tokens are read, because the terminator is a single token.
        if (v[0] == TerminatorX) break;
        for (int i = 1; i < 4; ++i) {
            if (!in.Next(token, sizeof token)) {
                truncated = true;
                break;
            }
            v[i] = AtoiRule(token);
        }
        if (truncated) break;
        auto *d = new (std::nothrow) Data{lists.Head, lists.Head->Next, v[0], v[1], v[2], v[3]};
        if (d == nullptr) continue;
        lists.Head->Next->Prev = d;
        lists.Head->Next = d;
    }
    return result;
}

std::string MapWrite(const MapLists &lists) {
    std::string out = "XFileName ";
    char buf[64];
    for (const XData *x = lists.XTail->Prev; x != lists.XHead; x = x->Prev) {
        // The name bypasses buf, which at 64 bytes is shorter than a name can be.
        std::snprintf(buf, sizeof buf, "%d ", x->Number);
        out += buf;
        out += x->Name;
        out += ' ';
    }
    out += "ChipData ";
    for (const Data *d = lists.Tail->Prev; d != lists.Head; d = d->Prev) {
        // Four ints of at most 11 characters, four spaces and the NUL need 49 bytes.
        std::snprintf(buf, sizeof buf, "%03d %03d %03d %03d ", d->X, d->Y, d->Z, d->Code);
        out += buf;
    }
    // No spaces between the numbers: -1 prints as "-01", and all four form one token.
    std::snprintf(buf, sizeof buf, "%03d%03d%03d%03d", -999, -999, -999, -1);
    out += buf;
    return out;
}
