// The records as bytes: what goes on the wire must sit where the peers expect it.
#include <gtest/gtest.h>

#include <cstring>

#include "packet.h"

TEST(Packet, FieldsSitAtTheirWireOffsetsLittleEndian) {
    RelayPacket p;
    std::memset(&p, 0, sizeof p);
    p.code = 0x01020304;
    p.sent_time.wYear = 0x07E6;
    p.sent_time.wSecond = 0x0A0B;
    p.sent_time.wMilliseconds = 0x0C0D;
    p.state.pos[0] = 0x11121314;
    p.state.mat2[15] = 0x21222324;
    p.state.i7 = 0x31323334;
    p.state.b1 = 0x41;
    p.state.ch_no = 2;
    p.state.bytes[99] = 0x55;
    unsigned char b[PACKET_SIZE];
    std::memcpy(b, &p, sizeof b);
    struct Expect {
        int offset;
        unsigned char byte;
    } table[] = {
        {0, 0x04},   {3, 0x01},   // code
        {4, 0xE6},   {5, 0x07},   // wYear
        {16, 0x0B},  {17, 0x0A},  // wSecond
        {18, 0x0D},  {19, 0x0C},  // wMilliseconds
        {20, 0x14},  {23, 0x11},  // first component of the state
        {156, 0x24}, {159, 0x21}, // last component of the second 64-byte value
        {184, 0x34}, {187, 0x31}, // seventh integer
        {188, 0x41},              // the byte
        {192, 0x02}, {195, 0x00}, // ch_no
        {295, 0x55},              // last of the 100 bytes
    };
    for (const Expect &e : table)
        EXPECT_EQ(b[e.offset], e.byte) << "offset " << e.offset;
}

TEST(Packet, ServerInfoAndRecordLayout) {
    ServerInfo info = {3, 8, 0, 0, 1};
    unsigned char b[SERVERINFO_SIZE];
    std::memcpy(b, &info, sizeof b);
    const unsigned char want[] = {3, 8, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(b, want, sizeof want));

    ClientRecord r;
    std::memset(&r, 0, sizeof r);
    r.id = 7;
    r.arrival_time.wSecond = 42;
    unsigned char rb[312];
    std::memcpy(rb, &r, sizeof rb);
    EXPECT_EQ(rb[0], 7);
    EXPECT_EQ(rb[296 + 12], 42);
}

// The copies carry every byte of a record but the state's padding, which stays as the
// destination had it.
TEST(Packet, CopiesCarryEveryByteButThePadding) {
    ClientState src, dst;
    std::memset(&dst, 0, sizeof dst);
    unsigned char *s = reinterpret_cast<unsigned char *>(&src);
    for (size_t i = 0; i < sizeof src; i++)
        s[i] = static_cast<unsigned char>(i * 7 + 1);
    CopyState(&dst, &src);
    const unsigned char *d = reinterpret_cast<const unsigned char *>(&dst);
    for (size_t i = 0; i < sizeof dst; i++) {
        bool pad = i >= offsetof(ClientState, pad) && i < offsetof(ClientState, ch_no);
        EXPECT_EQ(d[i], pad ? 0 : s[i]) << "offset " << i;
    }

    SysTime t = {2026, 12, 1, 14, 23, 59, 58, 999}, t2{};
    CopyTime(&t2, &t);
    EXPECT_EQ(0, std::memcmp(&t, &t2, sizeof t));
    SockAddr a, a2{};
    std::memset(&a, 0x5A, sizeof a);
    CopyAddr(&a2, &a);
    EXPECT_EQ(0, std::memcmp(&a, &a2, sizeof a));
}
