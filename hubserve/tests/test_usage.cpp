// --help of every subcommand: its usage on standard output, nothing on standard error, exit 0,
// as the server's own --help does; and --help after other options still wins over running.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "server_process.h"

TEST(Usage, EverySubcommandHelpsAndSucceeds) {
    const std::vector<std::vector<std::string>> table = {
        {"client", "--help"},
        {"search", "--help"},
        {"chat-server", "--help"},
        {"chat-client", "--help"},
        {"client", "--server", "127.0.0.1", "--count", "3", "--help"},
        {"chat-client", "127.0.0.1", "--help"},
    };
    for (const auto &args : table) {
        std::string shown;
        for (const auto &a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        ServerProcess s;
        ASSERT_TRUE(s.Start(args, false, false));
        EXPECT_EQ(s.WaitExit(), 0);
        EXPECT_EQ(s.ErrText(), "");
        EXPECT_EQ(s.WaitLine("^usage: hubserve", 0), 0);
        // The usage names every subcommand's options, not only the one asked about.
        EXPECT_GE(s.WaitLine("hubserve chat-client HOST \\[--port N\\]$", 0), 0);
        EXPECT_GE(s.WaitLine("--ch-no N", 0), 0);
    }
}

// The null device is a log that keeps nothing and never blocks: taken without a word.
TEST(Usage, LogToTheNullDeviceIsAccepted) {
    ServerProcess s;
    uint16_t port = FreePort();
    ASSERT_TRUE(
        s.Start({"--bind", "127.0.0.1", "--port", std::to_string(port), "--log",
                 WindowsBuild() ? "NUL" : "/dev/null"}));
    TestClient a("127.0.0.2", port);
    EXPECT_EQ(a.Login(), 2);
    EXPECT_GE(s.WaitLine("addr>127\\.0\\.0\\.[0-9]+\tID>2\t.*login\r?$"), 0);
    s.Stop();
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.CountLines("log file"), 0) << "the null device was refused as a log";
}

// The broadcast address is no address to receive on: refused before anything starts.
TEST(Usage, BindToTheBroadcastAddressIsRefused) {
    ServerProcess s;
    ASSERT_TRUE(
        s.Start({"--bind", "255.255.255.255", "--port", std::to_string(FreePort())}, false, false));
    EXPECT_EQ(s.WaitExit(), 2);
    std::string err = s.ErrText();
    // Windows ends lines with CR LF.
    std::erase(err, '\r');
    EXPECT_EQ(err.rfind("hubserve: --bind cannot be the broadcast address: a server receives on an "
                        "address of this "
                        "machine or on 0.0.0.0 (given '255.255.255.255')\nusage: hubserve",
                        0),
              0u)
        << err;
    EXPECT_EQ(s.CountLines("HOST\taddr="), 0) << "it started all the same";
}
