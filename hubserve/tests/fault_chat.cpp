// Faults around the chat server (hubserve chat-server on 127.0.0.1): a full set and one
// connection more, members that reset their connection, a member that never reads, and
// random bytes. Each time the members that behave must go on getting every text.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chat.h"
#include "chat_read.h"
#include "server_process.h"

namespace {

constexpr int GREETING_LEN = 38;

// How long a text may take to come back from the server: while a member's queue is more than
// half full the server reads no new text for up to CHAT_PAUSE_MS, on purpose, and any relay
// may meet such a pause; then the usual scaled wait.
int RelayLimit() {
    return AfterBound(CHAT_PAUSE_MS);
}

struct Member {
    int fd = -1;
    ~Member() {
        if (fd >= 0) close(fd);
    }
    // Reads until `want` bytes came, the peer closed, or limit_ms passed (a whole limit, scaled
    // already: Limit(...) or RelayLimit()).
    std::string Read(size_t want, int limit_ms, bool *closed = nullptr) {
        return ReadChat(fd, want, limit_ms, closed);
    }
    // Reads until `text` has come (whatever came before it), the peer closed, or limit_ms
    // (scaled already) passed; true when it came.
    bool ReadThrough(const std::string &text, int limit_ms) {
        std::string got;
        long long end = NowMs() + limit_ms;
        while (got.find(text) == std::string::npos) {
            long long left = end - NowMs();
            if (left <= 0) return false;
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            got.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    void Send(const std::string &s) const {
        ASSERT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
    }
};

class ChatFault : public ::testing::Test {
  protected:
    ServerProcess server;
    uint16_t port = 0;

    void SetUp() override {
        port = FreeTcpPort();
        ASSERT_TRUE(server.Start(
            {"chat-server", "--bind", "127.0.0.1", "--port", std::to_string(port)}, false, false));
        ASSERT_TRUE(WaitChatServer(port)) << "the chat server did not come up";
    }

    int sources = 0; // members so far: each connects from an address of its own

    bool Connect(Member *m, int rcvbuf) {
        m->fd = socket(AF_INET, SOCK_STREAM, 0);
        if (rcvbuf > 0) setsockopt(m->fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        // From 127.0.1.x: the server seats only a few connections per source address.
        sockaddr_in src{};
        src.sin_family = AF_INET;
        src.sin_addr.s_addr = htonl(0x7f000101 + static_cast<uint32_t>(sources++ % 250));
        if (bind(m->fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(0x7f000001);
        return connect(m->fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }

    // A member that has joined: connected and greeted.
    void Join(Member *m, int rcvbuf = 0) {
        ASSERT_TRUE(Connect(m, rcvbuf));
        ASSERT_EQ(m->Read(GREETING_LEN, Limit(WAIT_MS)).size(), static_cast<size_t>(GREETING_LEN));
    }

    // A text from `from` reaches every member listed, whole.
    void ExpectRelayed(const Member &from, const std::vector<Member *> &to,
                       const std::string &text) {
        from.Send(text);
        for (size_t i = 0; i < to.size(); i++)
            EXPECT_EQ(to[i]->Read(text.size(), RelayLimit()), text) << "member " << i;
    }

    void TearDown() override {
        server.Signal(SIGTERM);
        EXPECT_EQ(server.WaitExit(), 1); // the chat server always ends with status 1
    }
};

TEST_F(ChatFault, SixtyThreeMembersAndOneMore) {
    std::vector<Member> members(63);
    std::vector<Member *> all;
    for (Member &m : members) {
        Join(&m);
        all.push_back(&m);
    }
    // The set is full: the 64th connection is greeted and closed instead of left unheard.
    Member extra;
    ASSERT_TRUE(Connect(&extra, 0));
    bool closed = false;
    EXPECT_EQ(extra.Read(GREETING_LEN + 1, Limit(WAIT_MS), &closed).size(),
              static_cast<size_t>(GREETING_LEN));
    EXPECT_TRUE(closed) << "a connection the full set cannot hold was left open";
    ExpectRelayed(members[0], all, "all sixty-three");
    ExpectRelayed(members[62], all, "the last one too");
    // A member leaving makes room again.
    members[10].Send("bye");
    for (Member *m : all)
        EXPECT_EQ(m->Read(3, RelayLimit()), "bye");
    Member late;
    Join(&late);
    all.erase(all.begin() + 10);
    all.push_back(&late);
    ExpectRelayed(late, all, "room again");
}

TEST_F(ChatFault, MembersThatResetTheirConnection) {
    Member a, b, c, d;
    Join(&a);
    Join(&b);
    Join(&c);
    Join(&d);
    // b and d vanish with a reset (linger 0) instead of an orderly close.
    for (Member *m : {&b, &d}) {
        linger l = {1, 0};
        setsockopt(m->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close(m->fd);
        m->fd = -1;
    }
    ExpectRelayed(a, {&a, &c}, "after the resets");
    ExpectRelayed(c, {&a, &c}, "and back");
    // A reset that comes while the server is sending to the member.
    Member e;
    Join(&e);
    a.Send("to e as well");
    linger l = {1, 0};
    setsockopt(e.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(e.fd);
    e.fd = -1;
    EXPECT_EQ(a.Read(12, RelayLimit()), "to e as well");
    EXPECT_EQ(c.Read(12, RelayLimit()), "to e as well");
    ExpectRelayed(c, {&a, &c}, "still here");
}

TEST_F(ChatFault, MemberThatNeverReadsDoesNotStallTheOthers) {
    Member talker, listener, sleeper;
    Join(&talker);
    Join(&listener);
    Join(&sleeper, 4096); // reads nothing from here on
    // Twice what the kernel lets the server buffer for one peer (4 MB at most here), in steps
    // that the two others read as they come. Each step ends its line, so that the server
    // relays it at once rather than hold its tail for more of the line.
    const std::string step = std::string(31999, 'x') + "\n";
    const int steps = 8 * 1024 * 1024 / static_cast<int>(step.size());
    // A step comes back within the server's pause for the sleeper (its queue passes the half
    // mark on the way) and a scaled margin: a server that waited for the sleeper instead would
    // fail one of these reads.
    long long start = NowMs();
    for (int i = 0; i < steps; i++) {
        talker.Send(step);
        ASSERT_EQ(talker.Read(step.size(), RelayLimit()), step) << "step " << i;
        ASSERT_EQ(listener.Read(step.size(), RelayLimit()), step) << "step " << i;
    }
    // And all of it within bounds: one pause (the sleeper's, once) and the relaying itself.
    EXPECT_LT(NowMs() - start, Limit(120000));
    // The sleeper was dropped once the server could not hand it more: draining it ends in a
    // close, short of everything that was relayed.
    bool closed = false;
    size_t total = 0;
    for (;;) {
        size_t n = sleeper.Read(1 << 16, Limit(WAIT_MS), &closed).size();
        total += n;
        if (closed || n == 0) break;
    }
    EXPECT_TRUE(closed) << "the member that never read is still in the set";
    EXPECT_LT(total, static_cast<size_t>(steps) * step.size());
    ExpectRelayed(listener, {&talker, &listener}, "still going");
}

TEST_F(ChatFault, RandomBytes) {
    Member a, b, c;
    Join(&a);
    Join(&b);
    Join(&c);
    std::mt19937 rng(20061);
    // Random bytes without a NUL (nor a leading "bye"): relayed whole, in order, whatever the
    // receives cut them into.
    std::string sent;
    for (int i = 0; i < 50; i++) {
        std::string chunk(1 + rng() % 900, '\0');
        for (char &ch : chunk)
            ch = static_cast<char>(1 + rng() % 255);
        if (chunk[0] == 'b') chunk[0] = 'B';
        sent += chunk;
        a.Send(chunk);
        SleepMs(2);
    }
    for (Member *m : {&a, &b, &c})
        EXPECT_EQ(m->Read(sent.size(), RelayLimit()), sent);
    // Random bytes with NULs, any length: whatever gets relayed, the server stays up and the
    // members stay in.
    for (int i = 0; i < 50; i++) {
        std::string chunk(1 + rng() % 2000, '\0');
        for (char &ch : chunk)
            ch = static_cast<char>(rng());
        if (chunk.compare(0, 3, "bye") == 0) chunk[0] = 'B';
        b.Send(chunk);
    }
    // Past whatever noise was relayed, a text sent after it reaches every member: all still in.
    c.Send("after the noise");
    for (Member *m : {&a, &b, &c})
        EXPECT_TRUE(m->ReadThrough("after the noise", RelayLimit()));
}

// Bytes without a NUL and without "bye" anywhere: however the receives cut them, the
// relayed stream is the sent one.
std::string Burst(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = static_cast<char>(1 + (i * 7) % 251);
    return s;
}

// Everything readable now, without waiting; closed set when the server has closed.
std::string ReadNow(int fd, bool *closed) {
    std::string got;
    char buf[65536];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) *closed = true;
        return got;
    }
}

// One member's 16 MB burst, with members that read only every 0.2 s and every second: they
// fall far behind, and get every byte all the same, in order. A member that stopped reading
// is dropped. The talker reads its own echo as it sends.
TEST_F(ChatFault, MembersThatReadSlowlyKeepUpWithABurst) {
    Member talker, every_fifth, every_second, stopped;
    Join(&talker);
    Join(&every_fifth);
    Join(&every_second);
    Join(&stopped, 4096);
    const std::string burst = Burst(16u << 20);
    std::atomic<bool> failed{false};
    std::thread sender([&] {
        for (size_t at = 0; at < burst.size() && !failed; at += 65536) {
            size_t n = std::min<size_t>(65536, burst.size() - at);
            if (::send(talker.fd, burst.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
                failed = true;
        }
    });
    // Each reader takes what has come, then waits its interval; all end after the burst, a
    // close, or two minutes (scaled).
    struct Reader {
        Member *m;
        int interval_ms;
        std::string got;
        bool closed = false;
    } readers[] = {{&talker, 0, {}},
                   // A slower build serves its members that much slower: the intervals shrink
                   // with it, so that the server's 2-second pause is still twice a reader's
                   // longest wait measured in the server's own work.
                   {&every_fifth, 200 / WaitScale(), {}},
                   {&every_second, 1000 / WaitScale(), {}}};
    std::vector<std::thread> threads;
    for (Reader &r : readers)
        threads.emplace_back([&r, &burst] {
            long long end = NowMs() + Limit(120000);
            while (r.got.size() < burst.size() && !r.closed && NowMs() < end) {
                if (r.interval_ms > 0)
                    SleepMs(r.interval_ms);
                else {
                    pollfd p = {r.m->fd, POLLIN, 0};
                    poll(&p, 1, 100);
                }
                r.got += ReadNow(r.m->fd, &r.closed);
            }
        });
    sender.join();
    for (std::thread &t : threads)
        t.join();
    EXPECT_FALSE(failed) << "the talker's sends failed";
    for (const Reader &r : readers) {
        EXPECT_FALSE(r.closed) << "member reading every " << r.interval_ms << " ms was dropped";
        EXPECT_EQ(r.got.size(), burst.size()) << "member reading every " << r.interval_ms << " ms";
        EXPECT_TRUE(r.got == burst)
            << "member reading every " << r.interval_ms << " ms got other bytes";
    }
    bool closed = false;
    size_t total = 0;
    for (long long end = NowMs() + Limit(WAIT_MS); !closed && NowMs() < end;)
        total += stopped.Read(1 << 20, Limit(200), &closed).size();
    EXPECT_TRUE(closed) << "the member that stopped reading is still in";
    EXPECT_LT(total, burst.size());
    ExpectRelayed(every_second, {&talker, &every_fifth, &every_second}, "after the burst");
}

// A full set where all but two members stop reading while one floods: each of them is
// dropped once its queue would overflow, so the server's memory stays near 61 queues.
TEST_F(ChatFault, SixtyOneMembersThatStopReadingCostBoundedMemory) {
    std::vector<Member> sleepers(61);
    for (Member &m : sleepers)
        Join(&m, 4096);
    Member talker, listener;
    Join(&talker);
    Join(&listener);
    const std::string burst = Burst(8u << 20);
    std::thread sender([&] {
        for (size_t at = 0; at < burst.size(); at += 65536)
            if (::send(talker.fd, burst.data() + at, std::min<size_t>(65536, burst.size() - at),
                       MSG_NOSIGNAL) < 0)
                return;
    });
    std::string heard, echoed;
    bool closed = false;
    for (long long end = NowMs() + Limit(120000);
         (heard.size() < burst.size() || echoed.size() < burst.size()) && NowMs() < end;) {
        pollfd p[2] = {{listener.fd, POLLIN, 0}, {talker.fd, POLLIN, 0}};
        poll(p, 2, 100);
        heard += ReadNow(listener.fd, &closed);
        echoed += ReadNow(talker.fd, &closed);
    }
    sender.join();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(heard == burst);
    EXPECT_TRUE(echoed == burst);
    for (size_t i = 0; i < sleepers.size(); i++) {
        bool gone = false;
        for (long long end = NowMs() + Limit(WAIT_MS); !gone && NowMs() < end;)
            sleepers[i].Read(1 << 20, Limit(100), &gone);
        EXPECT_TRUE(gone) << "sleeper " << i;
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' own memory (shadow, quarantine) would drown the figure.
#else
    // 61 queues of CHAT_QUEUE_SIZE (1 MiB) at most, and the process itself: far below the
    // 61 x 8 MB an unbounded queue would hold.
    std::ifstream status("/proc/" + std::to_string(server.pid) + "/status");
    std::string line;
    long hwm_kb = -1;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) hwm_kb = std::stol(line.substr(6));
    ASSERT_GT(hwm_kb, 0);
    EXPECT_LT(hwm_kb, (61 + 40) * 1024) << "peak resident memory in kB";
#endif
    ExpectRelayed(listener, {&talker, &listener}, "still going");
}

} // namespace
