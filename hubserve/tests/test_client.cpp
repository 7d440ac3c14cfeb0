// The client library in this process against a real hubserve, or against a scripted peer
// socket that stands in for the server where the test needs to choose what is sent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "client.h"
#include "server_process.h"

// A socket on 127.0.0.1 that plays the server.
struct Peer {
    TestClient sock;
    explicit Peer(const char *ip = "127.0.0.1") : sock(ip, 1) {}
    void SendTo(const SockAddr &to, const void *data, int len) {
        UdpSendTo(sock.sock, data, len, &to);
    }
};

// The library's receive thread, bound to ip with a free port, talking to 127.0.0.1:port.
class Lib : public ::testing::Test {
  protected:
    std::thread recv;
    std::string server_port_text;

    void Begin(const char *ip, uint16_t server_port) {
        NetConfig.server = "127.0.0.1";
        NetConfig.server_port = server_port;
        NetConfig.bind = ip;
        NetConfig.client_port = 0;
        NetConfig.search = "127.0.0.1";
        MyId = NO_ID;
        RecvMode.store(0);
        std::memset(&LatestPacket, 0, sizeof LatestPacket);
        std::memset(&LastServerInfo, 0, sizeof LastServerInfo);
        recv = std::thread([] { NetProgram(0); });
        for (long long end = NowMs() + Limit(WAIT_MS); !ClientReady() && NowMs() < end;)
            SleepMs(5);
        ASSERT_TRUE(ClientReady());
    }

    void TearDown() override {
        if (recv.joinable()) {
            ClientRecvStop();
            recv.join();
        }
    }

    RelayPacket Latest() {
        RelayPacket p;
        std::memset(&p, 0, sizeof p); // the state's padding is not copied
        GetLatestPacket(&p);
        return p;
    }

    // Switches the receive loop to `mode` and waits until a receive begun in the mode before has
    // ended: a datagram from `server` is taken by that receive, if one is under way, after
    // which the loop reads the new mode. (With none under way, the new mode is in force
    // already and the datagram waits in the socket, to be taken in a later mode 0 or 10.)
    void ToMode(Peer &server, int32_t mode) {
        RecvMode.store(mode);
        RelayPacket mark = MakePacket(90 + mode);
        server.SendTo(ClientAddr, &mark, PACKET_SIZE);
        if (mode == 0 || mode == 10) {
            ASSERT_TRUE(WaitCode(90 + mode)) << "mode " << mode;
        } else {
            WaitCode(90 + mode);
        }
    }

    // Waits until LatestPacket's code is `code`.
    bool WaitCode(int32_t code, int ms = WAIT_MS) {
        long long end = NowMs() + Limit(ms);
        while (NowMs() < end) {
            if (Latest().code == code) return true;
            SleepMs(5);
        }
        return false;
    }
};

TEST_F(Lib, LoginGetsTheServersIdAndStatesComeBackRelayed) {
    ServerProcess s;
    ASSERT_TRUE(s.Start());
    Begin("127.0.0.2", s.port);
    MyId = Login();
    EXPECT_EQ(MyId, 2);
    TestClient other("127.0.0.3", s.port);
    ASSERT_EQ(other.Login(), 3);
    RelayPacket st = MakePacket(3, 1, 0x61);
    other.Send(st);
    ASSERT_TRUE(WaitCode(3));
    RelayPacket latest = Latest();
    std::memset(st.state.pad, 0, sizeof st.state.pad);
    EXPECT_EQ(0, std::memcmp(&latest, &st, sizeof st));
    // Our own state reaches the other client with our id.
    ClientState mine;
    std::memset(&mine, 0, sizeof mine);
    mine.i3 = 77;
    EXPECT_FALSE(SendState(mine));
    RelayPacket got;
    do {
        ASSERT_EQ(other.Recv(&got), PACKET_SIZE);
    } while (got.code != 2);
    EXPECT_EQ(got.state.i3, 77);
    Logout(MyId);
    EXPECT_GE(s.WaitLine("ID>2\tch_name>sira\tlogout$"), 0);
}

TEST_F(Lib, LoginWithoutServerGivesUpAfterFourSecondsAskingEveryTenMs) {
    Peer silent;
    Begin("127.0.0.4", silent.sock.Port());
    long long t0 = NowMs();
    EXPECT_EQ(Login(), NO_ID);
    long long spent = NowMs() - t0;
    EXPECT_GE(spent, 3990);
    EXPECT_LE(spent, 4000 + Limit(1000));
    int requests = 0;
    RelayPacket p;
    while (silent.sock.Recv(&p, 50) == PACKET_SIZE)
        requests += p.code == 0 ? 1 : 0;
    // One every 10 ms plus the send's own time: a few hundred (fewer in a slower build).
    EXPECT_GE(requests, 150 / WaitScale());
    EXPECT_LE(requests, 401);
}

// Login takes only a log-in reply that arrives after it began: not a forwarded log-out
// that is the latest packet, nor an earlier reply.
TEST_F(Lib, LoginIgnoresLogoutsAndStaleReplies) {
    Peer server;
    Begin("127.0.0.5", server.sock.Port());
    RelayPacket stale = MakePacket(101);
    server.SendTo(ClientAddr, &stale, PACKET_SIZE);
    ASSERT_TRUE(WaitCode(101));
    RelayPacket logout = MakePacket(203);
    server.SendTo(ClientAddr, &logout, PACKET_SIZE);
    ASSERT_TRUE(WaitCode(203));
    std::thread answer([&] {
        RelayPacket req;
        // Answer the third request with id 4.
        for (int n = 0; n < 3;)
            if (server.sock.Recv(&req) == PACKET_SIZE && req.code == 0) n++;
        req.code = 104;
        server.SendTo(ClientAddr, &req, PACKET_SIZE);
    });
    EXPECT_EQ(Login(), 4);
    answer.join();
}

TEST_F(Lib, ModeZeroKeepsServerInfoAndCompletesFromItsBuffer) {
    Peer server;
    Begin("127.0.0.6", server.sock.Port());
    RelayPacket full = MakePacket(7, 2, 0x41);
    server.SendTo(ClientAddr, &full, PACKET_SIZE);
    ASSERT_TRUE(WaitCode(7));
    unsigned char info[5] = {3, 8, 0, 0, 1};
    server.SendTo(ClientAddr, info, 5);
    long long end = NowMs() + Limit(WAIT_MS);
    for (;;) {
        LockEnter(ClientLock);
        int8_t cur = LastServerInfo.cur_count;
        LockLeave(ClientLock);
        if (cur == 3 || NowMs() >= end) break;
        SleepMs(5);
    }
    LockEnter(ClientLock);
    EXPECT_EQ(0, std::memcmp(&LastServerInfo, info, 5));
    unsigned char latest[PACKET_SIZE];
    std::memcpy(latest, &LatestPacket, PACKET_SIZE);
    LockLeave(ClientLock);
    EXPECT_EQ(0, std::memcmp(latest, info, 5));
    EXPECT_EQ(
        0, std::memcmp(latest + 5, reinterpret_cast<unsigned char *>(&full) + 5, PACKET_SIZE - 5));
}

TEST_F(Lib, ModeTenLeavesServerInfoAlone) {
    Peer server;
    Begin("127.0.0.7", server.sock.Port());
    ToMode(server, 10);
    RelayPacket full = MakePacket(7, 2, 0x42);
    server.SendTo(ClientAddr, &full, PACKET_SIZE);
    ASSERT_TRUE(WaitCode(7));
    unsigned char info[5] = {9, 8, 0, 0, 1};
    server.SendTo(ClientAddr, info, 5);
    ASSERT_TRUE(WaitCode(0x0809)); // the first four bytes, read as the code
    LockEnter(ClientLock);
    EXPECT_EQ(LastServerInfo.cur_count, 0);
    EXPECT_EQ(LatestPacket.state.bytes[0], 0x42);
    LockLeave(ClientLock);
}

TEST_F(Lib, OtherModesDoNotReceiveAndForeignSourcesAreIgnored) {
    Peer server;
    Peer stranger("127.0.0.9");
    Begin("127.0.0.8", server.sock.Port());
    for (int32_t mode : {0, 10}) {
        ToMode(server, mode);
        RelayPacket p = MakePacket(50 + mode);
        stranger.SendTo(ClientAddr, &p, PACKET_SIZE);
        RelayPacket mark = MakePacket(60 + mode);
        server.SendTo(ClientAddr, &mark, PACKET_SIZE);
        ASSERT_TRUE(WaitCode(60 + mode)) << "mode " << mode;
    }
    ToMode(server, 7);
    RelayPacket held = MakePacket(42);
    server.SendTo(ClientAddr, &held, PACKET_SIZE);
    EXPECT_FALSE(WaitCode(42, 300));
    RecvMode.store(0);
    EXPECT_TRUE(WaitCode(42)); // it waited in the socket
}

TEST_F(Lib, WithoutAnIdNothingIsSentAndLogoutSendsTheGivenId) {
    Peer server;
    Begin("127.0.0.10", server.sock.Port());
    ClientState st;
    std::memset(&st, 0, sizeof st);
    EXPECT_FALSE(SendState(st));
    Logout(5);
    RelayPacket got;
    EXPECT_EQ(server.sock.Recv(&got, 300), -1);
    MyId = 3;
    Logout(5);
    ASSERT_EQ(server.sock.Recv(&got), PACKET_SIZE);
    EXPECT_EQ(got.code, 205);
    st.i2 = 11;
    EXPECT_FALSE(SendState(st));
    ASSERT_EQ(server.sock.Recv(&got), PACKET_SIZE);
    EXPECT_EQ(got.code, 3);
    EXPECT_EQ(got.state.i2, 11);
}

static void FreeList(NodeList *l) {
    while (l->tail != l->head)
        NodeUnlink(l->tail, l);
    std::free(l->head->data);
    l->head->data = nullptr;
}

TEST_F(Lib, SearchWithoutAnswerTakesFiveSecondsAndResetsMode) {
    Peer nobody;
    Begin("127.0.0.11", nobody.sock.Port());
    NetConfig.search = "127.0.0.1";
    RecvMode.store(10);
    ListNode head = {1, nullptr, nullptr, nullptr};
    NodeList list = {&head, &head, 0};
    long long t0 = NowMs();
    EXPECT_TRUE(ServerSearch(&list));
    long long spent = NowMs() - t0;
    EXPECT_GE(spent, 4990);
    EXPECT_LE(spent, 5000 + Limit(1000));
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(RecvMode.load(), 0);
    RelayPacket req;
    ASSERT_EQ(nobody.sock.Recv(&req), PACKET_SIZE);
    EXPECT_EQ(req.code, 500);
}

TEST_F(Lib, SearchFindsAServerThatAnswers) {
    ServerProcess s;
    uint16_t port = FreePort();
    ASSERT_TRUE(s.Start({"--bind", "127.0.0.1", "--port", std::to_string(port), "--log", "log.txt",
                         "--answer-search"}));
    Begin("127.0.0.12", 1); // the server's port is not known to the client yet
    NetConfig.server_port = port;
    ListNode head = {1, nullptr, nullptr, nullptr};
    NodeList list = {&head, &head, 0};
    EXPECT_FALSE(ServerSearch(&list));
    ASSERT_EQ(list.count, 1u);
    ServerEntry *e = static_cast<ServerEntry *>(head.data);
    EXPECT_EQ(e->sv_dt.max_count, 8);
    EXPECT_EQ(e->sv_dt.cur_count, 0);
    EXPECT_EQ(std::string(e->sv_name), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(NetToHost16(ServerAddr.sin_port), port);
    FreeList(&list);
    // The search moved ServerAddr to the server: a log-in now reaches it.
    EXPECT_EQ(Login(), 2);
}

TEST_F(Lib, SearchAnsweredByTwoPeersListsBothAndAddressesTheLast) {
    Peer first;
    Peer second("127.0.0.14");
    Begin("127.0.0.13", first.sock.Port());
    std::thread answer([&] {
        RelayPacket req;
        if (first.sock.Recv(&req) != PACKET_SIZE || req.code != 500) return;
        unsigned char a[5] = {1, 8, 0, 0, 1}, b[5] = {2, 8, 0, 0, 1};
        first.SendTo(ClientAddr, a, 5);
        // The second answer only once the first has been taken, so they come in this order.
        for (long long end = NowMs() + Limit(WAIT_MS); NowMs() < end; SleepMs(5)) {
            LockEnter(ClientLock);
            bool taken = ServerAddr.sin_port == first.sock.self.sin_port;
            LockLeave(ClientLock);
            if (taken) break;
        }
        second.SendTo(ClientAddr, b, 5);
    });
    ListNode head = {1, nullptr, nullptr, nullptr};
    NodeList list = {&head, &head, 0};
    EXPECT_FALSE(ServerSearch(&list));
    answer.join();
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(static_cast<ServerEntry *>(head.data)->sv_dt.cur_count, 1);
    EXPECT_EQ(static_cast<ServerEntry *>(head.next->data)->sv_dt.cur_count, 2);
    EXPECT_EQ(ServerAddr.sin_addr, second.sock.self.sin_addr);
    EXPECT_EQ(ServerAddr.sin_port, second.sock.self.sin_port);
    FreeList(&list);
}
