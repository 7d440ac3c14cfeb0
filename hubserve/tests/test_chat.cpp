// The chat server as a real process (hubserve chat-server) with members on loopback, and
// the relay client's subcommands as a user runs them.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "chat.h"
#include "client.h"
#include "server_process.h"

static std::string Cp932(const char *utf8) {
    char out[256];
    int n =
        TextConvert("UTF-8", "CP932", utf8, static_cast<int>(std::strlen(utf8)), out, sizeof out);
    return n < 0 ? std::string("(no conversion)") : std::string(out, n);
}

struct Member {
    Socket s = NO_SOCKET;
    explicit Member(uint16_t port) {
        SockAddr to;
        std::memset(&to, 0, sizeof to);
        to.sin_family = SockFamilyInet();
        to.sin_port = HostToNet16(port);
        AddrFromText("127.0.0.1", &to.sin_addr);
        // Each member from an address of its own (127.0.1.x): the server seats only a few
        // connections per source address.
        static uint32_t sources = 0;
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        src.sin_addr.s_addr = htonl(0x7f000101 + sources++ % 250);
        if (bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0 ||
            connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
            close(fd);
            return;
        }
        s = fd;
    }
    ~Member() { SockClose(s); }
    void Say(const std::string &text) { TcpSendNow(s, text.data(), static_cast<int>(text.size())); }
    // Reads until `want` bytes came, the peer closed, or limit_ms (a whole limit, scaled
    // already) ran out.
    std::string Read(size_t want, int limit_ms = Limit(WAIT_MS)) {
        std::string got;
        long long end = NowMs() + limit_ms;
        while (got.size() < want && NowMs() < end) {
            uint8_t ready;
            if (SockWaitReadable(&s, 1, &ready, static_cast<int>(end - NowMs())) <= 0) continue;
            char buf[2048];
            int n = TcpRecv(s, buf, static_cast<int>(std::min(sizeof buf, want - got.size())));
            if (n <= 0) break;
            got.append(buf, n);
        }
        return got;
    }
    // True when the server closed this connection within limit_ms (scaled already; after any
    // pending bytes).
    bool Closed(int limit_ms = Limit(WAIT_MS)) {
        long long end = NowMs() + limit_ms;
        while (NowMs() < end) {
            uint8_t ready;
            if (SockWaitReadable(&s, 1, &ready, static_cast<int>(end - NowMs())) <= 0) continue;
            char buf[2048];
            int n = TcpRecv(s, buf, sizeof buf);
            if (n <= 0) return true;
        }
        return false;
    }
};

class Chat : public ::testing::Test {
  protected:
    ServerProcess server;
    uint16_t port = 0;
    std::vector<std::unique_ptr<Member>> members;

    void StartServer(bool pty = false) {
        port = FreeTcpPort();
        ASSERT_TRUE(server.Start(
            {"chat-server", "--port", std::to_string(port), "--bind", "127.0.0.1"}, pty, false));
        ASSERT_TRUE(WaitChatServer(port)) << "chat server did not come up";
    }

    Member &Join() {
        members.push_back(std::make_unique<Member>(port));
        Member &m = *members.back();
        EXPECT_EQ(m.Read(CHAT_GREETING_LEN), std::string(CHAT_GREETING, CHAT_GREETING_LEN));
        return m;
    }
};

TEST_F(Chat, NewcomerGetsExactlyTheGreetingBytes) {
    StartServer();
    EXPECT_EQ(Cp932(CHAT_GREETING_UTF8), std::string(CHAT_GREETING, CHAT_GREETING_LEN));
    EXPECT_EQ(Cp932(CHAT_GREETING_UTF8).size(), 38u);
    Member m(port);
    EXPECT_EQ(m.Read(100, Limit(500)), Cp932(CHAT_GREETING_UTF8)); // nothing more follows
}

TEST_F(Chat, TextReachesEveryMemberSenderIncluded) {
    StartServer();
    Member &a = Join();
    Member &b = Join();
    Member &c = Join();
    std::string hello = Cp932("やあ, hello");
    b.Say(hello);
    for (Member *m : {&a, &b, &c})
        EXPECT_EQ(m->Read(hello.size()), hello);
}

TEST_F(Chat, WhatARelayCarries) {
    StartServer();
    Member &a = Join();
    Member &b = Join();
    struct {
        std::string sent, relayed;
    } table[] = {
        {std::string("ab\0cd", 5), "ab"},
        {std::string(1024, 'x'), std::string(1024, 'x')},
        {"byebye? no: not first", "byebye? no: not first"},
    };
    for (auto &t : table) {
        a.Say(t.sent);
        EXPECT_EQ(b.Read(t.relayed.size()), t.relayed);
        EXPECT_EQ(a.Read(t.relayed.size()), t.relayed);
        EXPECT_EQ(b.Read(1, Limit(200)), ""); // nothing after it
    }
}

TEST_F(Chat, ByeIsRelayedThenTheSenderIsDisconnected) {
    StartServer();
    Member &a = Join();
    Member &b = Join();
    Member &c = Join();
    a.Say("bye all");
    for (Member *m : {&a, &b, &c})
        EXPECT_EQ(m->Read(7), "bye all");
    EXPECT_TRUE(a.Closed());
    b.Say("still here");
    EXPECT_EQ(c.Read(10), "still here");
    EXPECT_EQ(b.Read(10), "still here");
}

TEST_F(Chat, AMemberThatClosesIsRemovedAndOthersGoOn) {
    StartServer();
    Member &a = Join();
    Member &b = Join();
    members.push_back(std::make_unique<Member>(port));
    Member &c = *members.back();
    c.Read(CHAT_GREETING_LEN);
    SockClose(c.s);
    c.s = NO_SOCKET;
    SleepMs(100);
    a.Say("one");
    EXPECT_EQ(b.Read(3), "one");
    EXPECT_EQ(a.Read(3), "one");
}

TEST_F(Chat, ConnectionBeyondTheFullSetIsGreetedAndClosed) {
    StartServer();
    for (int i = 0; i < 63; i++)
        Join();
    Member extra(port);
    EXPECT_EQ(extra.Read(CHAT_GREETING_LEN), std::string(CHAT_GREETING, CHAT_GREETING_LEN));
    EXPECT_TRUE(extra.Closed());
    members[62]->Say("last");
    EXPECT_EQ(members[0]->Read(4), "last");
    EXPECT_EQ(members[62]->Read(4), "last");
}

TEST_F(Chat, AMemberThatNeverReadsIsDroppedNotWaitedFor) {
    StartServer();
    Member &deaf = Join();
    Member &talker = Join();
    Member &listener = Join();
    std::string text(1024, 'z');
    // Far more than the deaf member's socket buffers and the server's send buffer for it can
    // hold (a few MB on loopback): a relay that waited for it would stall here. Each text comes
    // back within the server's deliberate pause for the deaf member (up to CHAT_PAUSE_MS, once
    // its queue passes the half mark) and a scaled margin.
    const int relay_limit = AfterBound(CHAT_PAUSE_MS);
    for (int i = 0; i < 12000; i++) {
        talker.Say(text);
        ASSERT_EQ(talker.Read(text.size(), relay_limit).size(), text.size())
            << "relay stalled at " << i;
        ASSERT_EQ(listener.Read(text.size(), relay_limit).size(), text.size())
            << "relay stalled at " << i;
    }
    // The deaf member was dropped: its connection ends (by a reset) short of all that was said.
    size_t got = deaf.Read(64u << 20).size();
    EXPECT_LT(got, 12000u * 1024u);
    EXPECT_TRUE(deaf.Closed());
}

// 0: SIGTERM, 1: SIGINT, 2: Escape typed at the server's terminal (after another key).
class ChatStop : public Chat, public ::testing::WithParamInterface<int> {};

TEST_P(ChatStop, SendsTheNoticeClosesEverythingAndEndsWithOne) {
    int how = GetParam();
    StartServer(how == 2);
    Member &a = Join();
    Member &b = Join();
    if (how == 0) server.Signal(SIGTERM);
    if (how == 1) server.Signal(SIGINT);
    if (how == 2) {
        server.Type("q");
        EXPECT_EQ(server.WaitExit(1500), -1) << "another key stopped it";
        server.Type("\x1b");
    }
    std::string notice = Cp932(CHAT_NOTICE_UTF8);
    EXPECT_EQ(notice, std::string(CHAT_NOTICE, CHAT_NOTICE_LEN));
    EXPECT_EQ(notice.size(), 25u);
    for (Member *m : {&a, &b}) {
        EXPECT_EQ(m->Read(notice.size()), notice);
        EXPECT_TRUE(m->Closed());
    }
    EXPECT_EQ(server.WaitExit(), 1);
    Member late(port);
    EXPECT_EQ(late.s, NO_SOCKET) << "the listening socket is closed";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ChatStop, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int> &i) {
        return std::string(i.param == 0 ? "sigterm" : i.param == 1 ? "sigint" : "escape");
    });

// --- the relay client's subcommands ---

TEST(Subcommands, TwoClientsSeeEachOthersStatesThroughTheServer) {
    ServerProcess server;
    ASSERT_TRUE(server.Start());
    std::string port = std::to_string(server.port);
    ServerProcess a, b;
    ASSERT_TRUE(
        a.Start({"client", "--server", "127.0.0.1", "--server-port", port, "--bind", "127.0.0.2",
                 "--port", "0", "--ch-no", "1", "--count", "20", "--rate", "20"},
                false, false));
    ASSERT_TRUE(b.Start({"client", "--server", "127.0.0.1", "--server-port", port, "--bind",
                         "127.0.0.3", "--port", "0", "--count", "20", "--rate", "20"},
                        false, false));
    EXPECT_EQ(a.WaitExit(10000), 0);
    EXPECT_EQ(b.WaitExit(10000), 0);
    int ida = a.WaitLine("^login id=[23]$", 0), idb = b.WaitLine("^login id=[23]$", 0);
    ASSERT_GE(ida, 0);
    ASSERT_GE(idb, 0);
    std::string a_id = a.lines[ida].substr(9), b_id = b.lines[idb].substr(9);
    EXPECT_NE(a_id, b_id);
    EXPECT_GE(a.WaitLine("^recv code=" + b_id + " state from=" + b_id + " ch_no=0$", 0), 0);
    EXPECT_GE(b.WaitLine("^recv code=" + a_id + " state from=" + a_id + " ch_no=1$", 0), 0);
    EXPECT_GE(server.WaitLine("ID>" + a_id + "\t.*logout$"), 0);
}

TEST(Subcommands, ClientWithoutServerFailsToLogIn) {
    ServerProcess a;
    const std::string port = std::to_string(FreePort());
    ASSERT_TRUE(a.Start({"client", "--server", "127.0.0.1", "--server-port", port, "--bind",
                         "127.0.0.4", "--port", "0"},
                        false, false));
    // It asks for LOGIN_WAIT_MS, then gives up.
    EXPECT_EQ(a.WaitExit(static_cast<int>(LOGIN_WAIT_MS) + WAIT_MS), 1);
    EXPECT_GE(a.WaitLine("^login failed: no answer from 127\\.0\\.0\\.1:" + port +
                             " within 4 s \\(no server there, or it is full\\)$",
                         0),
              0);
}

TEST(Subcommands, SearchFindsOnlyAServerThatAnswersSearches) {
    for (bool answers : {true, false}) {
        ServerProcess server;
        std::vector<std::string> args = {
            "--bind", "127.0.0.1", "--port", std::to_string(FreePort()), "--log", "log.txt"};
        if (answers) args.push_back("--answer-search");
        ASSERT_TRUE(server.Start(args));
        ServerProcess search;
        ASSERT_TRUE(search.Start({"search", "--to", "127.0.0.1", "--server-port", args[3], "--bind",
                                  "127.0.0.5", "--port", "0"},
                                 false, false));
        // A search takes answers for 5 s, then lists them.
        EXPECT_EQ(search.WaitExit(5000 + WAIT_MS), answers ? 0 : 1);
        if (answers)
            EXPECT_GE(search.WaitLine(
                          "^server 127\\.0\\.0\\.1:" + args[3] + " cur_count=0 max_count=8$", 0),
                      0);
        else
            EXPECT_GE(search.WaitLine("^no server$", 0), 0);
    }
}

TEST(Subcommands, ThreeChatClientsTalkInTheirTerminalsEncoding) {
    ServerProcess server;
    uint16_t port = FreeTcpPort();
    ASSERT_TRUE(server.Start({"chat-server", "--port", std::to_string(port), "--bind", "127.0.0.1"},
                             false, false));
    ASSERT_TRUE(WaitChatServer(port)) << "chat server did not come up";
    ServerProcess c[3];
    for (ServerProcess &p : c) {
        ASSERT_TRUE(p.Start({"chat-client", "127.0.0.1", "--port", std::to_string(port)}, false,
                            false, true));
        EXPECT_GE(p.WaitLine("^こんにちわ,サーバです\\.byeでおわります$"), 0);
    }
    c[1].Type("こんにちは みなさん\n");
    for (ServerProcess &p : c)
        EXPECT_GE(p.WaitLine("^こんにちは みなさん$"), 0);
    c[2].Type("bye\n");
    for (ServerProcess &p : c)
        EXPECT_GE(p.WaitLine("^bye$"), 0);
    EXPECT_EQ(c[2].WaitExit(), 0);
    EXPECT_GE(c[2].WaitLine("^\\(disconnected\\)$", 0), 0);
    c[0].CloseInput();
    EXPECT_EQ(c[0].WaitExit(), 0);
    server.Signal(SIGTERM);
    EXPECT_GE(c[1].WaitLine("^bey! サーバ強制終了通知！$"), 0);
    EXPECT_EQ(server.WaitExit(), 1);
}

// Ctrl-C or SIGTERM on the command-line client: it logs out before it goes, so its slot is
// free at once instead of after the 30-second time-out.
TEST(Subcommands, ClientStoppedBySignalLogsOutFirst) {
    ServerProcess server;
    ASSERT_TRUE(server.Start());
    int n = 0;
    for (int sig : {SIGINT, SIGTERM}) {
        std::string ip = "127.0.0." + std::to_string(20 + n++);
        ServerProcess c;
        ASSERT_TRUE(c.Start({"client", "--server", "127.0.0.1", "--server-port",
                             std::to_string(server.port), "--bind", ip, "--port", "0", "--count",
                             "1000000", "--rate", "1"},
                            false, false));
        ASSERT_GE(c.WaitLine("^login id=2$", 5000), 0) << "signal " << sig;
        c.Signal(sig);
        EXPECT_EQ(c.WaitExit(5000), 0) << "signal " << sig;
        EXPECT_GE(server.WaitLine("\taddr>" + ip + "\tID>2\t.*logout$"), 0) << "signal " << sig;
    }
    EXPECT_EQ(server.CountLines("timeout$"), 0);
}

// A code page 932 character cut in two by the receives: the chat client keeps the first
// byte until the second comes, and shows the text whole. A stand-in server sends the
// greeting in two parts, the cut inside サ, and the second part only once the client has
// shown the first.
TEST(Subcommands, ChatClientShowsACharacterCutBetweenTwoReceives) {
    StandInChat chat;
    ASSERT_TRUE(chat.Start());
    ServerProcess &c = chat.client;
    const Socket peer = chat.peer;
    // "こんにちわ," is 11 bytes; byte 12 is the first of サ's two.
    const int cut = 12;
    ASSERT_EQ(TcpSendNow(peer, CHAT_GREETING, cut), cut);
    long long end = NowMs() + Limit(WAIT_MS);
    while (c.partial != "こんにちわ," && NowMs() < end)
        c.Drain(20);
    EXPECT_EQ(c.partial, "こんにちわ,")
        << "the whole characters before the cut, and nothing else yet";
    ASSERT_EQ(TcpSendNow(peer, CHAT_GREETING + cut, CHAT_GREETING_LEN - cut),
              CHAT_GREETING_LEN - cut);
    EXPECT_GE(c.WaitLine("^こんにちわ,サーバです\\.byeでおわります$", 5000), 0);
    // A half-width katakana is one byte, not the first of two: shown at once.
    std::string kana = Cp932("ｱ");
    ASSERT_EQ(kana.size(), 1u);
    ASSERT_EQ(TcpSendNow(peer, kana.data(), 1), 1);
    EXPECT_GE(c.WaitLine("^ｱ$", 5000), 0);
    c.CloseInput();
    EXPECT_EQ(c.WaitExit(5000), 0);
}

// --- the member set, without sockets ---

TEST(MemberSet, AddUpToSixtyFourDeleteClosesTheGap) {
    MemberSet set;
    MemberClear(&set);
    EXPECT_EQ(set.count, 0u);
    for (int i = 0; i < 70; i++)
        MemberAdd(100 + i, &set);
    EXPECT_EQ(set.count, 64u);
    EXPECT_EQ(set.sock[63], 163);
    MemberDelete(999, &set); // not in the set
    EXPECT_EQ(set.count, 64u);
    MemberDelete(101, &set);
    EXPECT_EQ(set.count, 63u);
    EXPECT_EQ(set.sock[0], 100);
    EXPECT_EQ(set.sock[1], 102);
    EXPECT_EQ(set.sock[62], 163);
    MemberDelete(100, &set);
    MemberDelete(163, &set);
    EXPECT_EQ(set.count, 61u);
    EXPECT_EQ(set.sock[0], 102);
    EXPECT_EQ(set.sock[60], 162);
}
