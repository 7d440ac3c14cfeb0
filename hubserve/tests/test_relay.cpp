// The relay queue with real sockets on loopback: passes started by two threads at once go
// out in the order they were queued, each once, to the clients registered when they are
// taken.
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "relay.h"
#include "unit_fixture.h"
#include "wait_scale.h"

namespace {

// A client socket on 127.0.0.x with the port the system chose.
struct Receiver {
    Socket sock;
    SockAddr self;
    explicit Receiver(const char *ip) {
        sock = UdpOpen();
        self = Addr(ip, 0);
        SockBind(sock, &self);
        SockLocalAddr(sock, &self);
    }
    ~Receiver() { SockClose(sock); }
};

} // namespace

// The receive loop sends the passes of its batches itself while the worker sends those of
// the time-out thread; serials are handed out under NodeLock as the passes are queued, so
// every client must see them all, each once, in rising order.
TEST_F(Unit, PassesOfTheReceiveLoopAndTheTimeOutThreadKeepTheirQueueOrder) {
    constexpr int PER_THREAD = 1500;
    constexpr int TOTAL = 2 * PER_THREAD;
    constexpr int WINDOW = 48; // passes not yet seen by every client, so no socket buffer overflows
    ASSERT_EQ(NetStartup(), 0);
    Socket server = UdpOpen();
    SockAddr self = Addr("127.0.0.1", 0);
    ASSERT_EQ(SockBind(server, &self), 0);
    Receiver clients[2] = {Receiver("127.0.0.2"), Receiver("127.0.0.3")};
    for (Receiver &c : clients) {
        char ip[16];
        AddrToText(c.self.sin_addr, ip);
        ASSERT_GT(Login(ip, NetToHost16(c.self.sin_port)), 0);
    }
    RelayOut = RelayStart;
    ASSERT_EQ(RelayWorkerStart(server), 0);

    int32_t next = 0;         // under NodeLock
    std::atomic<int> seen{0}; // passes every client has received
    std::atomic<bool> give_up{false};
    auto queue_one = [&] {
        for (;;) {
            LockEnter(NodeLock);
            if (next - seen.load() < WINDOW || give_up.load()) break;
            LockLeave(NodeLock);
            std::this_thread::yield();
        }
        RelayPacket p = Packet(2, 0, 0);
        std::memcpy(p.state.bytes, &next, sizeof next);
        next++;
        RelayOut(&p);
        LockLeave(NodeLock);
    };
    // Like the receive loop: batches of one to three passes, each batch sent by this thread.
    std::thread receive_loop([&] {
        RelaySendLater();
        for (int i = 0; i < PER_THREAD;) {
            for (int b = 0; b < 1 + i % 3 && i < PER_THREAD; b++, i++)
                queue_one();
            RelayFlush();
        }
    });
    // Like the time-out scan: its passes are left to the worker.
    std::thread time_out([&] {
        for (int i = 0; i < PER_THREAD; i++)
            queue_one();
    });

    int32_t got[2] = {0, 0};
    int wrong = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Limit(120000));
    while ((got[0] < TOTAL || got[1] < TOTAL) && wrong == 0 &&
           std::chrono::steady_clock::now() < end) {
        Socket socks[2] = {clients[0].sock, clients[1].sock};
        uint8_t ready[2] = {0, 0};
        if (SockWaitReadable(socks, 2, ready, 100) <= 0) continue;
        for (int c = 0; c < 2; c++) {
            if (!ready[c]) continue;
            RelayPacket p;
            SockAddr from;
            if (UdpRecvFrom(clients[c].sock, &p, sizeof p, &from, 0) != PACKET_SIZE) continue;
            int32_t serial;
            std::memcpy(&serial, p.state.bytes, sizeof serial);
            EXPECT_EQ(serial, got[c]) << "client " << c;
            if (serial != got[c]) wrong++;
            got[c] = serial + 1;
        }
        seen.store(got[0] < got[1] ? got[0] : got[1]);
    }
    give_up.store(true);
    receive_loop.join();
    time_out.join();
    RelayWorkerStop();
    SockClose(server);
    EXPECT_EQ(got[0], TOTAL);
    EXPECT_EQ(got[1], TOTAL);
    EXPECT_EQ(RelayDropped(), 0);
}

// A pass goes to the clients registered when it is taken from the queue, which for the
// receive loop is after its whole batch was handled: a client that left meanwhile gets
// nothing, one that came meanwhile gets the pass, and a stranger's datagram queues nothing.
TEST_F(Unit, APassReachesTheClientsRegisteredWhenItIsTaken) {
    const int WAIT = Limit(WAIT_MS);
    ASSERT_EQ(NetStartup(), 0);
    Socket server = UdpOpen();
    SockAddr self = Addr("127.0.0.1", 0);
    ASSERT_EQ(SockBind(server, &self), 0);
    Receiver a("127.0.0.2"), b("127.0.0.3"), c("127.0.0.4"), stranger("127.0.0.5");
    auto port = [](const Receiver &r) { return NetToHost16(r.self.sin_port); };
    int32_t id_a = Login("127.0.0.2", port(a));
    int32_t id_b = Login("127.0.0.3", port(b));
    ASSERT_GT(id_a, 0);
    ASSERT_GT(id_b, 0);
    RelayOut = RelayStart;
    ASSERT_EQ(RelayWorkerStart(server), 0);

    // One batch of the receive loop, then a marker pass after which nothing else may come.
    int32_t id_c = 0;
    std::thread receive_loop([&] {
        RelaySendLater();
        Send("127.0.0.2", port(a), Packet(id_a, 0, 0x11));
        Send("127.0.0.5", port(stranger), Packet(id_a, 0, 0x22)); // another's id, unregistered
        Send("127.0.0.3", port(b), Packet(200 + id_b, 0, 0x33));  // b leaves
        id_c = Login("127.0.0.4", port(c));                       // c comes
        RelayFlush();
        Send("127.0.0.2", port(a), Packet(id_a, 0, 0x77));
        RelayFlush();
    });
    receive_loop.join();
    ASSERT_GT(id_c, 0);

    // What one client received up to the marker, as (code, fill byte) pairs.
    auto received = [&](Receiver &r) {
        std::vector<std::pair<int32_t, int>> got;
        for (;;) {
            RelayPacket p;
            SockAddr from;
            if (UdpRecvFrom(r.sock, &p, sizeof p, &from, WAIT) != PACKET_SIZE) break;
            got.emplace_back(p.code, p.state.bytes[8]);
            if (p.state.bytes[8] == 0x77) break;
        }
        return got;
    };
    std::vector<std::pair<int32_t, int>> expected = {
        {id_a, 0x11}, {200 + id_b, 0x33}, {id_a, 0x77}};
    EXPECT_EQ(received(a), expected);
    EXPECT_EQ(received(c), expected);
    RelayPacket p;
    SockAddr from;
    EXPECT_EQ(UdpRecvFrom(b.sock, &p, sizeof p, &from, 0), -2) << "a client that left got a pass";
    EXPECT_EQ(UdpRecvFrom(stranger.sock, &p, sizeof p, &from, 0), -2);
    RelayWorkerStop();
    SockClose(server);
}
