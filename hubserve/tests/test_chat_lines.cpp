// The chat server relays each member's text by whole lines: a real hubserve chat-server on
// loopback, members that write their lines in pieces cut anywhere (inside code page 932
// characters too), at the same time; and the rule that decides what goes out, without sockets.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chat.h"
#include "chat_lines.h"
#include "chat_read.h"
#include "server_process.h"

namespace {

struct Talker {
    int fd = -1;
    ~Talker() {
        if (fd >= 0) close(fd);
    }
    // Connects from 127.0.2.<source> (the server seats few connections per address) and
    // reads the greeting.
    bool Join(uint16_t port, int source) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        src.sin_addr.s_addr = htonl(0x7f000200u + static_cast<uint32_t>(source));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(0x7f000001);
        if (bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0 ||
            connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
            return false;
        return Read(CHAT_GREETING_LEN, Limit(WAIT_MS)) ==
               std::string(CHAT_GREETING, CHAT_GREETING_LEN);
    }
    bool Send(const std::string &s) const {
        return send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    // Reads until `want` bytes came, the server closed (*closed), or limit_ms (scaled already).
    std::string Read(size_t want, int limit_ms, bool *closed = nullptr) const {
        return ReadChat(fd, want, limit_ms, closed);
    }
    // True when the server closes this connection within limit_ms, whatever comes first.
    bool Closed(int limit_ms) const {
        bool closed = false;
        for (long long end = NowMs() + limit_ms; !closed && NowMs() < end;)
            Read(1 << 16, static_cast<int>(std::max(1LL, end - NowMs())), &closed);
        return closed;
    }
};

class ChatLines : public ::testing::Test {
  protected:
    ServerProcess server;
    uint16_t port = 0;
    int sources = 1;

    void SetUp() override {
        port = FreeTcpPort();
        ASSERT_TRUE(server.Start(
            {"chat-server", "--bind", "127.0.0.1", "--port", std::to_string(port)}, false, false));
        ASSERT_TRUE(WaitChatServer(port)) << "the chat server did not come up";
    }
    void TearDown() override {
        server.Signal(SIGTERM);
        EXPECT_EQ(server.WaitExit(), 1);
    }
    void Join(Talker *t) { ASSERT_TRUE(t->Join(port, sources++)); }
};

// Code page 932 pieces a line is made of: ASCII, two-byte characters (one with a trail byte in
// the ASCII range, one whose trail byte is a backslash), and a one-byte half-width katakana.
const char *const PIECES[] = {
    "a",       " ", "\x82\xa0" /* あ */, "\x83\x41" /* ア */, "\x83\x5c" /* ソ */, "\xb1" /* ｱ */,
    "\x88\x9f" /* 亜 */};

// Member m's line i: "m<m> <i> " and characters, at most 1,024 bytes with its line end (so
// never cut for length), some with CR LF.
std::string LineOf(int m, int i, std::mt19937 &rng) {
    std::string s = "m" + std::to_string(m) + " " + std::to_string(i) + " ";
    size_t len = 1 + rng() % 1000;
    while (s.size() < len)
        s += PIECES[rng() % (sizeof PIECES / sizeof PIECES[0])];
    s += (i % 3 == 0) ? "\r\n" : "\n";
    if (s.size() > static_cast<size_t>(CHAT_TEXT_MAX)) s = s.substr(0, 20) + "\n";
    return s;
}

// Four members send 250 lines each at once, every member's text written in pieces of random
// length that cut lines and characters anywhere. Every line each member receives is one sent
// line, whole; each member's lines come in the order sent; none is missing.
TEST_F(ChatLines, ABurstFromFourMembersArrivesAsWholeLines) {
    constexpr int MEMBERS = 4, LINES = 250;
    Talker t[MEMBERS];
    for (Talker &x : t)
        Join(&x);
    std::mt19937 rng(28005);
    std::vector<std::vector<std::string>> sent(MEMBERS);
    std::vector<std::string> text(MEMBERS);
    size_t total = 0;
    for (int m = 0; m < MEMBERS; m++)
        for (int i = 0; i < LINES; i++) {
            sent[m].push_back(LineOf(m, i, rng));
            text[m] += sent[m].back();
            total += sent[m].back().size();
        }
    // Where each write ends: from 1 byte to past a line or two, so that the server's receives
    // end inside lines and inside characters.
    std::vector<std::vector<size_t>> cuts(MEMBERS);
    for (int m = 0; m < MEMBERS; m++)
        for (size_t at = 0; at < text[m].size();) {
            at = std::min(text[m].size(), at + 1 + rng() % 1500);
            cuts[m].push_back(at);
        }
    std::vector<std::string> got(MEMBERS);
    std::vector<std::thread> threads;
    bool failed[MEMBERS] = {};
    for (int m = 0; m < MEMBERS; m++) {
        threads.emplace_back([&, m] {
            size_t from = 0;
            for (size_t to : cuts[m]) {
                if (!t[m].Send(text[m].substr(from, to - from))) failed[m] = true;
                from = to;
            }
        });
        threads.emplace_back([&, m] { got[m] = t[m].Read(total, Limit(60000)); });
    }
    for (std::thread &th : threads)
        th.join();
    for (int m = 0; m < MEMBERS; m++)
        EXPECT_FALSE(failed[m]) << "member " << m << "'s writes failed";
    for (int r = 0; r < MEMBERS; r++) {
        SCOPED_TRACE("receiver " + std::to_string(r));
        EXPECT_EQ(got[r].size(), total);
        int next[MEMBERS] = {};
        int torn = 0;
        std::string first_torn;
        for (size_t at = 0; at < got[r].size();) {
            size_t end = got[r].find('\n', at);
            end = end == std::string::npos ? got[r].size() : end + 1;
            std::string line = got[r].substr(at, end - at);
            at = end;
            int m = -1, i = -1;
            bool whole = std::sscanf(line.c_str(), "m%d %d ", &m, &i) == 2 && m >= 0 &&
                         m < MEMBERS && i == next[m] && i < LINES && line == sent[m][i];
            if (whole) {
                next[m]++;
            } else if (torn++ == 0) {
                first_torn = line;
            }
        }
        EXPECT_EQ(torn, 0) << "first line not as sent: " << first_torn.substr(0, 80);
        for (int m = 0; m < MEMBERS; m++)
            EXPECT_EQ(next[m], LINES) << "lines of member " << m << " received whole and in order";
    }
}

// A member that leaves in the middle of a character: its whole characters still go out, the
// half one is dropped, and the next text the others receive starts clean.
TEST_F(ChatLines, AHalfCharacterLeftByAMemberThatLeavesIsDropped) {
    struct {
        const char *name;
        std::string said, relayed;
    } table[] = {
        {"after a whole character and a lead byte", "ab\x82\xa0\x82", "ab\x82\xa0"},
        {"after a line and a lead byte", "line\nc\xe0", "line\nc"},
        {"after a lone lead byte", "\x9f", ""},
    };
    Talker listener;
    Join(&listener);
    for (auto &t : table) {
        SCOPED_TRACE(t.name);
        {
            Talker leaver;
            Join(&leaver);
            ASSERT_TRUE(leaver.Send(t.said));
        } // closed here, before the server's hold ends
        EXPECT_EQ(listener.Read(t.relayed.size(), Limit(WAIT_MS)), t.relayed);
        Talker other;
        Join(&other);
        ASSERT_TRUE(other.Send("next\n"));
        EXPECT_EQ(listener.Read(5, Limit(WAIT_MS)), "next\n") << "a stray byte came first";
        EXPECT_EQ(other.Read(5, Limit(WAIT_MS)), "next\n");
    }
}

// Text without a line end (a game's text, a terminal in character mode) is held while its
// member may still be writing the line, then goes out: nothing waits for ever.
TEST_F(ChatLines, TextWithoutALineEndGoesOutOnceItsMemberIsQuiet) {
    Talker a, b;
    Join(&a);
    Join(&b);
    long long sent_at = NowMs();
    ASSERT_TRUE(a.Send("hello"));
    EXPECT_EQ(b.Read(5, Limit(WAIT_MS)), "hello");
    // Never before the hold: a later byte could still belong to the line.
    EXPECT_GE(NowMs() - sent_at, CHAT_HOLD_MS - 20);
    EXPECT_EQ(a.Read(5, Limit(WAIT_MS)), "hello");
    // Typed key by key, each key sent as the last one has come back: each goes out on its own,
    // and the member leaves once its line starts with "bye", before any line end.
    ASSERT_TRUE(a.Send("\r\n"));
    EXPECT_EQ(b.Read(2, Limit(WAIT_MS)), "\r\n");
    EXPECT_EQ(a.Read(2, Limit(WAIT_MS)), "\r\n");
    for (const char *key : {"b", "y", "e"}) {
        ASSERT_TRUE(a.Send(key));
        EXPECT_EQ(b.Read(1, Limit(WAIT_MS)), key);
        EXPECT_EQ(a.Read(1, Limit(WAIT_MS)), key);
    }
    EXPECT_TRUE(a.Closed(Limit(WAIT_MS)));
    // A lone first byte of a character waits longer for its second, then goes out too.
    ASSERT_TRUE(b.Send("z\x82"));
    EXPECT_EQ(b.Read(1, Limit(WAIT_MS)), "z");
    EXPECT_EQ(b.Read(1, Limit(WAIT_MS)), "\x82");
}

// "bye" starts a line wherever the line starts: first in a receive, after other lines in the
// same receive, or split between two writes. Nothing the member sends after it goes out.
TEST_F(ChatLines, ByeIsSeenAtTheStartOfAnyLine) {
    struct {
        std::vector<std::string> writes;
        std::string relayed;
        bool leaves;
    } table[] = {
        {{"hello\nbye\nafter\n"}, "hello\nbye\n", true},
        {{"hello\r\nby", "e now\r\nafter\r\n"}, "hello\r\nbye now\r\n", true},
        {{"so long\nbye"}, "so long\nbye", true},
        {{"abye\nbyte\n good bye\n"}, "abye\nbyte\n good bye\n", false},
    };
    Talker listener;
    Join(&listener);
    for (auto &t : table) {
        SCOPED_TRACE(t.relayed);
        Talker a;
        Join(&a);
        std::string all;
        for (const std::string &w : t.writes) {
            ASSERT_TRUE(a.Send(w));
            all += w;
        }
        EXPECT_EQ(listener.Read(t.relayed.size(), Limit(WAIT_MS)), t.relayed);
        EXPECT_EQ(a.Read(t.relayed.size(), Limit(WAIT_MS)), t.relayed);
        if (t.leaves) {
            EXPECT_TRUE(a.Closed(Limit(WAIT_MS)));
        } else {
            ASSERT_TRUE(a.Send("still in\n"));
            EXPECT_EQ(a.Read(9, Limit(WAIT_MS)), "still in\n");
            EXPECT_EQ(listener.Read(9, Limit(WAIT_MS)), "still in\n");
        }
        // Whatever followed the farewell never comes: the listener's next text is its own.
        ASSERT_TRUE(listener.Send("mark\n"));
        EXPECT_EQ(listener.Read(5, Limit(WAIT_MS)), "mark\n");
    }
}

// The rule itself, step by step: what of a member's bytes may go out, and when.
TEST(ChatLineRule, WhatGoesOutAndWhen) {
    const std::string lead_at_end = std::string(1023, 'x') + "\x82\xa0";
    struct {
        const char *name;
        std::string held;
        uint32_t quiet_ms;
        bool ending;
        int out;
        bool farewell;
    } table[] = {
        {"lines go out at once", "one\r\ntwo\nthr", 0, false, 9, false},
        {"a part line waits", "part", CHAT_HOLD_MS - 1, false, 0, false},
        {"a part line goes once quiet", "part", CHAT_HOLD_MS, false, 4, false},
        {"not its lone lead byte", "pa\x82", CHAT_HOLD_MS, false, 2, false},
        {"until that waited longer", "\x82", CHAT_HALF_HOLD_MS, false, 1, false},
        {"1,024 bytes go at once", std::string(1500, 'y'), 0, false, 1024, false},
        {"cut where a character ends", lead_at_end, 0, false, 1023, false},
        {"a leaving member's whole characters", "ab\x82", 0, true, 2, false},
        {"a farewell line ends the piece", "hi\nbye!\nmore\n", 0, false, 8, true},
        {"a farewell without a line end", "bye", CHAT_HOLD_MS, false, 3, true},
        {"bye inside a line is no farewell", "abye\n", 0, false, 5, false},
    };
    for (auto &t : table) {
        SCOPED_TRACE(t.name);
        ChatLine l{};
        std::memcpy(l.buf, t.held.data(), t.held.size());
        l.len = static_cast<int>(t.held.size());
        l.last_ms = 5000;
        bool farewell = false;
        EXPECT_EQ(ChatLineNext(&l, 5000 + t.quiet_ms, t.ending, &farewell), t.out);
        EXPECT_EQ(farewell, t.farewell);
    }
    // A line's head is kept across pieces: "b", "y", "e" relayed one by one make a farewell.
    ChatLine l{};
    bool farewell = false;
    for (char c : std::string("bye")) {
        l.buf[0] = c;
        l.len = 1;
        l.last_ms = 0;
        ASSERT_EQ(ChatLineNext(&l, CHAT_HOLD_MS, false, &farewell), 1);
        EXPECT_EQ(farewell, c == 'e');
        ChatLineTake(&l, 1);
    }
    // The wait a server pass may sleep before a held text is due.
    ChatLine w{};
    w.last_ms = 100;
    EXPECT_EQ(ChatLineWait(&w, 150), -1);
    w.len = 1;
    w.buf[0] = 'q';
    EXPECT_EQ(ChatLineWait(&w, 150), CHAT_HOLD_MS - 50);
    w.buf[0] = '\x82';
    EXPECT_EQ(ChatLineWait(&w, 150), CHAT_HALF_HOLD_MS - 50);
}

} // namespace
