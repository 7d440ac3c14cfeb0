// The relay datagram and the records built on it. Every record here crosses the wire or is
// kept as the wire has it, so each is fixed-width, little-endian (x86 host order) and
// asserted field by field below.
//
// RelayPacket, 296 bytes (one datagram, either direction):
//
//   byte  0   1   2   3   4 ............ 19  20 ............................ 295
//       +---------------+------------------+----------------------------------+
//       |  code (i32)   | sent_time (16)   | state: ClientState (276)         |
//       +---------------+------------------+----------------------------------+
//
// sent_time, a SysTime (the Win32 SYSTEMTIME layout), eight u16:
//   4 wYear | 6 wMonth | 8 wDayOfWeek | 10 wDay | 12 wHour | 14 wMinute | 16 wSecond |
//   18 wMilliseconds
//
// ClientState, 276 bytes; offsets within the block [offset within the packet]:
//     0 [ 20]  12  pos: three 32-bit components
//    12 [ 32]  64  mat1: sixteen 32-bit components
//    76 [ 96]  64  mat2: sixteen 32-bit components
//   140 [160]   4  i1    144 [164] 4 i2    148 [168] 4 i3    152 [172] 4 i4
//   156 [176]   4  i5    160 [180] 4 i6    164 [184] 4 i7
//   168 [188]   1  b1
//   169 [189]   3  padding (not state; copies need not carry it)
//   172 [192]   4  ch_no: index into ch_name, valid 0..2
//   176 [196] 100  bytes
//
// ServerInfo, 5 bytes (sent alone as a 5-byte datagram):
//   0 cur_count (i8) | 1 max_count (i8) | 2 = 0 | 3 = 0 | 4 = 1
//
// ClientRecord, 312 bytes: a RelayPacket's shape plus the arrival time:
//   0 id (i32) | 4..19 unused, zero | 20 state (276) | 296 arrival_time (SysTime)
//
// SockAddr, 16 bytes (never inside a packet; port and address in network order):
//   0 sin_family (u16) | 2 sin_port | 4 sin_addr | 8..15 zero
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform.h"

// The server's relay port, and the client library's own port.
constexpr uint16_t SERVER_PORT = 2006;
constexpr uint16_t CLIENT_PORT = 2007;
constexpr int PACKET_SIZE = 296;
constexpr int SERVERINFO_SIZE = 5;

struct ClientState {
    int32_t pos[3];
    int32_t mat1[16];
    int32_t mat2[16];
    int32_t i1, i2, i3, i4, i5, i6, i7;
    uint8_t b1;
    uint8_t pad[3];
    int32_t ch_no;
    uint8_t bytes[100];
};

struct RelayPacket {
    int32_t code;
    SysTime sent_time;
    ClientState state;
};

struct ServerInfo {
    int8_t cur_count;
    int8_t max_count;
    uint8_t b2;
    uint8_t b3;
    uint8_t b4;
};

struct ClientRecord {
    int32_t id;
    uint8_t unused[16];
    ClientState state;
    SysTime arrival_time;
};

static_assert(sizeof(SysTime) == 16);
static_assert(offsetof(SysTime, wYear) == 0);
static_assert(offsetof(SysTime, wMonth) == 2);
static_assert(offsetof(SysTime, wDayOfWeek) == 4);
static_assert(offsetof(SysTime, wDay) == 6);
static_assert(offsetof(SysTime, wHour) == 8);
static_assert(offsetof(SysTime, wMinute) == 10);
static_assert(offsetof(SysTime, wSecond) == 12);
static_assert(offsetof(SysTime, wMilliseconds) == 14);

static_assert(sizeof(SockAddr) == 16);
static_assert(offsetof(SockAddr, sin_family) == 0);
static_assert(offsetof(SockAddr, sin_port) == 2);
static_assert(offsetof(SockAddr, sin_addr) == 4);
static_assert(offsetof(SockAddr, sin_zero) == 8);

static_assert(sizeof(ClientState) == 276);
static_assert(offsetof(ClientState, pos) == 0);
static_assert(offsetof(ClientState, mat1) == 12);
static_assert(offsetof(ClientState, mat2) == 76);
static_assert(offsetof(ClientState, i1) == 140);
static_assert(offsetof(ClientState, i2) == 144);
static_assert(offsetof(ClientState, i3) == 148);
static_assert(offsetof(ClientState, i4) == 152);
static_assert(offsetof(ClientState, i5) == 156);
static_assert(offsetof(ClientState, i6) == 160);
static_assert(offsetof(ClientState, i7) == 164);
static_assert(offsetof(ClientState, b1) == 168);
static_assert(offsetof(ClientState, pad) == 169);
static_assert(sizeof(ClientState::pad) ==
              offsetof(ClientState, ch_no) - offsetof(ClientState, pad));
static_assert(offsetof(ClientState, ch_no) == 172);
static_assert(offsetof(ClientState, bytes) == 176);

static_assert(sizeof(RelayPacket) == PACKET_SIZE);
static_assert(offsetof(RelayPacket, code) == 0);
static_assert(offsetof(RelayPacket, sent_time) == 4);
static_assert(offsetof(RelayPacket, state) == 20);

static_assert(sizeof(ServerInfo) == SERVERINFO_SIZE);
static_assert(offsetof(ServerInfo, cur_count) == 0);
static_assert(offsetof(ServerInfo, max_count) == 1);
static_assert(offsetof(ServerInfo, b4) == 4);

static_assert(sizeof(ClientRecord) == 312);
static_assert(offsetof(ClientRecord, id) == 0);
static_assert(offsetof(ClientRecord, unused) == 4);
static_assert(offsetof(ClientRecord, state) == 20);
static_assert(offsetof(ClientRecord, arrival_time) == 296);

// Whole-record copies (the state's padding is not state and is not copied).
void CopyAddr(SockAddr *dst, const SockAddr *src);
void CopyTime(SysTime *dst, const SysTime *src);
void CopyState(ClientState *dst, const ClientState *src);
