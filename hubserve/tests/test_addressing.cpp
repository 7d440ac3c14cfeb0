// Which address a client reaches the server by, and which address answers it: a server on
// every address (--bind 0.0.0.0), searches sent to the broadcast address, and a log-in
// whose reply was lost. Real hubserve processes; every datagram stays on 127.0.0.0/8.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "server.h"
#include "server_process.h"

namespace {

// A UDP port that is free on every address, so a server bound to 0.0.0.0 clashes with
// nothing (a port free on 127.0.0.1 may be held on another address).
uint16_t FreePortEverywhere() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
    close(fd);
    return ntohs(a.sin_port);
}

std::string Text(const SockAddr &a) {
    char t[16];
    AddrToText(a.sin_addr, t);
    return std::string(t) + ":" + std::to_string(NetToHost16(a.sin_port));
}

// The next datagram within ms (scaled) and where it came from; its length, or -1.
int RecvFrom(TestClient &c, void *buf, int cap, SockAddr *from, int ms = WAIT_MS) {
    long long end = NowMs() + Limit(ms);
    for (;;) {
        long long left = end - NowMs();
        if (left < 0) return -1;
        int n = UdpRecvFrom(c.sock, buf, cap, from, static_cast<int>(left));
        if (n == -2) return -1;
        if (n >= 0) return n;
    }
}

void Aim(TestClient &c, const char *ip) {
    AddrFromText(ip, &c.server.sin_addr);
}

TEST(Addressing, OnEveryAddressEachClientHearsTheAddressItSentTo) {
    // Wine's WSASendMsg drops the control data, IN_PKTINFO included: every reply would leave
    // from the address the routing picks.
    if (WindowsBuild()) GTEST_SKIP() << "Wine cannot send from a chosen local address";
    uint16_t port = FreePortEverywhere();
    ServerProcess s;
    ASSERT_TRUE(s.Start({"--bind", "0.0.0.0", "--port", std::to_string(port), "--log", "log.txt",
                         "--answer-search"}));
    struct {
        const char *client;
        const char *server;
    } table[] = {
        {"127.0.0.2", "127.0.0.5"}, {"127.0.0.3", "127.0.0.6"}, {"127.0.0.4", "127.0.0.1"}};
    std::vector<std::unique_ptr<TestClient>> cs;
    for (auto &t : table) {
        cs.push_back(std::make_unique<TestClient>(t.client, port));
        Aim(*cs.back(), t.server);
        cs.back()->Send(MakePacket(0));
        RelayPacket reply;
        SockAddr from;
        ASSERT_EQ(RecvFrom(*cs.back(), &reply, sizeof reply, &from), PACKET_SIZE) << t.client;
        EXPECT_EQ(reply.code, 100 + static_cast<int>(cs.size()) + 1);
        EXPECT_EQ(Text(from), std::string(t.server) + ":" + std::to_string(port))
            << "the log-in reply to " << t.client;
    }
    // A state reaches every client from the address that client uses.
    RelayPacket st = MakePacket(3, 0, 0x44);
    cs[1]->Send(st);
    for (size_t i = 0; i < cs.size(); i++) {
        RelayPacket got;
        SockAddr from;
        ASSERT_EQ(RecvFrom(*cs[i], &got, sizeof got, &from), PACKET_SIZE);
        EXPECT_EQ(got.code, 3);
        EXPECT_EQ(Text(from), std::string(table[i].server) + ":" + std::to_string(port))
            << "the relay to " << table[i].client;
    }
    // A search sent to the loopback network's broadcast address is answered from the address
    // the system answers that network from.
    TestClient searcher("127.0.0.9", port);
    SockBroadcastEnable(searcher.sock);
    Aim(searcher, "127.255.255.255");
    searcher.Send(MakePacket(500));
    unsigned char info[8];
    SockAddr from;
    ASSERT_EQ(RecvFrom(searcher, info, sizeof info, &from), SERVERINFO_SIZE);
    EXPECT_EQ(info[0], 3);
    EXPECT_EQ(Text(from), "127.0.0.1:" + std::to_string(port));
    s.Stop();
    EXPECT_EQ(s.WaitExit(5000), 0);
}

// A server bound to its own address hears searches sent to the broadcast address too, and
// the answer names that address. Two such servers on one port share the broadcasts.
TEST(Addressing, SearchesToTheBroadcastAddressFindServersBoundToTheirOwnAddress) {
    // The Windows build leaves this to Winsock, whose socket bound to a unicast address hears
    // the broadcasts too. Wine gets that by binding such a socket to 0.0.0.0 on the address's
    // interface (every 127.x.x.x but 127.0.0.1), so the second server finds its port taken.
    if (WindowsBuild()) GTEST_SKIP() << "under Wine two servers cannot share a port on 127.0.0.x";
    uint16_t port = FreePortEverywhere();
    std::string p = std::to_string(port);
    ServerProcess a, b;
    ASSERT_TRUE(
        a.Start({"--bind", "127.0.0.1", "--port", p, "--log", "log.txt", "--answer-search"}));
    ASSERT_TRUE(
        b.Start({"--bind", "127.0.0.7", "--port", p, "--log", "log.txt", "--answer-search"}));
    EXPECT_EQ(a.CountLines("not heard"), 0);
    EXPECT_EQ(b.CountLines("not heard"), 0);
    TestClient player("127.0.0.2", port);
    ASSERT_EQ(player.Login(), 2);
    // The search subcommand with its default target: the broadcast address of its own
    // address's network, 127.255.255.255 here.
    ServerProcess search;
    ASSERT_TRUE(search.Start({"search", "--server-port", p, "--bind", "127.0.0.5", "--port", "0"},
                             false, false));
    EXPECT_EQ(search.WaitExit(5000 + WAIT_MS), 0); // it takes answers for 5 s
    EXPECT_GE(search.WaitLine("^server 127\\.0\\.0\\.1:" + p + " cur_count=1 max_count=8$", 0), 0);
    EXPECT_GE(search.WaitLine("^server 127\\.0\\.0\\.7:" + p + " cur_count=0 max_count=8$", 0), 0);
    // Broadcasts carry searches only: a log-in or a state sent there is nobody's business.
    TestClient stranger("127.0.0.9", port);
    SockBroadcastEnable(stranger.sock);
    Aim(stranger, "127.255.255.255");
    stranger.Send(MakePacket(0));
    RelayPacket st = MakePacket(2, 0, 0x51);
    stranger.Send(st);
    RelayPacket got;
    EXPECT_EQ(stranger.Recv(&got, 300), -1);
    player.Send(st);
    ASSERT_EQ(player.Recv(&got), PACKET_SIZE);
    EXPECT_EQ(got.code, 2);
    EXPECT_EQ(player.Recv(&got, 300), -1) << "a broadcast state was relayed";
    for (ServerProcess *s : {&a, &b}) {
        s->Stop();
        EXPECT_EQ(s->WaitExit(5000), 0);
    }
    EXPECT_EQ(a.CountLines("login$"), 1);
    EXPECT_EQ(b.CountLines("login$"), 0);
}

// A log-in whose reply was lost, or a game restarted on the same address and port, gets
// its reply again once the last one is 250 ms old; a repeat right after a reply does not.
TEST(Addressing, ALostLogInReplyIsAnsweredAgain) {
    ServerProcess s;
    ASSERT_TRUE(s.Start());
    auto game = std::make_unique<TestClient>("127.0.0.2", s.port);
    uint16_t game_port = game->Port();
    const long long asked = NowMs();
    ASSERT_EQ(game->Login(), 2);
    // At once: an original client whose reply came never sees a second one. A second reply
    // proves that wrong only when it came within LOGIN_REPEAT_MS of the first request, as the
    // server's first reply came after that request and its second before this arrival: on a
    // busy machine the repeat may reach the server later, and then an answer is its due.
    game->Send(MakePacket(0));
    RelayPacket got;
    if (game->Recv(&got, 150) != -1) {
        EXPECT_GE(NowMs() - asked, static_cast<long long>(LOGIN_REPEAT_MS))
            << "a repeat right after its reply was answered";
    }
    // The game crashes and starts again on the same port, 250 ms or more later: the slot is
    // still its own.
    game.reset();
    SleepMs(300);
    TestClient again("127.0.0.2", s.port);
    SockAddr self = again.self;
    self.sin_port = HostToNet16(game_port);
    SockClose(again.sock);
    again.sock = UdpOpen();
    ASSERT_EQ(SockBind(again.sock, &self), 0);
    RelayPacket req = MakePacket(0, 1, 0x6e);
    again.Send(req);
    ASSERT_EQ(again.Recv(&got), PACKET_SIZE);
    EXPECT_EQ(got.code, 102);
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<char *>(&got) + 4, reinterpret_cast<char *>(&req) + 4,
                             PACKET_SIZE - 4));
    // No second registration, no second line: the next newcomer gets 3.
    TestClient other("127.0.0.3", s.port);
    EXPECT_EQ(other.Login(), 3);
    s.Drain(200);
    EXPECT_EQ(s.CountLines("login$"), 2);
    EXPECT_EQ(s.CountLines("addr>127\\.0\\.0\\.2\t.*login$"), 1);
}

// The client library end to end: its first reply went to a socket that is gone; the
// command-line client started on the same address and port logs in with the same id.
TEST(Addressing, TheClientCommandLogsInAgainAfterACrash) {
    // Wine binds the Windows client's socket on 127.0.0.8 to 0.0.0.0 (see above): it sends
    // from 127.0.0.1, another address than the crashed client's.
    if (WindowsBuild())
        GTEST_SKIP() << "under Wine a client bound to 127.0.0.8 sends from 127.0.0.1";
    ServerProcess s;
    ASSERT_TRUE(s.Start());
    uint16_t crashed_port;
    {
        TestClient crashed("127.0.0.8", s.port);
        crashed_port = crashed.Port();
        ASSERT_EQ(crashed.Login(), 2);
    }
    ServerProcess c;
    ASSERT_TRUE(
        c.Start({"client", "--server", "127.0.0.1", "--server-port", std::to_string(s.port),
                 "--bind", "127.0.0.8", "--port", std::to_string(crashed_port), "--count", "2"},
                false, false));
    EXPECT_EQ(c.WaitExit(10000), 0);
    EXPECT_GE(c.WaitLine("^login id=2$", 0), 0);
    EXPECT_GE(s.WaitLine("addr>127\\.0\\.0\\.8\tID>2\t.*logout$"), 0);
}

} // namespace
