// The platform layer on loopback, the same tests for the POSIX and the Win32 files: what the
// server relies on from sockets, text conversion, the clock and the worker's wake-up.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "packet.h"
#include "platform.h"
#include "wait_scale.h"

// Wine's ntdll says so by a function of its own.
static bool UnderWine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

class Platform : public ::testing::Test {
  protected:
    std::vector<Socket> open_;

    void SetUp() override { ASSERT_EQ(NetStartup(), 0); }
    void TearDown() override {
        for (Socket s : open_)
            SockClose(s);
        NetCleanup();
    }

    static SockAddr Loopback(uint16_t port = 0) {
        SockAddr a;
        std::memset(&a, 0, sizeof a);
        a.sin_family = SockFamilyInet();
        a.sin_port = HostToNet16(port);
        a.sin_addr = HostToNet32(0x7f000001);
        return a;
    }

    // A datagram socket bound to 127.0.0.1 on a port the system picks; *self gets the address.
    Socket Bound(SockAddr *self) {
        Socket s = UdpOpen();
        EXPECT_NE(s, NO_SOCKET);
        open_.push_back(s);
        SockAddr a = Loopback();
        EXPECT_EQ(SockBind(s, &a), 0);
        EXPECT_EQ(SockLocalAddr(s, self), 0);
        return s;
    }

    // Receives until `want` datagrams came or nothing came for a while (the usual wait); their
    // lengths.
    static std::vector<int> Take(Socket s, int want) {
        std::vector<int> got;
        static unsigned char bufs[32][PACKET_SIZE + 1];
        UdpIn in[32];
        while (static_cast<int>(got.size()) < want) {
            for (int i = 0; i < 32; i++)
                in[i] = UdpIn{bufs[i], PACKET_SIZE + 1, 0, {}, {}};
            int n = UdpRecvMany(s, in, 32, Limit(WAIT_MS));
            if (n <= 0) break;
            for (int i = 0; i < n; i++)
                got.push_back(in[i].got);
        }
        return got;
    }
};

// The receive loop is busy with a batch while the next burst arrives: 300 full datagrams
// (8 clients times 37) must wait in the socket, not be dropped. Both systems' default
// buffers hold fewer (Linux about 160; Windows 8 to 64 KiB, by version).
TEST_F(Platform, ReceiveBufferHoldsABurst) {
    SockAddr to, from_addr;
    Socket rx = Bound(&to);
    Socket tx = Bound(&from_addr);
    RelayPacket p;
    std::memset(&p, 0x3c, sizeof p);
    const int burst = 300;
    for (int i = 0; i < burst; i++) {
        p.code = i;
        ASSERT_EQ(UdpSendTo(tx, &p, PACKET_SIZE, &to), PACKET_SIZE) << "send " << i;
    }
    std::vector<int> got = Take(rx, burst);
    EXPECT_EQ(static_cast<int>(got.size()), burst)
        << "datagrams lost from a burst the buffer should hold";
    for (int len : got)
        EXPECT_EQ(len, PACKET_SIZE);
}

// In one batch: a datagram too long for its buffer is reported as lost (-1) and the ones
// around it arrive whole, in order.
TEST_F(Platform, OversizedDatagramIsMarkedAndTheOthersPass) {
    SockAddr to, from_addr;
    Socket rx = Bound(&to);
    Socket tx = Bound(&from_addr);
    unsigned char big[400];
    std::memset(big, 1, sizeof big);
    UdpSendTo(tx, big, 10, &to);
    UdpSendTo(tx, big, sizeof big, &to);
    UdpSendTo(tx, big, PACKET_SIZE, &to);
    std::vector<int> got = Take(rx, 3);
    EXPECT_EQ(got, (std::vector<int>{10, -1, PACKET_SIZE}));
}

// A client that vanished leaves an ICMP "port unreachable" behind the server's next send to
// it; the receive that follows must still take the next datagram.
TEST_F(Platform, APeerThatVanishedDoesNotBreakTheReceive) {
    SockAddr server_addr, gone_addr, client_addr;
    Socket server = Bound(&server_addr);
    Socket gone = UdpOpen();
    SockAddr any = Loopback();
    ASSERT_EQ(SockBind(gone, &any), 0);
    ASSERT_EQ(SockLocalAddr(gone, &gone_addr), 0);
    SockClose(gone);
    Socket client = Bound(&client_addr);
    RelayPacket p;
    std::memset(&p, 0x11, sizeof p);
    for (int round = 0; round < 3; round++) {
        UdpSendTo(server, &p, PACKET_SIZE, &gone_addr);
        UdpSendTo(client, &p, PACKET_SIZE, &server_addr);
        unsigned char buf[PACKET_SIZE + 1];
        SockAddr from;
        EXPECT_EQ(UdpRecvFrom(server, buf, sizeof buf, &from, Limit(WAIT_MS)), PACKET_SIZE)
            << "round " << round;
        EXPECT_EQ(from.sin_port, client_addr.sin_port);
        UdpSendTo(server, &p, PACKET_SIZE, &gone_addr);
        UdpSendTo(client, &p, PACKET_SIZE, &server_addr);
        EXPECT_EQ(Take(server, 1), std::vector<int>{PACKET_SIZE}) << "round " << round;
    }
}

// Another program must not be able to bind the server's port alongside it, not even with
// SO_REUSEADDR (on Windows that would hand it the server's datagrams).
TEST_F(Platform, APortInUseCannotBeSharedEvenWithReuseAddr) {
    SockAddr held;
    Bound(&held);
    Socket plain = UdpOpen();
    open_.push_back(plain);
    EXPECT_NE(SockBind(plain, &held), 0);
#ifdef _WIN32
    SOCKET thief = socket(AF_INET, SOCK_DGRAM, 0);
    BOOL on = TRUE;
    setsockopt(thief, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on);
    open_.push_back(static_cast<Socket>(thief));
    EXPECT_NE(bind(thief, reinterpret_cast<const sockaddr *>(&held), sizeof held), 0);
#else
    int thief = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(thief, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    open_.push_back(thief);
    EXPECT_NE(bind(thief, reinterpret_cast<const sockaddr *>(&held), sizeof held), 0);
#endif
}

// A chat member that never reads: sends stop being taken, and none of them waits.
TEST_F(Platform, StreamSendNeverWaitsForAPeerThatDoesNotRead) {
    SockAddr any = Loopback();
    Socket listener = TcpListen(&any, 5);
    ASSERT_NE(listener, NO_SOCKET);
    open_.push_back(listener);
    SockAddr at;
    ASSERT_EQ(SockLocalAddr(listener, &at), 0);
    Socket member = TcpConnect(&at);
    ASSERT_NE(member, NO_SOCKET);
    open_.push_back(member);
    Socket server_side = TcpAccept(listener, nullptr);
    ASSERT_NE(server_side, NO_SOCKET);
    open_.push_back(server_side);

    std::vector<char> chunk(64 * 1024, 'x');
    int sent_whole = 0;
    int last = 0;
    // The system's buffers for one connection hold some megabytes at most. Once they are
    // full a send takes nothing (0), which is no failure (-1) of the connection.
    for (int i = 0; i < 4096; i++) {
        last = TcpSendNow(server_side, chunk.data(), static_cast<int>(chunk.size()));
        if (last == static_cast<int>(chunk.size()))
            sent_whole++;
        else if (last <= 0)
            break;
    }
    EXPECT_EQ(last, 0) << "a full connection must take nothing and not fail";
    // The connection still works the other way: a receive waits for the bytes and gets them.
    ASSERT_EQ(TcpSendNow(member, "bye", 3), 3);
    char buf[8];
    EXPECT_EQ(TcpRecv(server_side, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "bye");
    EXPECT_GT(sent_whole, 0);
}

// The chat's two fixed texts and typed lines cross between code page 932 and UTF-8.
TEST_F(Platform, TextConvertsBetweenCodePage932AndUtf8) {
    const char sjis[] =
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xed,\x83T\x81[\x83o"; // こんにちわ,サーバ
    const char utf8[] = "こんにちわ,サーバ";
    char out[64];
    int n = TextConvert("CP932", "UTF-8", sjis, sizeof sjis - 1, out, sizeof out);
    ASSERT_EQ(n, static_cast<int>(sizeof utf8 - 1));
    EXPECT_EQ(std::string(out, n), utf8);
    n = TextConvert("UTF-8", "CP932", utf8, sizeof utf8 - 1, out, sizeof out);
    ASSERT_EQ(n, static_cast<int>(sizeof sjis - 1));
    EXPECT_EQ(std::string(out, n), sjis);

    struct {
        const char *from;
        const char *to;
        std::string in;
        int cap;
    } refused[] = {
        {"UTF-8", "CP932", "\xc3\xa9t\xc3\xa9", 64}, // é: not in code page 932
        {"UTF-8", "CP932", "\xe3\x81", 64},          // a character cut short
        {"CP932", "UTF-8", "\x82", 64},              // a lead byte without its trail byte
        {"UTF-8", "CP932", utf8, 4},                 // no room for the result
    };
    for (auto &r : refused)
        EXPECT_EQ(TextConvert(r.from, r.to, r.in.data(), static_cast<int>(r.in.size()), out, r.cap),
                  -1)
            << r.in;
}

TEST_F(Platform, ClockAndWakeUp) {
    SysTime local, utc;
    LocalTimeGet(&local);
    SystemTimeGet(&utc);
    for (const SysTime &t : {local, utc}) {
        EXPECT_GE(t.wYear, 2020);
        EXPECT_TRUE(t.wMonth >= 1 && t.wMonth <= 12);
        EXPECT_LE(t.wDayOfWeek, 6);
        EXPECT_TRUE(t.wDay >= 1 && t.wDay <= 31);
        EXPECT_LE(t.wHour, 23);
        EXPECT_LE(t.wMinute, 59);
        EXPECT_LE(t.wSecond, 59);
        EXPECT_LE(t.wMilliseconds, 999);
    }
    uint32_t t0 = TickMs();
    SleepMs(50);
    EXPECT_GE(static_cast<uint32_t>(TickMs() - t0), 40u); // Sleep may end a timer step early

    Event *e = EventCreate();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(EventWait(e, 20), 0);
    EventSignal(e);
    EventSignal(e); // a second signal before the wait is the same wake-up
    EXPECT_EQ(EventWait(e, Limit(WAIT_MS)), 1);
    EXPECT_EQ(EventWait(e, 20), 0);
    EventDelete(e);

    // NodeLock is taken again by code that already holds it.
    Lock *l = LockCreate();
    LockEnter(l);
    LockEnter(l);
    LockLeave(l);
    LockLeave(l);
    LockDelete(l);
}

// The chat's wait: reading and writing asked for separately, a closed peer counts as
// readable, a socket that asks for nothing is left out.
TEST_F(Platform, WaitTellsReadingAndWritingApart) {
    SockAddr any = Loopback();
    Socket listener = TcpListen(&any, 5);
    ASSERT_NE(listener, NO_SOCKET);
    open_.push_back(listener);
    SockAddr at;
    ASSERT_EQ(SockLocalAddr(listener, &at), 0);
    Socket member = TcpConnect(&at);
    ASSERT_NE(member, NO_SOCKET);
    Socket server_side = TcpAccept(listener, nullptr);
    ASSERT_NE(server_side, NO_SOCKET);
    open_.push_back(server_side);

    Socket socks[2] = {server_side, listener};
    uint8_t want[2] = {SOCK_READ | SOCK_WRITE, 0};
    uint8_t ready[2] = {9, 9};
    EXPECT_EQ(SockWait(socks, 2, want, ready, Limit(WAIT_MS)), 1);
    EXPECT_EQ(ready[0], SOCK_WRITE) << "nothing to read yet, room to write";
    EXPECT_EQ(ready[1], 0);
    want[0] = SOCK_READ;
    EXPECT_EQ(SockWait(socks, 1, want, ready, 50), 0);
    ASSERT_EQ(TcpSendNow(member, "hi", 2), 2);
    EXPECT_EQ(SockWait(socks, 1, want, ready, Limit(WAIT_MS)), 1);
    EXPECT_EQ(ready[0], SOCK_READ);
    char buf[8];
    EXPECT_EQ(TcpRecv(server_side, buf, sizeof buf), 2);
    SockClose(member);
    EXPECT_EQ(SockWait(socks, 1, want, ready, Limit(WAIT_MS)), 1) << "a peer that left";
    EXPECT_EQ(ready[0], SOCK_READ);
    EXPECT_EQ(TcpRecv(server_side, buf, sizeof buf), 0);
}

// A socket bound to every address learns where each datagram was sent and answers from
// there; a broadcast, which cannot be answered from, gets a local end the system answers
// from. Without UdpLocalEndEnable the local end is zero.
TEST_F(Platform, LocalEndsOfASocketOnEveryAddress) {
    Socket server = UdpOpen();
    open_.push_back(server);
    SockAddr every = Loopback();
    every.sin_addr = 0;
    ASSERT_EQ(SockBind(server, &every), 0);
    SockAddr bound;
    ASSERT_EQ(SockLocalAddr(server, &bound), 0);
    SockAddr client_addr;
    Socket client = Bound(&client_addr);
    ASSERT_EQ(SockBroadcastEnable(client), 0);
    uint32_t bcast;
    ASSERT_EQ(HostBroadcast(HostToNet32(0x7f000001), &bcast), 0);
    EXPECT_EQ(NetToHost32(bcast), 0x7fffffffu) << "the loopback network's broadcast address";

    struct {
        uint32_t to; // host order
        bool enabled;
    } table[] = {{0x7f000005, false}, {0x7f000005, true}, {0x7f000006, true}, {0x7fffffff, true}};
    for (auto &t : table) {
        if (t.enabled) {
            ASSERT_EQ(UdpLocalEndEnable(server), 0);
        }
        SockAddr to = bound;
        to.sin_addr = HostToNet32(t.to);
        RelayPacket p;
        std::memset(&p, 0x21, sizeof p);
        ASSERT_EQ(UdpSendTo(client, &p, PACKET_SIZE, &to), PACKET_SIZE);
        unsigned char buf[PACKET_SIZE + 1];
        UdpIn in = {buf, sizeof buf, 0, {}, {0xdead, 0xbeef}};
        ASSERT_EQ(UdpRecvMany(server, &in, 1, Limit(WAIT_MS)), 1) << std::hex << t.to;
        EXPECT_EQ(in.got, PACKET_SIZE);
        if (!t.enabled) {
            EXPECT_EQ(in.local.addr, 0u);
            continue;
        }
        if (t.to != 0x7fffffff) {
            EXPECT_EQ(NetToHost32(in.local.addr), t.to);
        }
        // The answer comes back from the address the client sent to, or for the broadcast from
        // an address of the loopback network. Wine's WSASendMsg drops the control data that
        // says so.
        if (UnderWine()) continue;
        UdpOut out = {&p, PACKET_SIZE, &in.from, &in.local};
        uint8_t failed = 1;
        UdpSendMany(server, &out, 1, &failed);
        EXPECT_EQ(failed, 0) << std::hex << t.to;
        SockAddr from;
        EXPECT_EQ(UdpRecvFrom(client, buf, sizeof buf, &from, Limit(WAIT_MS)), PACKET_SIZE)
            << std::hex << t.to;
        uint32_t answered_from = NetToHost32(from.sin_addr);
        if (t.to != 0x7fffffff) {
            EXPECT_EQ(answered_from, t.to);
        } else {
            EXPECT_TRUE(answered_from >> 24 == 127 && answered_from != 0x7fffffffu)
                << std::hex << answered_from;
        }
        EXPECT_EQ(from.sin_port, bound.sin_port);
    }
    if (UnderWine())
        GTEST_SKIP() << "the local ends were learnt; answers from them cannot be sent under Wine";
}
