// The handlings of a datagram, the time-out scan and the event lines, without sockets.
#include <fstream>
#include <regex>
#include <sstream>

#include "eventlog.h"
#include "timeout.h"
#include "unit_fixture.h"

static std::string FileText(const std::string& path) {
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
  EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char*>(&Replies[0].packet) + 4,
                           reinterpret_cast<const char*>(&req) + 4, PACKET_SIZE - 4));
  EXPECT_TRUE(AddrMatch(&Replies[0].to, &from));
  EXPECT_TRUE(Relays.empty());  // a log-in is not relayed
}

// What each code does when it comes from the registered client with id 2.
struct CodeCase {
  int32_t code;
  bool relayed;
  bool leaves;
};

class Codes : public Unit, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(Codes, FromARegisteredClient) {
  const CodeCase& c = GetParam();
  // Seven clients, so the one sending has id 2 and the state range runs to 9.
  for (int i = 0; i < 8; i++) Login(("127.0.0." + std::to_string(2 + i)).c_str(), 7000);
  Replies.clear();
  // Make 9 a valid own id: the client with id 9 sends codes 9 and 209.
  const char* ip = (c.code == 9 || c.code == 209) ? "127.0.0.9" : "127.0.0.2";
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
                         [](const ::testing::TestParamInfo<CodeCase>& i) {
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
  ClientRecord* rec = static_cast<ClientRecord*>(StateList.tail->data);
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
  for (int len : {0, 4, 100, PACKET_SIZE - 1}) Send("127.0.0.2", 7000, st, len);
  // The log-in is not followed by a log-in reply for an empty datagram either.
  Send("127.0.0.3", 7000, Packet(0), 0);
  EXPECT_TRUE(Relays.empty());
  EXPECT_EQ(Replies.size(), 1u);
  EXPECT_EQ(AddrList.count, 2u);
}

TEST_F(Unit, NoClientSpeaksOrLeavesForAnother) {
  Login("127.0.0.2", 7000);  // id 2
  Login("127.0.0.3", 7000);  // id 3
  Send("127.0.0.2", 7000, Packet(3, 0, 0x44));
  Send("127.0.0.2", 7000, Packet(203));
  EXPECT_TRUE(Relays.empty());
  EXPECT_EQ(AddrList.count, 3u);
  ClientRecord* rec3 = static_cast<ClientRecord*>(StateList.tail->data);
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

TEST(TimeOut, ElapsedSecondsFromTheSecondsAlone) {
  struct {
    uint16_t now, arrival, elapsed;
  } table[] = {{40, 10, 30}, {39, 10, 29}, {20, 50, 30}, {19, 50, 29}, {5, 5, 0},
               {0, 59, 1},   {59, 0, 59},  {30, 0, 30},  {29, 59, 30}, {10, 11, 59}};
  for (const auto& t : table)
    EXPECT_EQ(ElapsedSeconds(t.now, t.arrival), t.elapsed) << t.now << " - " << t.arrival;
}

// A client that arrived at second `arrival` is scanned at second `now`.
struct ScanCase {
  uint16_t arrival, now;
  bool dropped;
};

class Scan : public Unit, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scan, DropsAtThirtySeconds) {
  NowTime.wSecond = GetParam().arrival;
  Login("127.0.0.2", 7000);
  NowTime.wSecond = GetParam().now;
  NowTime.wMinute++;  // minutes play no part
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
                         [](const ::testing::TestParamInfo<ScanCase>& i) {
                           return "arrival" + std::to_string(i.param.arrival) + "_now" + std::to_string(i.param.now);
                         });

TEST_F(Unit, TwoSilentClientsGoInOneScanEachWithLineAndRelay) {
  NowTime.wSecond = 10;
  Login("127.0.0.2", 7000, 0);
  Login("127.0.0.3", 7000, 0);
  NowTime.wSecond = 20;
  Login("127.0.0.4", 7000, 0);
  // The last datagram is a state from the third client, with character 2.
  Send("127.0.0.4", 7000, Packet(4, 2, 0x66));
  Relays.clear();
  NowTime.wSecond = 41;
  testing::internal::CaptureStdout();
  TimeOutScan();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "12:34:41\taddr>127.0.0.2\tID>2\tch_name>masiross\ttimeout\n"
            "12:34:41\taddr>127.0.0.3\tID>3\tch_name>masiross\ttimeout\n");
  EXPECT_EQ(AddrList.count, 2u);
  EXPECT_EQ(ServerCount()->cur_count, 1);
  // Each relay repeats the last datagram taken in.
  ASSERT_EQ(Relays.size(), 2u);
  for (const RelayPacket& r : Relays) EXPECT_EQ(0, std::memcmp(&r, &RecvPacket, sizeof r));
}

TEST_F(Unit, StatesKeepAClientAlive) {
  NowTime.wSecond = 0;
  Login("127.0.0.2", 7000);
  for (uint16_t sec = 1; sec < 120; sec++) {
    NowTime.wSecond = sec % 60;
    Send("127.0.0.2", 7000, Packet(2));
    TimeOutScan();
  }
  EXPECT_EQ(AddrList.count, 2u);
}

TEST_F(Unit, CycleScansOnlyWhenTheSecondMovedAndSomeoneIsThere) {
  SysTime sst = NowTime;
  NowTime.wSecond = 50;  // long after sst: a scan would run if anyone were registered
  TimeOutCycle(&sst);
  EXPECT_EQ(sst.wSecond, 5) << "no client: no scan";

  NowTime.wSecond = 5;
  Login("127.0.0.2", 7000);
  sst = NowTime;
  NowTime.wSecond = 5;
  NowTime.wMilliseconds = 900;
  TimeOutCycle(&sst);
  EXPECT_EQ(sst.wMilliseconds, 7) << "same second: no scan";

  NowTime.wSecond = 35;
  testing::internal::CaptureStdout();
  TimeOutCycle(&sst);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sst.wSecond, 35);
  EXPECT_EQ(AddrList.count, 1u);
}

TEST_F(Unit, EventLinesOnConsoleAndInTheLog) {
  RecvPacket.state.ch_no = 0;
  SockAddr a = Addr("127.0.0.2", 2007);
  testing::internal::CaptureStdout();
  WriteLog("login", a, 2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "12:34:05\taddr>127.0.0.2\tID>2\tch_name>sira\tlogin\n");
  EXPECT_EQ(FileText(log_path), "12:34:05:007\taddr>127.0.0.2\tprot>2007\tID>2\tch_name>sira\tlogin\n");
}

TEST_F(Unit, EventIdsAboveHundredAreFolded) {
  struct {
    int32_t id, shown;
  } table[] = {{105, 5}, {205, 5}, {100, 100}, {2, 2}, {101, 1}, {-3, -3}};
  for (const auto& t : table) EXPECT_EQ(LogId(t.id), t.shown) << t.id;
  testing::internal::CaptureStdout();
  WriteLog("logout", Addr("127.0.0.2", 2007), 205);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("\tID>5\t"), std::string::npos);
}

TEST_F(Unit, CharacterNamesAndThePlaceholder) {
  struct {
    int32_t ch_no;
    const char* name;
  } table[] = {{0, "sira"}, {1, "usoda"}, {2, "masiross"}, {3, "unknown"}, {-1, "unknown"},
               {1000000, "unknown"}};
  for (const auto& t : table) {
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
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "12:34:05\taddr>127.0.0.2\tID>2\tch_name>sira\tlogin\n");
}
