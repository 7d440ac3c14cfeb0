// Soak of the relay: the real hubserve on 127.0.0.1 and eight clients on 127.0.0.2..9, each
// sending state datagrams at 60 Hz, with churn every minute (one client logs out, one falls
// silent and is timed out by the server, both log in again). Every state datagram carries a
// serial number; the test knows who is registered when it sends it, and checks that each
// one reached exactly those clients, once. The server's resident memory and its open file
// descriptors are sampled from /proc and must stay flat after the warm-up.
//
//   hub_soak_tests [--seconds=N]   (default 60; HUB_SOAK_SECONDS works too)
//
// Membership changes happen only while every client holds its sends and the relays in
// flight have drained, so "registered at that time" is never ambiguous: a datagram is sent
// either wholly before or wholly after a log-in, a log-out or a time-out.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server_process.h"

namespace {

int SoakSeconds = 60;

constexpr int SLOTS = 8;
constexpr int RATE_HZ = 60;
constexpr int32_t SERIAL_MARK = 0x50414b53; // in state.i2, so a stray datagram is told apart
#ifdef __SANITIZE_THREAD__
// ThreadSanitizer's runtime keeps filling each thread's access history for the first half
// minute or so at this load (some 40 kB a second in the receive loop, which sends the relays
// too), then reuses it. That is the runtime's memory, not the server's: under it the warm-up
// lasts four sixths of the run, which still leaves both log-ins again and the relays after
// the time-out to be measured.
constexpr long long WARM_SIXTHS = 4;
#else
constexpr long long WARM_SIXTHS = 1;
#endif

long ProcStatusKb(int pid, const char *field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(f, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

int OpenFds(int pid) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        n++;
    return ec ? -1 : n;
}

struct Slot {
    std::unique_ptr<TestClient> client;
    int32_t id = 0;       // 0 while not registered
    bool sending = false; // registered and not silent
    long long last_send_ms = 0;
};

// What one state datagram should have done.
struct Expect {
    uint8_t members;         // slots registered when it was sent
    uint8_t got = 0;         // slots that received it
    uint8_t dup_allowed = 0; // slots allowed one more copy (the relay after a time-out)
    uint8_t dup_got = 0;
};

class Soak : public ::testing::Test {
  protected:
    ServerProcess server;
    Slot slots[SLOTS];
    std::vector<Expect> sent; // by serial
    int32_t last_serial = -1; // the last datagram the server was sent
    long logout_relays_expected = 0, logout_relays_got = 0;
    long unexpected = 0; // datagrams no rule accounts for
    long duplicates = 0; // copies beyond what a rule allows
    long relays_received = 0;

    uint8_t Members() const {
        uint8_t m = 0;
        for (int i = 0; i < SLOTS; i++)
            if (slots[i].id) m |= uint8_t(1u << i);
        return m;
    }

    void Take(int slot, const RelayPacket &p, int len) {
        const uint8_t bit = uint8_t(1u << slot);
        if (len != PACKET_SIZE) {
            unexpected++;
            return;
        }
        if (p.code >= 2 && p.code <= 9 && p.state.i2 == SERIAL_MARK && p.state.i1 >= 0 &&
            p.state.i1 < static_cast<int32_t>(sent.size())) {
            relays_received++;
            Expect &e = sent[p.state.i1];
            if (!(e.members & bit)) {
                unexpected++;
            } else if (!(e.got & bit)) {
                e.got |= bit;
            } else if ((e.dup_allowed & bit) && !(e.dup_got & bit)) {
                e.dup_got |= bit;
            } else {
                duplicates++;
            }
            return;
        }
        if (p.code > 200 && p.code < 300 && p.state.i2 == SERIAL_MARK) {
            relays_received++;
            logout_relays_got++;
            return;
        }
        unexpected++;
    }

    // Reads whatever has arrived at every client, waiting up to wait_ms for the first.
    void Pump(int wait_ms) {
        pollfd fds[SLOTS];
        for (int i = 0; i < SLOTS; i++)
            fds[i] = {static_cast<int>(slots[i].client->sock), POLLIN, 0};
        if (poll(fds, SLOTS, wait_ms) <= 0) return;
        for (int i = 0; i < SLOTS; i++) {
            if (!(fds[i].revents & POLLIN)) continue;
            unsigned char buf[2048];
            for (;;) {
                ssize_t n = recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n < 0) break;
                RelayPacket p;
                std::memset(&p, 0, sizeof p);
                std::memcpy(&p, buf, n < PACKET_SIZE ? n : PACKET_SIZE);
                Take(i, p, static_cast<int>(n));
            }
        }
    }

    // Drains until nothing has arrived for quiet_ms (scaled).
    void Settle(int quiet_ms = 150) {
        long long end = NowMs() + Limit(WAIT_MS);
        long before;
        do {
            before = relays_received + unexpected + duplicates;
            Pump(Limit(quiet_ms));
        } while (before != relays_received + unexpected + duplicates && NowMs() < end);
    }

    void SendStates() {
        for (int i = 0; i < SLOTS; i++) {
            if (!slots[i].sending) continue;
            RelayPacket p = MakePacket(slots[i].id, i % 3, static_cast<uint8_t>(0x40 + i));
            p.state.i1 = static_cast<int32_t>(sent.size());
            p.state.i2 = SERIAL_MARK;
            p.state.i3 = i;
            sent.push_back(Expect{Members()});
            last_serial = p.state.i1;
            slots[i].last_send_ms = NowMs();
            slots[i].client->Send(p);
        }
    }

    bool Login(int i) {
        Settle();
        slots[i].client->Send(MakePacket(0, i % 3, 0x3c));
        long long end = NowMs() + Limit(WAIT_MS);
        while (NowMs() < end) {
            RelayPacket r;
            int n = slots[i].client->Recv(&r, 100);
            if (n == PACKET_SIZE && r.code > 100 && r.code < 200) {
                slots[i].id = r.code - 100;
                slots[i].sending = true;
                return true;
            }
            if (n >= 0) unexpected++;
        }
        return false;
    }

    void Logout(int i) {
        Settle();
        RelayPacket p = MakePacket(200 + slots[i].id, i % 3, 0x3d);
        p.state.i2 = SERIAL_MARK;
        slots[i].id = 0;
        slots[i].sending = false;
        for (int k = 0; k < SLOTS; k++)
            logout_relays_expected += slots[k].id ? 1 : 0;
        slots[i].client->Send(p);
        Settle();
    }

    // Waits (still receiving) until the server reports the silent client's time-out, then lets
    // the relay that follows it arrive.
    bool AwaitTimeout(int i) {
        Settle();
        char ip[32];
        std::snprintf(ip, sizeof ip, "addr>127\\.0\\.0\\.%d\t", 2 + i);
        const std::string re = std::string(ip) + ".*\ttimeout$";
        // Nothing is read meanwhile: nobody sends, and the relay that follows the time-out must
        // not be taken before the line that allows it has been seen.
        if (server.WaitLine(re, 10000, server.lines.size()) < 0) return false;
        slots[i].id = 0;
        // The server relays the silent client's log-out, with its last state, to the clients
        // that remain.
        logout_relays_expected += __builtin_popcount(Members());
        Settle();
        return true;
    }

    // Sends at RATE_HZ until the time `until_ms`, receiving all the while.
    void Run(long long until_ms, long long origin, long long *tick) {
        while (NowMs() < until_ms) {
            long long now = NowMs();
            long long due = origin + *tick * 1000 / RATE_HZ;
            if (now >= due) {
                SendStates();
                // After a pause, or when the machine fell behind, go on from now instead of sending
                // the missed ticks in a burst.
                long long next = (*tick) + 1;
                long long behind = (now - origin) * RATE_HZ / 1000;
                *tick = next > behind ? next : behind + 1;
                due = origin + *tick * 1000 / RATE_HZ;
            }
            long long wait = due - NowMs();
            Pump(static_cast<int>(wait < 0 ? 0 : wait > 5 ? 5 : wait));
        }
    }
};

TEST_F(Soak, EightClientsAtSixtyHertzWithChurn) {
    ASSERT_TRUE(server.Start());
    for (int i = 0; i < SLOTS; i++) {
        slots[i].client =
            std::make_unique<TestClient>("127.0.0." + std::to_string(2 + i), server.port);
        int big = 1 << 21;
        setsockopt(static_cast<int>(slots[i].client->sock), SOL_SOCKET, SO_RCVBUFFORCE, &big,
                   sizeof big);
    }
    for (int i = 0; i < SLOTS; i++)
        ASSERT_TRUE(Login(i)) << "slot " << i;

    const long long start = NowMs();
    const long long end = start + SoakSeconds * 1000LL;
    // The warm-up: the first sixth of the run (two thirds under ThreadSanitizer), at most a minute.
    const long long warm =
        start + std::min<long long>(60000, SoakSeconds * 1000LL * WARM_SIXTHS / 6);
    long rss_warm = -1, rss_min = 1L << 40, rss_max = 0, rss_end = -1;
    int fds_warm = -1, fds_end = -1;
    long long tick = 0, next_sample = warm;

    auto sample = [&] {
        long rss = ProcStatusKb(server.pid, "VmRSS");
        if (rss_warm < 0) {
            rss_warm = rss;
            fds_warm = OpenFds(server.pid);
        }
        rss_min = std::min(rss_min, rss);
        rss_max = std::max(rss_max, rss);
    };
    auto run_until = [&](long long t) {
        t = std::min(t, end);
        while (NowMs() < t) {
            Run(std::min(t, next_sample), start, &tick);
            if (NowMs() >= next_sample) {
                sample();
                next_sample += 1000;
            }
        }
    };

    int timeouts = 0, logouts = 0, relogins = 0;
    for (int minute = 0; NowMs() < end; minute++) {
        const long long m0 = start + minute * 60000LL;
        const int leaver = (2 * minute) % SLOTS, silent = (2 * minute + 1) % SLOTS;
        // A cycle needs its 30-second silence and the time-out; a run too short for one only sends.
        if (end - m0 < 55000) {
            run_until(end);
            break;
        }
        run_until(m0 + 5000);
        Logout(leaver);
        logouts++;
        run_until(m0 + 10000);
        slots[silent].sending = false;
        // The server drops it 29 to 31 s after its last datagram arrived. The others keep
        // sending until 2.5 s before the earliest of those moments, counted from the datagram
        // itself rather than from the minute's plan, which a stall of this process could have
        // pushed back: every relay meant for it must have arrived before it is dropped.
        run_until(slots[silent].last_send_ms + 26500);
        ASSERT_TRUE(AwaitTimeout(silent)) << "client in slot " << silent << " was not timed out";
        timeouts++;
        run_until(m0 + 45000);
        ASSERT_TRUE(Login(leaver));
        run_until(m0 + 50000);
        ASSERT_TRUE(Login(silent));
        relogins += 2;
        run_until(m0 + 60000);
    }
    Settle();
    rss_end = ProcStatusKb(server.pid, "VmRSS");
    fds_end = OpenFds(server.pid);
    if (rss_warm < 0) sample();
    rss_min = std::min(rss_min, rss_end);
    rss_max = std::max(rss_max, rss_end);

    long expected = 0, lost = 0;
    for (const Expect &e : sent) {
        expected += __builtin_popcount(e.members);
        lost += __builtin_popcount(e.members & ~e.got);
        lost += __builtin_popcount(e.dup_allowed & ~e.dup_got);
    }
    server.Drain(100);
    const int send_errors = server.CountLines("^error sendto");

    std::printf("soak: %d s, %zu state datagrams sent, %ld relays expected, %ld relays received, "
                "%ld lost, %ld unexpected, %ld duplicate; logouts %d (relayed %ld of %ld), "
                "time-outs %d, log-ins again %d; VmRSS kB warm %ld end %ld (min %ld max %ld); "
                "fds warm %d end %d; sendto errors %d\n",
                SoakSeconds, sent.size(), expected, relays_received, lost, unexpected, duplicates,
                logouts, logout_relays_got, logout_relays_expected, timeouts, relogins, rss_warm,
                rss_end, rss_min, rss_max, fds_warm, fds_end, send_errors);
    RecordProperty("states_sent", static_cast<int>(sent.size()));
    RecordProperty("lost", static_cast<int>(lost));
    RecordProperty("rss_warm_kb", static_cast<int>(rss_warm));
    RecordProperty("rss_end_kb", static_cast<int>(rss_end));

    EXPECT_GT(sent.size(), static_cast<size_t>(SoakSeconds * RATE_HZ * 4));
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(logout_relays_got, logout_relays_expected);
    EXPECT_EQ(send_errors, 0);
    EXPECT_LE(rss_max - rss_min, 1024) << "server memory grew after the warm-up";
    EXPECT_EQ(fds_end, fds_warm) << "server file descriptors changed";

    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitExit(), 0);
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char *env = std::getenv("HUB_SOAK_SECONDS")) SoakSeconds = std::atoi(env);
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) SoakSeconds = std::atoi(argv[i] + 10);
    if (SoakSeconds < 1) SoakSeconds = 1;
    return RUN_ALL_TESTS();
}
