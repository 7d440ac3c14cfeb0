#include "packet.h"

#include <cstring>

// The layouts are asserted in packet.h, so a record is copied as its bytes.

void CopyAddr(SockAddr *dst, const SockAddr *src) {
    std::memcpy(dst, src, sizeof *dst);
}

void CopyTime(SysTime *dst, const SysTime *src) {
    std::memcpy(dst, src, sizeof *dst);
}

void CopyState(ClientState *dst, const ClientState *src) {
    // Everything before the padding, then everything after it: the padding is not state, and
    // a packet built from a zeroed one keeps its zeros there whatever the game's block holds.
    std::memcpy(dst, src, offsetof(ClientState, pad));
    constexpr size_t after = offsetof(ClientState, ch_no);
    std::memcpy(reinterpret_cast<char *>(dst) + after, reinterpret_cast<const char *>(src) + after,
                sizeof(ClientState) - after);
}
