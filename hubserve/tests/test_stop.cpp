// Stopping: SIGHUP stops the server as SIGTERM does, its last lines in their order; a stop
// signal ends the client's log-in wait and the search's wait at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "server_process.h"

TEST(Stop, HangUpStopsTheServerLikeTerm) {
    // Windows has neither SIGHUP nor SIGTERM: Ctrl+C (SIGINT through Wine) stops it there.
    const std::vector<int> signals =
        WindowsBuild() ? std::vector<int>{SIGINT} : std::vector<int>{SIGTERM, SIGHUP, SIGINT};
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        ServerProcess s;
        ASSERT_TRUE(s.Start());
        s.Signal(sig);
        EXPECT_EQ(s.WaitExit(), 0);
        int timeout = s.WaitLine("^TimeOutProgramShutdown$", 0);
        int shutdown = s.WaitLine("^Shutdown Server!$", 0);
        ASSERT_GE(timeout, 0);
        ASSERT_GE(shutdown, 0);
        EXPECT_LT(timeout, shutdown) << "the shutdown lines came out of order";
    }
}

// A stand-in for the server that only listens, so the test knows when a request came.
struct Listener {
    TestClient sock{"127.0.0.1", 1};
    // The next datagram, or -1 when none came within the usual wait.
    int Next() {
        RelayPacket p;
        return sock.Recv(&p) < 0 ? -1 : p.code;
    }
};

TEST(Stop, InterruptEndsTheWaitsOfClientAndSearch) {
    Listener server;
    const std::string port = std::to_string(server.sock.Port());
    struct {
        std::vector<std::string> args;
        int32_t request;  // the code of what it sends while it waits
        std::string said; // its last line
    } table[] = {
        {{"client", "--server", "127.0.0.1", "--server-port", port, "--bind", "127.0.0.5", "--port",
          "0"},
         0,
         "^login stopped: no answer came before the stop$"},
        {{"search", "--to", "127.0.0.1", "--server-port", port, "--bind", "127.0.0.5", "--port",
          "0"},
         500,
         "^no server$"},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.args[0]);
        ServerProcess p;
        ASSERT_TRUE(p.Start(t.args, false, false));
        ASSERT_EQ(server.Next(), t.request) << "it never asked";
        long long t0 = NowMs();
        p.Signal(SIGINT);
        EXPECT_EQ(p.WaitExit(), 1);
        // The stop's own bound (200 ms) with a margin that grows with a slower build, but
        // always short of the 4 s of the log-in or the 5 s of the search it would otherwise
        // wait: past those the test could no longer tell a stop from the wait's end.
        EXPECT_LT(NowMs() - t0, std::min(AfterBound(200, 1800), 3500));
        EXPECT_GE(p.WaitLine(t.said, 0), 0);
        RelayPacket rest;
        while (server.sock.Recv(&rest, 0) >= 0) {
        }
    }
}
