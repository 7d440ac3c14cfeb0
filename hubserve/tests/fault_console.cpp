// A console that takes no output: the server's standard output is a pipe that nobody reads
// while two thousand clients log in and out. The relay, the log-ins and SIGTERM must not wait
// for it; the log file gets every line; the lines the console missed are counted.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "server_process.h"

namespace {

// A log-in that looks past relays: the log-out c sent just before may be relayed after this
// log-in is handled when both come in one batch, and then reaches c itself.
int LoginPastRelays(TestClient &c) {
    c.Send(MakePacket(0, 0, 0x3c));
    RelayPacket r;
    while (c.Recv(&r) == PACKET_SIZE)
        if (r.code > 100 && r.code < 200) return r.code - 100;
    return 0;
}

// Logs `cycles` clients in and out one after another from c, and checks every 100 cycles that
// a state from a still reaches b. Fails the test when a log-in or a relay does not come.
// a and b say nothing else, so the checks also keep them alive: on a slow machine 100 cycles
// can outlast the 30-second time-out, so a check also comes once 5 s have passed.
void Churn(TestClient &a, TestClient &b, TestClient &c, int id_a, int id_b, int cycles,
           int *relays) {
    long long last_check = NowMs();
    for (int i = 0; i < cycles; i++) {
        int id = LoginPastRelays(c);
        ASSERT_GT(id, 0) << "log-in " << i << " not answered while the console was blocked";
        c.Send(MakePacket(200 + id));
        if (i % 100 == 0 || NowMs() - last_check > 5000) {
            last_check = NowMs();
            // Each state differs from the last: the relay does not pass the same bytes twice.
            const auto fill = static_cast<uint8_t>(*relays);
            b.Send(MakePacket(id_b, 0, fill));
            a.Send(MakePacket(id_a, 0, fill));
            RelayPacket p;
            // c's log-outs and b's own state reach b too: a state of a's is what the wait is for.
            int got = -1;
            do
                got = b.Recv(&p);
            while (got == PACKET_SIZE && p.code != id_a);
            ASSERT_EQ(got, PACKET_SIZE) << "relay " << i << " lost while the console was blocked";
            (*relays)++;
        }
    }
}

TEST(Fault, ConsoleThatTakesNothingStopsNothing) {
    ServerProcess server;
    ASSERT_TRUE(server.Start());
    TestClient a("127.0.0.2", server.port), b("127.0.0.3", server.port),
        c("127.0.0.4", server.port);
    const int id_a = a.Login();
    ASSERT_EQ(id_a, 2);
    const int id_b = b.Login();
    ASSERT_EQ(id_b, 3);
    ASSERT_GE(server.WaitLine("ID>3\t.*login$"), 0);
    const size_t seen = server.lines.size();

    // Nobody reads the pipe from here: 4,000 event lines are far more than it (64 KiB) and the
    // server's queue (OUTPUT_QUEUE_LINES) hold together.
    int relays = 0;
    Churn(a, b, c, id_a, id_b, 2000, &relays);
    EXPECT_GE(relays, 20);

    // Reading again: what the queue kept comes, then how many lines it had to leave out.
    ASSERT_GE(server.WaitLine("^[0-9]+ lines not shown: the console was not taking output$",
                              WAIT_MS, seen),
              0);
    // The count comes once the console's queue is empty, which can happen while the log's
    // writer is still handing it the last events: those are shown after the count.
    int shown = 0;
    long missed = 0;
    for (long long end = NowMs() + Limit(WAIT_MS);; server.Drain(20)) {
        shown = server.CountLines("addr>127\\.0\\.0\\.4\t.*(login|logout)$");
        std::smatch m;
        missed = 0;
        for (size_t i = seen; i < server.lines.size(); i++)
            if (std::regex_match(server.lines[i], m, std::regex("^([0-9]+) lines not shown.*")))
                missed += std::stol(m[1]);
        if (shown + missed >= 4000 || NowMs() >= end) break;
    }
    EXPECT_GT(missed, 0);
    EXPECT_EQ(shown + missed, 4000) << "console lines neither shown nor counted";
    // The file has them all, each whole (its writer may still be behind the console's).
    std::regex line("\\n[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}\taddr>127\\.0\\.0\\.4\tprot>[0-9]+\tID>"
                    "4\tch_name>sira\t(login|logout)(?=\\n)");
    long in_file = 0;
    for (long long end = NowMs() + Limit(WAIT_MS); in_file < 4000 && NowMs() < end;
         server.Drain(20)) {
        const std::string log = LogText(server.log);
        in_file = std::distance(std::sregex_iterator(log.begin(), log.end(), line),
                                std::sregex_iterator());
    }
    EXPECT_EQ(in_file, 4000);

    // Blocked again, then stopped: the stop must not wait for the console.
    Churn(a, b, c, id_a, id_b, 1000, &relays);
    long long t0 = NowMs();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitExit(1000), 0) << "SIGTERM did not end a server whose console was blocked";
    EXPECT_LT(NowMs() - t0, Limit(1000));
}

} // namespace
