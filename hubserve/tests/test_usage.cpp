// --help of every subcommand: its usage on standard output, nothing on standard error, exit 0,
// as the server's own --help does; and --help after other options still wins over running.
#include <gtest/gtest.h>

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
  for (const auto& args : table) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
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
