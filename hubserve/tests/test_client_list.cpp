// Who is on: the L key and SIGUSR1 show one line per client on the console, and
// --clients-file keeps the same list in a file, rewritten every second.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <csignal>
#include <regex>
#include <string>

#include "server_process.h"

namespace {

// Starts a fresh server for each way of asking, logs two clients in and relays three packets from
// the first to the second. One pair of line patterns then checks both the console answer and the
// file, so the two can't drift apart in format.
const char *const WAYS[] = {"SIGUSR1", "L key"};

TEST(ClientList, ShownOnAskingAndKeptInAFile) {
    if (WindowsBuild())
        GTEST_SKIP() << "Windows has no SIGUSR1, Wine gives the L key no console here, and Wine "
                        "shows every loopback client as 127.0.0.1";
    for (const char *way : WAYS) {
        SCOPED_TRACE(way);
        const bool key = std::string(way) == "L key";
        ServerProcess s;
        uint16_t port = FreePort();
        char tmpl[] = "/tmp/hubserve-list-XXXXXX";
        // mkdtemp overwrites the X's in place, so tmpl has to be a writable array, new for each
        // round.
        const std::string dir = mkdtemp(tmpl);
        const std::string list = dir + "/clients";
        ASSERT_TRUE(s.Start({"--bind", "127.0.0.1", "--port", std::to_string(port), "--log",
                             dir + "/log.txt", "--clients-file", list},
                            key));
        TestClient a("127.0.0.2", port), b("127.0.0.3", port);
        ASSERT_EQ(a.Login(1), 2);
        ASSERT_EQ(b.Login(2), 3);
        // Receiving each packet before sending the next means all three have been relayed before
        // the list is asked for: relayed>3 for ID 2, and relayed>0 for ID 3, which sends none.
        for (int i = 0; i < 3; i++) {
            RelayPacket p = MakePacket(2, 1, static_cast<uint8_t>(0x10 + i));
            a.Send(p);
            RelayPacket got;
            ASSERT_EQ(b.Recv(&got), PACKET_SIZE);
        }
        const std::string line_a = "ID>2\taddr>127\\.0\\.0\\.2\tprot>" + std::to_string(a.Port()) +
                                   "\tch_name>usoda\tsilent>[0-9]+s\trelayed>3";
        const std::string line_b = "ID>3\taddr>127\\.0\\.0\\.3\tprot>" + std::to_string(b.Port()) +
                                   "\tch_name>masiross\tsilent>[0-9]+s\trelayed>0";
        // Searching from here keeps earlier output from matching as the answer.
        const size_t from = s.lines.size();
        if (key)
            s.Type("L");
        else
            s.Signal(SIGUSR1);
        int head = s.WaitLine("^clients 2\r?$", WAIT_MS, from);
        ASSERT_GE(head, 0);
        // The exact indexes require the client lines directly after the header, ID 2 before ID 3.
        EXPECT_EQ(s.WaitLine("^" + line_a + "\r?$", WAIT_MS, head), head + 1);
        EXPECT_EQ(s.WaitLine("^" + line_b + "\r?$", WAIT_MS, head), head + 2);
        // The file: the same list, as of the last second.
        std::string text;
        // regex_match must cover the whole text, so an outdated or partial file doesn't match and
        // is read again until the deadline.
        std::regex whole("^clients 2\n" + line_a + "\n" + line_b + "\n$");
        for (long long end = NowMs() + Limit(WAIT_MS);
             NowMs() < end && !std::regex_match(text, whole);) {
            s.Drain(100);
            text = FileText(list);
        }
        EXPECT_TRUE(std::regex_match(text, whole)) << text;
        // Unhandled, SIGUSR1 would end the process, so exit status 0 here also shows that the
        // server survived it.
        s.Signal(SIGTERM);
        EXPECT_EQ(s.WaitExit(), 0);
        EXPECT_EQ(s.CountLines("Shutdown Server!"), 1) << "the list signal stopped it";
    }
}

} // namespace
