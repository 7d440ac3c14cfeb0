// The handlings of a datagram, the time-out scan and the event lines, without sockets.
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "eventlog.h"
#include "timeout.h"
#include "unit_fixture.h"

static std::string FileText(const std::string &path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST_F(Unit, LoginReplyIsTheRequestWithTheNewCode) {
    RelayPacket req = Packet(0, 1, 0x21);
    req.sent_time.wSecond = 17;
    SockAddr from = Addr("127.0.0.2", 7000);
    DatagramHandle(&req, sizeof req, &from);
    ASSERT_EQ(Replies.size(), 1u);
    EXPECT_EQ(Replies[0].packet.code, 102);
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char *>(&Replies[0].packet) + 4,
                             reinterpret_cast<const char *>(&req) + 4, PACKET_SIZE - 4));
    EXPECT_TRUE(AddrMatch(&Replies[0].to, &from));
    EXPECT_TRUE(Relays.empty()); // a log-in is not relayed
}

// What each code does when it comes from the registered client with id 2.
struct CodeCase {
    int32_t code;
    bool relayed;
    bool leaves;
};

class Codes : public Unit, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(Codes, FromARegisteredClient) {
    const CodeCase &c = GetParam();
    // Seven clients, so the one sending has id 2 and the state range runs to 9.
    for (int i = 0; i < 8; i++)
        Login(("127.0.0." + std::to_string(2 + i)).c_str(), 7000);
    Replies.clear();
    // Make 9 a valid own id: the client with id 9 sends codes 9 and 209.
    const char *ip = (c.code == 9 || c.code == 209) ? "127.0.0.9" : "127.0.0.2";
    RelayPacket p = Packet(c.code);
    Send(ip, 7000, p);
    EXPECT_EQ(Relays.size(), c.relayed ? 1u : 0u) << "code " << c.code;
    if (c.relayed) {
        EXPECT_EQ(Relays[0].code, c.code);
    }
    EXPECT_EQ(AddrList.count, c.leaves ? 8u : 9u) << "code " << c.code;
    EXPECT_TRUE(Replies.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Codes,
                         ::testing::Values(CodeCase{2, true, false}, CodeCase{9, true, false},
                                           CodeCase{202, true, true}, CodeCase{209, true, true},
                                           CodeCase{1, false, false}, CodeCase{10, false, false},
                                           CodeCase{200, false, false}, CodeCase{300, false, false},
                                           CodeCase{500, false, false}, CodeCase{-1, false, false},
                                           CodeCase{101, false, false}, CodeCase{0, false, false}),
                         [](const ::testing::TestParamInfo<CodeCase> &i) {
                             return "code_" + std::string(i.param.code < 0 ? "minus" : "") +
                                    std::to_string(i.param.code < 0 ? -i.param.code : i.param.code);
                         });

TEST_F(Unit, LogoutCodesCoverTheWholeRangeForTheirOwnId) {
    // 201 and 299 are log-outs: the ids 1 and 99 are nobody's here, so they are refused as
    // another's log-out, while the client's own 202 is taken.
    Login("127.0.0.2", 7000);
    for (int32_t code : {201, 299}) {
        Send("127.0.0.2", 7000, Packet(code));
        EXPECT_EQ(AddrList.count, 2u) << code;
    }
    Send("127.0.0.2", 7000, Packet(202));
    EXPECT_EQ(AddrList.count, 1u);
}

TEST_F(Unit, StateUpdatesTheRecordAndIsRelayedAsReceived) {
    Login("127.0.0.2", 7000);
    NowTime.wSecond = 44;
    RelayPacket st = Packet(2, 2, 0x77);
    Send("127.0.0.2", 7000, st);
    ASSERT_EQ(Relays.size(), 1u);
    EXPECT_EQ(0, std::memcmp(&Relays[0], &st, sizeof st));
    ClientRecord *rec = static_cast<ClientRecord *>(StateList.tail->data);
    EXPECT_EQ(rec->state.ch_no, 2);
    EXPECT_EQ(rec->state.bytes[0], 0x77);
    EXPECT_EQ(rec->arrival_time.wSecond, 44);
}

TEST_F(Unit, UnregisteredSendersChangeNothing) {
    Login("127.0.0.2", 7000);
    for (int32_t code : {2, 202}) {
        Send("127.0.0.3", 7000, Packet(code));
        Send("127.0.0.2", 7001, Packet(code));
    }
    EXPECT_TRUE(Relays.empty());
    EXPECT_EQ(AddrList.count, 2u);
}

TEST_F(Unit, DatagramsThatAreNotWholePacketsAreDropped) {
    Login("127.0.0.2", 7000);
    // A short state would otherwise be completed with what the log-in left in RecvPacket.
    RelayPacket st = Packet(2, 0, 0x11);
    for (int len : {0, 4, 100, PACKET_SIZE - 1})
        Send("127.0.0.2", 7000, st, len);
    // The log-in is not followed by a log-in reply for an empty datagram either.
    Send("127.0.0.3", 7000, Packet(0), 0);
    EXPECT_TRUE(Relays.empty());
    EXPECT_EQ(Replies.size(), 1u);
    EXPECT_EQ(AddrList.count, 2u);
}

TEST_F(Unit, NoClientSpeaksOrLeavesForAnother) {
    Login("127.0.0.2", 7000); // id 2
    Login("127.0.0.3", 7000); // id 3
    Send("127.0.0.2", 7000, Packet(3, 0, 0x44));
    Send("127.0.0.2", 7000, Packet(203));
    EXPECT_TRUE(Relays.empty());
    EXPECT_EQ(AddrList.count, 3u);
    ClientRecord *rec3 = static_cast<ClientRecord *>(StateList.tail->data);
    EXPECT_NE(rec3->state.bytes[0], 0x44);
}

TEST_F(Unit, LogoutWritesTheLineRelaysAndRemoves) {
    Login("127.0.0.2", 7000, 1);
    Login("127.0.0.3", 7000, 1);
    ::testing::internal::CaptureStdout();
    Send("127.0.0.2", 7000, Packet(202, 2));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "12:34:05\taddr>127.0.0.2\tID>2\tch_name>masiross\tlogout\n");
    ASSERT_EQ(Relays.size(), 1u);
    EXPECT_EQ(Relays[0].code, 202);
    EXPECT_EQ(AddrList.count, 2u);
}

TEST(TimeOut, ElapsedSecondsCountSecondBoundariesOfTheMonotonicClock) {
    struct {
        uint64_t now_ms, arrival_ms, elapsed;
    } table[] = {{40000, 10000, 30}, {39999, 10000, 29}, {80000, 50000, 30}, {79999, 50000, 29},
                 {5000, 5000, 0},    {60000, 59999, 1},  {59000, 0, 59},     {30000, 0, 30},
                 {89000, 59999, 30}, {70000, 11000, 59}, {100000, 0, 100},   {3600000, 3599999, 1}};
    for (const auto &t : table)
        EXPECT_EQ(ElapsedSeconds(t.now_ms, t.arrival_ms), t.elapsed)
            << t.now_ms << " - " << t.arrival_ms;
}

// A client that arrived at second `arrival` of the monotonic clock is scanned at second
// `now` (of the next minute when it is smaller); the wall clock shows anything meanwhile.
struct ScanCase {
    uint16_t arrival, now;
    bool dropped;
};

class Scan : public Unit, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scan, DropsAtThirtySeconds) {
    NowTick = 1000000 + GetParam().arrival * 1000 + 500;
    Login("127.0.0.2", 7000);
    NowTick =
        1000000 + (GetParam().now + (GetParam().now < GetParam().arrival ? 60 : 0)) * 1000 + 100;
    NowTime.wHour = (NowTime.wHour + 5) % 24; // the wall clock plays no part
    NowTime.wSecond = static_cast<uint16_t>((GetParam().arrival + 31) % 60);
    testing::internal::CaptureStdout();
    TimeOutScan();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(AddrList.count, GetParam().dropped ? 1u : 2u);
    EXPECT_EQ(Relays.size(), GetParam().dropped ? 1u : 0u);
    EXPECT_EQ(out.find("timeout") != std::string::npos, GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(Table, Scan,
                         ::testing::Values(ScanCase{10, 40, true}, ScanCase{10, 39, false},
                                           ScanCase{50, 20, true}, ScanCase{50, 19, false},
                                           ScanCase{0, 59, true}, ScanCase{7, 7, false}),
                         [](const ::testing::TestParamInfo<ScanCase> &i) {
                             return "arrival" + std::to_string(i.param.arrival) + "_now" +
                                    std::to_string(i.param.now);
                         });

// The log-out a time-out relays for the client whose last datagram was `last`.
static RelayPacket LogoutOf(RelayPacket last, int32_t id) {
    last.code = 200 + id;
    std::memset(last.state.pad, 0, sizeof last.state.pad);
    return last;
}

static bool SameBytes(const RelayPacket &a, const RelayPacket &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(Unit, TwoSilentClientsGoInOneScanEachWithLineAndRelay) {
    NowTime.wSecond = 10;
    NowTick = 10000;
    Login("127.0.0.2", 7000, 1);
    Login("127.0.0.3", 7000, 0);
    NowTime.wSecond = 20;
    NowTick = 20000;
    Login("127.0.0.4", 7000, 0);
    // The last datagram is a state from the third client, with character 2: each line still
    // names the timed-out client's own character, from its record.
    Send("127.0.0.4", 7000, Packet(4, 2, 0x66));
    Relays.clear();
    NowTime.wSecond = 41;
    NowTick = 41000;
    testing::internal::CaptureStdout();
    TimeOutScan();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "12:34:41\taddr>127.0.0.2\tID>2\tch_name>usoda\ttimeout\n"
                   "12:34:41\taddr>127.0.0.3\tID>3\tch_name>sira\ttimeout\n");
    EXPECT_EQ(AddrList.count, 2u);
    EXPECT_EQ(ServerCount()->cur_count, 1);
    // Each relay is that client's log-out, with the state of its last datagram (here its
    // log-in request).
    ASSERT_EQ(Relays.size(), 2u);
    EXPECT_TRUE(SameBytes(Relays[0], LogoutOf(Packet(0, 1), 2)));
    EXPECT_TRUE(SameBytes(Relays[1], LogoutOf(Packet(0, 0), 3)));
}

TEST_F(Unit, StatesKeepAClientAlive) {
    NowTick = 0;
    Login("127.0.0.2", 7000);
    for (uint64_t sec = 1; sec < 120; sec++) {
        NowTick = sec * 1000;
        // As a client sends them: each with its own sent_time.
        RelayPacket p = Packet(2);
        p.sent_time.wSecond = static_cast<uint16_t>(sec % 60);
        p.sent_time.wMinute = static_cast<uint16_t>(sec / 60);
        Send("127.0.0.2", 7000, p);
        TimeOutScan();
    }
    EXPECT_EQ(AddrList.count, 2u);
}

// The same bytes from the same client again are a loop or a forgery: not relayed, and no
// sign of life. A state that differs in any byte, its sent_time included, is relayed.
TEST_F(Unit, AByteIdenticalRepeatIsNeitherRelayedNorALifeSign) {
    NowTick = 1000;
    Login("127.0.0.2", 7000);
    RelayPacket p = Packet(2, 0, 0x21);
    Relays.clear();
    NowTick = 2000;
    Send("127.0.0.2", 7000, p);
    ASSERT_EQ(Relays.size(), 1u);
    ClientEntry *e = EntryOf(StateList.tail);
    EXPECT_EQ(e->arrival_tick, 2000u);
    NowTick = 20000;
    Send("127.0.0.2", 7000, p);
    EXPECT_EQ(Relays.size(), 1u) << "the same bytes were relayed again";
    EXPECT_EQ(e->arrival_tick, 2000u) << "the repeat kept the client alive";
    // Other bytes between two equal ones: the second is new again relative to the last relayed.
    RelayPacket q = p;
    q.sent_time.wMilliseconds ^= 1;
    Send("127.0.0.2", 7000, q);
    Send("127.0.0.2", 7000, p);
    ASSERT_EQ(Relays.size(), 3u);
    EXPECT_EQ(e->arrival_tick, 20000u);
    // The server has not been told of it for 30 s by anything but repeats: gone.
    NowTick = 40000;
    Send("127.0.0.2", 7000, p);
    NowTick = 50000;
    testing::internal::CaptureStdout();
    TimeOutScan();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(AddrList.count, 1u);
}

TEST_F(Unit, CycleScansOnlyWhenTheSecondMovedAndSomeoneIsThere) {
    uint64_t scanned = NowTick / 1000;
    NowTick = 50000; // long after: a scan would run if anyone were registered
    TimeOutCycle(&scanned);
    EXPECT_EQ(scanned, 5u) << "no client: no scan";

    NowTick = 5000;
    Login("127.0.0.2", 7000);
    scanned = 5;
    NowTick = 5900;
    TimeOutCycle(&scanned);
    EXPECT_EQ(scanned, 5u) << "same second: no scan";

    NowTick = 35000;
    testing::internal::CaptureStdout();
    TimeOutCycle(&scanned);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(scanned, 35u);
    EXPECT_EQ(AddrList.count, 1u);
}

TEST_F(Unit, EventLinesOnConsoleAndInTheLog) {
    RecvPacket.state.ch_no = 0;
    SockAddr a = Addr("127.0.0.2", 2007);
    testing::internal::CaptureStdout();
    WriteLog("login", a, 2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "12:34:05\taddr>127.0.0.2\tID>2\tch_name>sira\tlogin\n");
    EXPECT_EQ(FileText(log_path),
              "12:34:05:007\taddr>127.0.0.2\tprot>2007\tID>2\tch_name>sira\tlogin\n");
}

TEST_F(Unit, EventIdsAboveHundredAreFolded) {
    struct {
        int32_t id, shown;
    } table[] = {{105, 5}, {205, 5}, {100, 100}, {2, 2}, {101, 1}, {-3, -3}};
    for (const auto &t : table)
        EXPECT_EQ(LogId(t.id), t.shown) << t.id;
    testing::internal::CaptureStdout();
    WriteLog("logout", Addr("127.0.0.2", 2007), 205);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("\tID>5\t"), std::string::npos);
}

TEST_F(Unit, CharacterNamesAndThePlaceholder) {
    struct {
        int32_t ch_no;
        const char *name;
    } table[] = {{0, "sira"},    {1, "usoda"},    {2, "masiross"},
                 {3, "unknown"}, {-1, "unknown"}, {1000000, "unknown"}};
    for (const auto &t : table) {
        RecvPacket.state.ch_no = t.ch_no;
        testing::internal::CaptureStdout();
        WriteLog("login", Addr("127.0.0.2", 2007), 2);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("\tch_name>") + t.name + "\t"), std::string::npos) << out;
    }
}

TEST_F(Unit, RunHeaderIsAnEmptyLineThenTimeAndHyphens) {
    NowTime.wHour = 3;
    NowTime.wMinute = 4;
    NowTime.wSecond = 9;
    WriteRunHeader();
    WriteRunHeader();
    std::string h = "\n03:04:09" + std::string(89, '-') + "\n";
    EXPECT_EQ(FileText(log_path), h + h);
}

TEST_F(Unit, UnwritableLogStillGivesTheConsoleLine) {
    LogFile = "/nonexistent-dir/log.txt";
    testing::internal::CaptureStdout();
    WriteLog("login", Addr("127.0.0.2", 2007), 2);
    WriteRunHeader();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "12:34:05\taddr>127.0.0.2\tID>2\tch_name>sira\tlogin\n");
}

// --- a real game night: lost replies, clock steps, strangers ---

// A registered client asks to log in again, `gap` ms after its last reply went out.
struct RepeatCase {
    uint32_t gap;
    bool answered;
};

class LoginRepeat : public Unit, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(LoginRepeat, AnsweredAgainOnlyOnceTheLastReplyIsOld) {
    Login("127.0.0.2", 7000, 1);
    ASSERT_EQ(Login("127.0.0.3", 7000), 3);
    Replies.clear();
    FakeMonoMs += GetParam().gap;
    const uint64_t arrived = EntryOf(StateList.tail)->arrival_tick;
    NowTick += 20000; // later on the time-out clock too: the arrival is not refreshed
    NowTime.wSecond = 45;
    RelayPacket again = Packet(0, 2, 0x3d);
    testing::internal::CaptureStdout();
    Send("127.0.0.3", 7000, again);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "") << "no second log line";
    EXPECT_EQ(AddrList.count, 3u);
    EXPECT_EQ(ServerCount()->cur_count, 2);
    ClientEntry *e = EntryOf(StateList.tail);
    if (!GetParam().answered) {
        EXPECT_TRUE(Replies.empty());
        return;
    }
    ASSERT_EQ(Replies.size(), 1u);
    // Its own id, echoing the new request.
    EXPECT_EQ(Replies[0].packet.code, 103);
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char *>(&Replies[0].packet) + 4,
                             reinterpret_cast<const char *>(&again) + 4, PACKET_SIZE - 4));
    SockAddr from = Addr("127.0.0.3", 7000);
    EXPECT_TRUE(AddrMatch(&Replies[0].to, &from));
    // A repeated request is no sign of life: one forged every 29 s would keep it for ever.
    EXPECT_EQ(e->arrival_tick, arrived);
    EXPECT_EQ(e->record.arrival_time.wSecond, 5);
    EXPECT_NE(e->record.state.bytes[0], 0x3d) << "a log-in request is not a state";
    // The reply just sent starts the window again.
    Replies.clear();
    FakeMonoMs += LOGIN_REPEAT_MS - 1;
    Send("127.0.0.3", 7000, again);
    EXPECT_TRUE(Replies.empty());
    FakeMonoMs += 1;
    Send("127.0.0.3", 7000, again);
    EXPECT_EQ(Replies.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, LoginRepeat,
                         ::testing::Values(RepeatCase{0, false}, RepeatCase{10, false},
                                           RepeatCase{LOGIN_REPEAT_MS - 1, false},
                                           RepeatCase{LOGIN_REPEAT_MS, true},
                                           RepeatCase{5000, true}, RepeatCase{0x90000000u, true}),
                         [](const ::testing::TestParamInfo<RepeatCase> &i) {
                             return "gap" + std::to_string(i.param.gap) + "ms";
                         });

TEST_F(Unit, TheServersOwnAddressIsNeverAnswered) {
    FakeMonoMs += 100000;
    EXPECT_EQ(Login("127.0.0.1", 2006), 0);
    EXPECT_EQ(AddrList.count, 1u);
}

// What a time-out relays, after datagrams that the server did not accept: the silent
// client's own log-out, never any of those bytes.
TEST_F(Unit, TimeOutRelayIsTheClientsOwnLogOutNeverAStrangers) {
    NowTick = 10000;
    Login("127.0.0.2", 7000); // 2: falls silent
    Login("127.0.0.3", 7000); // 3: talks
    NowTick = 39000;
    for (int i = 4; i < 10; i++)
        Login(("127.0.0.1" + std::to_string(i)).c_str(), 7000); // full: 8
    ASSERT_EQ(ServerCount()->cur_count, 8);
    RelayPacket talk = Packet(3, 1, 0x33);
    Send("127.0.0.3", 7000, talk);
    // Not accepted: a stranger's state and log-out (forged with a registered id), the talker
    // speaking for another, a search, a ninth log-in, a request inside the repeat window.
    Send("127.0.0.99", 7000, Packet(3, 0, 0xee));
    Send("127.0.0.99", 7000, Packet(203, 0, 0xee));
    Send("127.0.0.3", 7000, Packet(2, 0, 0xee));
    Send("127.0.0.3", 7000, Packet(202, 0, 0xee));
    Send("127.0.0.99", 7000, Packet(500, 0, 0xee));
    Send("127.0.0.99", 7000, Packet(0, 0, 0xee));
    Send("127.0.0.3", 7000, Packet(0, 0, 0xee));
    Send("127.0.0.3", 7000, Packet(3, 0, 0xee), 100);
    Relays.clear();
    NowTick = 40000;
    testing::internal::CaptureStdout();
    TimeOutScan();
    std::string out = testing::internal::GetCapturedStdout();
    // Client 2 went; the talker stayed (it spoke at 39 s).
    EXPECT_NE(out.find("ID>2\t"), std::string::npos);
    ASSERT_EQ(Relays.size(), 1u);
    EXPECT_TRUE(SameBytes(Relays[0], LogoutOf(Packet(0), 2)));
}

// The log-out a time-out relays carries the last state the client sent, and that
// datagram's sent_time; its padding is not state and goes as zeros.
TEST_F(Unit, TimeOutRelayCarriesTheLastStateSent) {
    NowTick = 10000;
    Login("127.0.0.2", 7000);
    RelayPacket last = Packet(2, 1, 0x44);
    last.sent_time.wSecond = 17;
    Send("127.0.0.2", 7000, Packet(2, 0, 0x43));
    Send("127.0.0.2", 7000, last);
    Relays.clear();
    NowTick = 40000;
    testing::internal::CaptureStdout();
    Login("127.0.0.3", 7000);
    Send("127.0.0.99", 7000, Packet(202, 0, 0xee));
    TimeOutScan();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(Relays.size(), 1u);
    EXPECT_EQ(Relays[0].code, 202);
    EXPECT_EQ(Relays[0].sent_time.wSecond, 17);
    EXPECT_TRUE(SameBytes(Relays[0], LogoutOf(last, 2)));
}

// The time-out thread's clocks, stepped separately: a step of the wall clock drops nobody,
// thirty seconds of the monotonic clock drop the silent.
struct StepCase {
    int wall_step_s;  // the wall clock jumps by this much...
    uint32_t mono_ms; // ...while this much time really passes
    bool dropped;
};

class ClockStep : public Unit, public ::testing::WithParamInterface<StepCase> {};

static SysTime FakeWall;
static void FakeWallGet(SysTime *st) {
    *st = FakeWall;
}

TEST_P(ClockStep, OnlyTheMonotonicClockTimesOut) {
    WallClockFn wall_before = WallClock;
    WallClock = FakeWallGet;
    FakeWall = NowTime;
    FakeWall.wSecond = 20;
    ClockStart();
    uint64_t scanned = NowTick / 1000;
    Login("127.0.0.2", 7000);
    // A cycle a little later, so the scan after the step is not skipped as the same second.
    FakeMonoMs += 100;
    ClockRefresh();
    TimeOutCycle(&scanned);
    int s = (20 + GetParam().wall_step_s) % 60;
    FakeWall.wSecond = static_cast<uint16_t>(s < 0 ? s + 60 : s);
    if (GetParam().wall_step_s <= -3600)
        FakeWall.wHour = static_cast<uint16_t>((FakeWall.wHour + 23) % 24);
    FakeMonoMs += GetParam().mono_ms;
    ClockRefresh();
    testing::internal::CaptureStdout();
    TimeOutCycle(&scanned);
    std::string out = testing::internal::GetCapturedStdout();
    WallClock = wall_before;
    EXPECT_EQ(AddrList.count, GetParam().dropped ? 1u : 2u) << out;
    // The lines show the wall clock, stepped as it is.
    if (GetParam().dropped) {
        char second[3];
        std::snprintf(second, sizeof second, "%02d", FakeWall.wSecond % 60);
        EXPECT_EQ(out.substr(6, 2), second);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClockStep,
                         ::testing::Values(StepCase{-1, 1000, false}, StepCase{30, 1000, false},
                                           StepCase{45, 1000, false}, StepCase{59, 1000, false},
                                           StepCase{-3600, 1000, false}, StepCase{0, 29000, false},
                                           StepCase{0, 30000, true}, StepCase{-1, 30000, true},
                                           StepCase{45, 31000, true}),
                         [](const ::testing::TestParamInfo<StepCase> &i) {
                             int w = i.param.wall_step_s;
                             return std::string("wall") + (w < 0 ? "Back" : "Ahead") +
                                    std::to_string(w < 0 ? -w : w) + "s_real" +
                                    std::to_string(i.param.mono_ms) + "ms";
                         });

TEST_F(Unit, MonotonicClockGoesOnPastItsWrap) {
    FakeMonoMs = 0xFFFFF000u;
    ClockStart();
    uint64_t start = NowTick;
    FakeMonoMs += 0x2000; // wraps
    ClockRefresh();
    EXPECT_EQ(NowTick - start, 0x2000u);
}

// Each client is answered and relayed to from the local address it sent to.
TEST_F(Unit, RepliesAndRelaysKeepEachClientsLocalEnd) {
    LocalEnd five = {0, 1}, six = {0, 1};
    AddrFromText("127.0.0.5", &five.addr);
    AddrFromText("127.0.0.6", &six.addr);
    RelayPacket req = Packet(0);
    SockAddr a = Addr("127.0.0.2", 7000), b = Addr("127.0.0.3", 7000);
    DatagramHandle(&req, sizeof req, &a, &five);
    EXPECT_EQ(wlocal.addr, five.addr) << "the reply's way out";
    DatagramHandle(&req, sizeof req, &b, &six);
    EXPECT_EQ(EntryOf(StateList.head->next)->local.addr, five.addr);
    EXPECT_EQ(EntryOf(StateList.tail)->local.addr, six.addr);
    // A client that turns to another of the server's addresses is followed there.
    RelayPacket st = Packet(2);
    DatagramHandle(&st, sizeof st, &a, &six);
    EXPECT_EQ(EntryOf(StateList.head->next)->local.addr, six.addr);
}
