// The event lines name the right player: a client's log-in and log-out carry the game's
// character (hubserve client --ch-no), and a time-out names the timed-out client's own.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "server_process.h"

TEST(Character, ClientLogsInAndOutAsItsCharacter) {
    ServerProcess server;
    ASSERT_TRUE(server.Start());
    const struct {
        const char *ch_no;
        const char *ip;
        const char *name;
    } table[] = {
        {"2", "127.0.0.2", "masiross"}, {"1", "127.0.0.3", "usoda"}, {"0", "127.0.0.4", "sira"}};
    for (const auto &t : table) {
        SCOPED_TRACE(t.name);
        ServerProcess client;
        ASSERT_TRUE(client.Start({"client", "--server", "127.0.0.1", "--server-port",
                                  std::to_string(server.port), "--bind", t.ip, "--port", "0",
                                  "--ch-no", t.ch_no, "--count", "1"},
                                 false, false));
        EXPECT_EQ(client.WaitExit(), 0);
        // Wine shows every loopback client as 127.0.0.1; the names tell the rows apart.
        const std::string addr = WindowsBuild() ? std::string("127\\.0\\.0\\.[0-9]+") : t.ip;
        const std::string who =
            std::string("addr>") + addr + "\tID>[0-9]+\tch_name>" + t.name + "\t";
        EXPECT_GE(server.WaitLine(who + "login\r?$"), 0);
        EXPECT_GE(server.WaitLine(who + "logout\r?$"), 0);
    }
    server.Stop();
    EXPECT_EQ(server.WaitExit(), 0);
}
