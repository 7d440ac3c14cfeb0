// Faults around the relay server, with the real hubserve on 127.0.0.1: a client that
// vanishes without logging out, and a log file that stops being writable while it runs.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server_process.h"

namespace {

// Adds what reaches the client to `got` until it holds `want`, each datagram awaited up to
// the usual limit.
void Collect(TestClient &c, size_t want, std::vector<RelayPacket> *got) {
    RelayPacket p;
    while (got->size() < want && c.Recv(&p) == PACKET_SIZE)
        got->push_back(p);
}

TEST(Fault, VanishedClientNeverDisturbsTheOthers) {
    ServerProcess server;
    ASSERT_TRUE(server.Start());
    TestClient a("127.0.0.2", server.port), b("127.0.0.3", server.port);
    auto gone = std::make_unique<TestClient>("127.0.0.4", server.port);
    const int id_a = a.Login(), id_b = b.Login(), id_gone = gone->Login();
    ASSERT_EQ(id_a, 2);
    ASSERT_EQ(id_b, 3);
    ASSERT_EQ(id_gone, 4);
    // The third client's socket goes away without a log-out: every relay to it from now on
    // draws an ICMP port unreachable from the local stack.
    gone.reset();
    // Room for every relay of the burst below, so the test's own sockets lose nothing.
    for (TestClient *c : {&a, &b}) {
        int big = 1 << 21;
        setsockopt(static_cast<int>(c->sock), SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
    }

    // In bursts of 20 rounds, each sent once the relays of the one before have come, so that
    // however slowly the server runs, no socket's buffer overflows and nothing is lost on the
    // way but what the server loses.
    constexpr int ROUNDS = 200;
    std::vector<RelayPacket> got_a, got_b;
    for (int i = 0; i < ROUNDS; i++) {
        RelayPacket pa = MakePacket(id_a, 0, 0x61);
        pa.state.i1 = i;
        a.Send(pa);
        RelayPacket pb = MakePacket(id_b, 1, 0x62);
        pb.state.i1 = i;
        b.Send(pb);
        if (i % 20 == 19) {
            Collect(a, 2 * (i + 1), &got_a);
            Collect(b, 2 * (i + 1), &got_b);
        }
    }
    for (std::vector<RelayPacket> *g : {&got_a, &got_b}) {
        const std::vector<RelayPacket> &got = *g;
        ASSERT_EQ(got.size(), 2u * ROUNDS) << "relays lost after a client vanished";
        int next[2] = {0, 0};
        for (const RelayPacket &p : got) {
            ASSERT_TRUE(p.code == id_a || p.code == id_b);
            int k = p.code == id_a ? 0 : 1;
            EXPECT_EQ(p.state.i1, next[k]++) << "relays out of order or repeated";
        }
    }
    // The server still takes newcomers and relays to them.
    TestClient d("127.0.0.5", server.port);
    ASSERT_EQ(d.Login(), 5); // the vanished client still holds id 4 until it times out
    d.Send(MakePacket(5, 2, 0x63));
    RelayPacket p;
    ASSERT_EQ(d.Recv(&p), PACKET_SIZE);
    EXPECT_EQ(p.code, 5);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitExit(), 0);
}

TEST(Fault, LogFileUnwritableMidRunConsoleGoesOn) {
    ServerProcess server;
    ASSERT_TRUE(server.Start());
    TestClient a("127.0.0.2", server.port), b("127.0.0.3", server.port),
        c("127.0.0.4", server.port);
    ASSERT_EQ(a.Login(), 2);
    ASSERT_GE(server.WaitLine("addr>127\\.0\\.0\\.2\tID>2\t.*login$"), 0);
    // The log has its own writer: the line reaches the file after the console's.
    const auto logged = [&](const std::string &what) {
        for (long long end = NowMs() + Limit(WAIT_MS); NowMs() < end; server.Drain(20))
            if (FileText(server.log).find(what) != std::string::npos) return true;
        return FileText(server.log).find(what) != std::string::npos;
    };
    ASSERT_TRUE(logged("addr>127.0.0.2\t"));

    // A directory where the log file was: no open for appending can succeed, not even as root.
    const std::string aside = server.log + ".aside";
    std::filesystem::rename(server.log, aside);
    std::filesystem::create_directory(server.log);

    ASSERT_EQ(b.Login(), 3);
    EXPECT_GE(server.WaitLine("addr>127\\.0\\.0\\.3\tID>3\t.*login$"), 0)
        << "the console stopped tracing when the log could not be written";
    // The writer tried the line and said once that the log cannot be written.
    EXPECT_GE(server.WaitLine("log file .* cannot be written"), 0);
    // Relaying goes on.
    b.Send(MakePacket(3, 0, 0x71));
    RelayPacket p;
    ASSERT_EQ(a.Recv(&p), PACKET_SIZE);
    EXPECT_EQ(p.code, 3);
    ASSERT_EQ(b.Recv(&p), PACKET_SIZE);

    // Writable again: the next event reaches the file.
    std::filesystem::remove(server.log);
    std::filesystem::rename(aside, server.log);
    ASSERT_EQ(c.Login(), 4);
    ASSERT_GE(server.WaitLine("addr>127\\.0\\.0\\.4\tID>4\t.*login$"), 0);
    EXPECT_TRUE(logged("addr>127.0.0.4\t")) << "logging did not resume";
    const std::string log = FileText(server.log);
    EXPECT_NE(log.find("addr>127.0.0.2\t"), std::string::npos);
    EXPECT_EQ(log.find("addr>127.0.0.3\t"), std::string::npos) << "a line went where no file was";

    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitExit(), 0);
}

} // namespace
