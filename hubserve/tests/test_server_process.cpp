// hubserve as a user meets it: a real process on 127.0.0.1, clients on other loopback
// addresses, its console read through a pipe or a pseudo-terminal, its log on disk.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <memory>
#include <regex>

#include "server_process.h"

static const char TIME[] = "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]";

// The next datagram must be this state (sent after datagrams that must have had no effect:
// the server handles datagrams in order, so anything they caused would come first).
static void ExpectNextIs(TestClient &c, const RelayPacket &want) {
    RelayPacket got;
    ASSERT_EQ(c.Recv(&got), PACKET_SIZE);
    EXPECT_EQ(got.code, want.code);
    EXPECT_EQ(0, std::memcmp(&got, &want, sizeof want));
}

static void ExpectSilence(TestClient &c, int ms = 300) {
    RelayPacket got;
    EXPECT_EQ(c.Recv(&got, ms), -1) << "unexpected datagram with code " << got.code;
}

// A started server with n clients on 127.0.0.2, .3, ..., logged in in that order, so they
// hold ids 2, 3, ... Start inside ASSERT_NO_FATAL_FAILURE.
struct ServerWithClients {
    ServerProcess s;
    std::vector<std::unique_ptr<TestClient>> clients;
    void Start(int n) {
        ASSERT_TRUE(s.Start());
        for (int i = 0; i < n; i++)
            clients.push_back(
                std::make_unique<TestClient>("127.0.0." + std::to_string(2 + i), s.port));
        for (int i = 0; i < n; i++)
            ASSERT_EQ(clients[i]->Login(), 2 + i);
    }
    TestClient &operator[](int i) { return *clients[i]; }
};

TEST(Server, StartLineLoginReplyAndLogLines) {
    ServerProcess s;
    ASSERT_TRUE(s.Start());
    std::string port = std::to_string(s.port);
    EXPECT_GE(
        s.WaitLine(std::string("^") + TIME + "\tHOST\taddr=127\\.0\\.0\\.1\tprot=" + port + "$"),
        0);

    TestClient c("127.0.0.2", s.port);
    RelayPacket req = MakePacket(0, 0, 0x2b);
    req.sent_time.wSecond = 33;
    c.Send(req);
    RelayPacket reply;
    ASSERT_EQ(c.Recv(&reply), PACKET_SIZE);
    EXPECT_EQ(reply.code, 102);
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<char *>(&reply) + 4,
                             reinterpret_cast<char *>(&req) + 4, PACKET_SIZE - 4));
    EXPECT_GE(
        s.WaitLine(std::string("^") + TIME + "\taddr>127\\.0\\.0\\.2\tID>2\tch_name>sira\tlogin$"),
        0);

    // A repeated request registers nothing. Within LOGIN_REPEAT_MS of the reply it is not
    // answered; a slow machine may take longer to get here, and then the reply comes again,
    // with the same id.
    c.Send(req);
    RelayPacket again;
    if (c.Recv(&again, 300) >= 0) {
        EXPECT_EQ(again.code, 102) << "a repeated log-in was given another id";
    }
    c.Send(MakePacket(202));
    s.WaitLine("logout$");

    s.Stop();
    ASSERT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.CountLines("login$"), 1);
    std::string log = LogText(s.log);
    std::string cport = std::to_string(c.Port());
    std::regex want(
        std::string("^\n") + TIME + std::string(89, '-') + "\n" + TIME +
        ":[0-9]{3}\taddr>127\\.0\\.0\\.2\tprot>" + cport + "\tID>2\tch_name>sira\tlogin\n" + TIME +
        ":[0-9]{3}\taddr>127\\.0\\.0\\.2\tprot>" + cport + "\tID>2\tch_name>sira\tlogout\n$");
    EXPECT_TRUE(std::regex_match(log, want)) << log;
}

TEST(Server, IdsCountUpAndAFreedIdIsGivenAgain) {
    ServerProcess s;
    ASSERT_TRUE(s.Start());
    TestClient a("127.0.0.2", s.port), b("127.0.0.3", s.port);
    EXPECT_EQ(a.Login(), 2);
    EXPECT_EQ(b.Login(), 3);
    a.Send(MakePacket(202));
    RelayPacket got;
    ASSERT_EQ(b.Recv(&got), PACKET_SIZE);
    EXPECT_EQ(got.code, 202);
    TestClient c("127.0.0.4", s.port), d("127.0.0.5", s.port);
    EXPECT_EQ(c.Login(), 2);
    EXPECT_EQ(d.Login(), 4);
}

TEST(Server, EightClientsAndNoMore) {
    ServerProcess s;
    ASSERT_TRUE(s.Start());
    std::vector<std::unique_ptr<TestClient>> cs;
    for (int i = 0; i < 8; i++) {
        cs.push_back(std::make_unique<TestClient>("127.0.0." + std::to_string(10 + i), s.port));
        EXPECT_EQ(cs.back()->Login(), 2 + i);
    }
    TestClient ninth("127.0.0.30", s.port);
    ninth.Send(MakePacket(0));
    ExpectSilence(ninth);
    // Synchronise on a relay: by then the ninth request has been handled.
    RelayPacket st = MakePacket(2, 0, 0x11);
    cs[0]->Send(st);
    ExpectNextIs(*cs[0], st);
    ASSERT_GE(s.WaitLine("\tID>9\tch_name>sira\tlogin$"), 0);
    s.Drain(200);
    EXPECT_EQ(s.CountLines("login$"), 8);
    EXPECT_EQ(s.CountLines("addr>127\\.0\\.0\\.30"), 0);
}

TEST(Server, StateReachesEveryClientSenderIncluded) {
    ServerWithClients r;
    ASSERT_NO_FATAL_FAILURE(r.Start(3));
    TestClient &a = r[0], &b = r[1], &c = r[2];
    RelayPacket st = MakePacket(3, 1, 0x5e);
    st.state.bytes[42] = 0x99;
    b.Send(st);
    for (TestClient *t : {&a, &b, &c})
        ExpectNextIs(*t, st);
}

TEST(Server, LogoutIsRelayedToThoseThatRemain) {
    ServerWithClients r;
    ASSERT_NO_FATAL_FAILURE(r.Start(3));
    TestClient &a = r[0], &b = r[1], &c = r[2];
    RelayPacket out = MakePacket(202, 2, 0x21);
    a.Send(out);
    ExpectNextIs(b, out);
    ExpectNextIs(c, out);
    ExpectSilence(a);
    EXPECT_GE(r.s.WaitLine("\taddr>127\\.0\\.0\\.2\tID>2\tch_name>masiross\tlogout$"), 0);
    // a is no longer registered: its state goes nowhere.
    a.Send(MakePacket(2));
    RelayPacket st = MakePacket(3, 0, 0x31);
    b.Send(st);
    ExpectNextIs(c, st);
}

TEST(Server, IgnoredCodesAndUnregisteredSendersGetNothing) {
    ServerWithClients r;
    ASSERT_NO_FATAL_FAILURE(r.Start(2));
    ServerProcess &s = r.s;
    TestClient &a = r[0], &b = r[1], stranger("127.0.0.4", s.port);
    for (int32_t code : {1, 10, 200, 300, 500, 101, -5})
        a.Send(MakePacket(code));
    stranger.Send(MakePacket(2));
    stranger.Send(MakePacket(202));
    RelayPacket st = MakePacket(2, 0, 0x42);
    a.Send(st);
    ExpectNextIs(a, st);
    ExpectNextIs(b, st);
    ExpectSilence(stranger, 200);
    ASSERT_GE(s.WaitLine("\tID>3\t.*login$"), 0);
    s.Drain(200);
    EXPECT_EQ(s.CountLines("logout$"), 0);
}

TEST(Server, PartialAndOversizedDatagramsAreDropped) {
    ServerWithClients r;
    ASSERT_NO_FATAL_FAILURE(r.Start(2));
    TestClient &a = r[0], &b = r[1];
    RelayPacket st = MakePacket(2, 0, 0x77);
    a.SendBytes(&st, 0);
    a.SendBytes(&st, 4);
    a.SendBytes(&st, 100);
    unsigned char big[400];
    std::memset(big, 0x77, sizeof big);
    std::memcpy(big, &st.code, 4);
    a.SendBytes(big, sizeof big);
    RelayPacket good = MakePacket(2, 0, 0x78);
    a.Send(good);
    ExpectNextIs(b, good);
}

TEST(Server, NobodySpeaksOrLeavesForAnother) {
    ServerWithClients r;
    ASSERT_NO_FATAL_FAILURE(r.Start(2));
    ServerProcess &s = r.s;
    TestClient &a = r[0], &b = r[1];
    a.Send(MakePacket(3, 0, 0x13)); // a state claiming to be b's
    a.Send(MakePacket(203));        // b's log-out, sent by a
    RelayPacket st = MakePacket(3, 0, 0x14);
    b.Send(st); // b is still there and its own state still goes out
    ExpectNextIs(a, st);
    ExpectNextIs(b, st);
    ASSERT_GE(s.WaitLine("\tID>3\t.*login$"), 0);
    s.Drain(200);
    EXPECT_EQ(s.CountLines("logout$"), 0);
}

TEST(Server, UnknownCharacterNumberShowsThePlaceholder) {
    ServerProcess s;
    ASSERT_TRUE(s.Start());
    TestClient a("127.0.0.2", s.port);
    ASSERT_EQ(a.Login(77), 2);
    EXPECT_GE(s.WaitLine("\tID>2\tch_name>unknown\tlogin$"), 0);
}

// Stops: the order of the lines, exit status 0, and no need for traffic.
TEST(Server, StopsOnSigintAndSigterm) {
    for (int sig : {SIGINT, SIGTERM}) {
        // Windows has no SIGTERM, and Wine's ends a program at once; its SIGINT is Ctrl+C.
        if (sig == SIGTERM && WindowsBuild()) continue;
        ServerProcess s;
        ASSERT_TRUE(s.Start());
        TestClient a("127.0.0.2", s.port);
        ASSERT_EQ(a.Login(), 2);
        s.Signal(sig);
        ASSERT_EQ(s.WaitExit(), 0) << "signal " << sig;
        int shut = s.WaitLine("^Shutdown Server!$", 0);
        int tshut = s.WaitLine("^TimeOutProgramShutdown$", 0);
        EXPECT_GE(shut, 0);
        EXPECT_GE(tshut, 0);
        ExpectSilence(a, 100); // shutdown sends nothing to the clients
    }
}

// A stop signal that comes as soon as the start line is out, before the threads run, is
// not lost either.
TEST(Server, StopSignalDuringStartUpIsKept) {
    for (int sig : {SIGINT, SIGTERM}) {
        if (sig == SIGTERM && WindowsBuild()) continue; // as above
        ServerProcess s;
        ASSERT_TRUE(s.Start({}, false, false));
        ASSERT_GE(s.WaitLine("\tHOST\taddr="), 0);
        s.Signal(sig);
        ASSERT_EQ(s.WaitExit(), 0) << "signal " << sig;
        EXPECT_GE(s.WaitLine("^Shutdown Server!$", 0), 0);
    }
}

TEST(Server, EndKeyOnTheTerminalStopsItEscapeDoesNot) {
    // Wine's console on a pseudo-terminal echoes the keys and passes no End key on.
    if (WindowsBuild()) GTEST_SKIP() << "needs a real Windows console";
    for (const char *end : {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}) {
        ServerProcess s;
        ASSERT_TRUE(s.Start({}, true));
        s.Type("x\x1b"); // a stray key and Escape alone: no stop
        EXPECT_EQ(s.WaitExit(500), -1);
        s.Type(end);
        ASSERT_EQ(s.WaitExit(), 0) << "sequence " << end + 1;
        EXPECT_GE(s.WaitLine("^Shutdown Server!$", 0), 0);
        EXPECT_GE(s.WaitLine("^TimeOutProgramShutdown$", 0), 0);
    }
}

TEST(Server, TwoRunsAppendTwoHeaders) {
    ServerProcess s1;
    ASSERT_TRUE(s1.Start());
    std::string log = s1.log;
    s1.Stop();
    ASSERT_EQ(s1.WaitExit(), 0);
    ServerProcess s2;
    ASSERT_TRUE(
        s2.Start({"--bind", "127.0.0.1", "--port", std::to_string(FreePort()), "--log", log}));
    s2.Stop();
    ASSERT_EQ(s2.WaitExit(), 0);
    std::string h = std::string("\n") + TIME + std::string(89, '-') + "\n";
    std::string text = LogText(log);
    EXPECT_TRUE(std::regex_match(text, std::regex("^" + h + h + "$"))) << text;
}

// A bad command line, of the server or of a subcommand, names the argument at fault on
// standard error, then the usage, and exits 2 without starting anything.
TEST(Server, CommandLine) {
    struct {
        std::vector<std::string> args;
        int status;
        std::string why; // "" for --help: the usage on standard output
    } table[] = {
        {{"--help"}, 0, ""},
        {{"--frobnicate"}, 2, "unknown argument '--frobnicate'"},
        {{"clinet"}, 2, "unknown argument 'clinet'"},
        {{"--port"}, 2, "--port needs a value"},
        {{"--port", "0"}, 2, "--port wants a number from 1 to 65535 (given '0')"},
        {{"--port", "70000"}, 2, "(given '70000')"},
        {{"--port", "12x"}, 2, "(given '12x')"},
        {{"--bind", "not-an-address"},
         2,
         "--bind wants an IPv4 address such as 192.168.0.10 (given 'not-an-address')"},
        {{"--log", ""}, 2, "--log needs a file name"},
        {{"client"}, 2, "client needs --server ADDR"},
        {{"client", "--server", "127.0.0.1", "--rate", "0"},
         2,
         "--rate wants a number from 1 to 1000 (given '0')"},
        {{"search", "--to", "255.255.255"}, 2, "--to wants an IPv4 address"},
        {{"search", "--ch"}, 2, "unknown argument '--ch'"},
        {{"chat-server", "127.0.0.1"}, 2, "chat-server takes no address"},
        {{"chat-server", "--port", "0"}, 2, "--port wants a number from 1 to 65535 (given '0')"},
        {{"chat-client"}, 2, "chat-client needs HOST"},
        {{"chat-client", "localhost"},
         2,
         "HOST wants an IPv4 address such as 192.168.0.10 (given 'localhost')"},
    };
    for (auto &t : table) {
        SCOPED_TRACE(t.args[0] + (t.args.size() > 1 ? " " + t.args[1] : ""));
        ServerProcess s;
        ASSERT_TRUE(s.Start(t.args, false, false));
        EXPECT_EQ(s.WaitExit(), t.status);
        std::string err = s.ErrText();
        if (t.why.empty()) {
            EXPECT_EQ(err.find("usage: hubserve"), std::string::npos) << err;
            EXPECT_GE(s.WaitLine("^usage: hubserve", 0), 0);
        } else {
            EXPECT_EQ(err.rfind("hubserve: ", 0), 0u) << err;
            size_t at = err.find(t.why);
            EXPECT_NE(at, std::string::npos) << err;
            EXPECT_NE(err.find("\nusage: hubserve", at), std::string::npos) << err;
        }
    }
}

TEST(Server, BindFailureEndsWithStatusOne) {
    // 127.0.0.1 at a port another socket holds: the bind cannot succeed.
    TestClient holder("127.0.0.1", 1);
    ServerProcess s;
    ASSERT_TRUE(
        s.Start({"--bind", "127.0.0.1", "--port", std::to_string(holder.Port())}, false, false));
    EXPECT_EQ(s.WaitExit(), 1);
    // The address, the port and the system's reason.
    EXPECT_GE(s.WaitLine("^bind: 127\\.0\\.0\\.1:" + std::to_string(holder.Port()) + ": " +
                             AddressInUse() + "$",
                         0),
              0);
}

TEST(Server, DefaultAddressOnLoopbackIsPointedOut) {
    ServerProcess s;
    ASSERT_TRUE(s.Start({"--port", std::to_string(FreePort()), "--log", "log.txt"}, false, false));
    int start = s.WaitLine("\tHOST\taddr=");
    if (start < 0) {
        s.Stop();
        s.WaitExit();
        GTEST_SKIP() << "the host name's address cannot be bound here";
    }
    std::smatch m;
    std::regex_search(s.lines[start], m, std::regex("addr=([0-9.]+)"));
    bool loopback = m[1].str().rfind("127.", 0) == 0;
    // The note comes before the threads start.
    ASSERT_GE(s.WaitLine("^TimeOutProgramSetup$"), 0);
    EXPECT_EQ(s.CountLines("is a loopback address.*--bind") == 1, loopback);
    s.Stop();
    EXPECT_EQ(s.WaitExit(), 0);
}

// The one real time-out: a silent client goes after about 30 s while a client that sends a
// state every second stays, and the time-out line names the silent client's own character,
// not that of the last datagram, which came from the client that stayed (character 2). A
// host that never logged in sends a
// forged state and log-out after each of the talker's states: what the time-out relays is
// the silent client's own log-out, never the stranger's bytes.
TEST(Server, SilentClientTimesOutTalkingClientStays) {
    ServerProcess s;
    ASSERT_TRUE(s.Start());
    TestClient quiet("127.0.0.2", s.port), talker("127.0.0.3", s.port),
        stranger("127.0.0.9", s.port);
    ASSERT_EQ(quiet.Login(1), 2);
    ASSERT_EQ(talker.Login(1), 3);
    RelayPacket st = MakePacket(3, 2, 0x50);
    int line = -1;
    bool forged_seen = false;
    // The talker sends a state every second or so (every few in a slow build) until the line
    // comes, 30 s after the log-in; the limit leaves room for a slow build.
    uint16_t sends = 0;
    for (long long end = NowMs() + Limit(40000); line < 0 && NowMs() < end;) {
        st.sent_time.wSecond = sends++; // as a client's clock moves on between its states
        talker.Send(st);
        RelayPacket got;
        // The talker's own state comes back first: the forged datagrams follow it.
        if (talker.Recv(&got, 2000) == PACKET_SIZE && got.state.bytes[0] == 0xee)
            forged_seen = true;
        stranger.Send(MakePacket(3, 2, 0xee));
        stranger.Send(MakePacket(202, 2, 0xee));
        while (talker.Recv(&got, 0) >= 0)
            if (got.state.bytes[0] == 0xee) forged_seen = true;
        line = s.WaitLine("timeout$", 1000);
    }
    ASSERT_GE(line, 0) << "no time-out within " << Limit(40000) / 1000 << " s";
    EXPECT_TRUE(std::regex_search(
        s.lines[line], std::regex("\taddr>127\\.0\\.0\\.2\tID>2\tch_name>usoda\ttimeout$")))
        << s.lines[line];
    s.Drain(300);
    EXPECT_EQ(s.CountLines("timeout$"), 1);
    // The remaining client hears the silent one leave: its log-out, with the state of its
    // last datagram (the log-in request, character 1).
    RelayPacket got;
    bool left = false;
    while (talker.Recv(&got, left ? 300 : WAIT_MS) == PACKET_SIZE) {
        if (got.code == 202 && got.state.ch_no == 1 && got.state.bytes[0] == 0x3c) left = true;
        if (got.state.bytes[0] == 0xee) forged_seen = true;
    }
    EXPECT_TRUE(left) << "the time-out was not relayed as the client's log-out";
    EXPECT_FALSE(forged_seen) << "a stranger's datagram was relayed";
    // The log has the same event, with milliseconds and port (its writer may come after the
    // console's).
    const std::regex event(std::string(TIME) + ":[0-9]{3}\taddr>127\\.0\\.0\\.2\tprot>" +
                           std::to_string(quiet.Port()) + "\tID>2\tch_name>usoda\ttimeout\n");
    bool logged = false;
    for (long long end = NowMs() + Limit(WAIT_MS); !logged && NowMs() < end; s.Drain(20))
        logged = std::regex_search(LogText(s.log), event);
    EXPECT_TRUE(logged || std::regex_search(LogText(s.log), event));
}
