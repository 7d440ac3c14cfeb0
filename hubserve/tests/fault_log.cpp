// An event log that fills up mid-run (a size limit stands in for a full disk): each line
// reaches the file whole or not at all, the console says so once, and once more when the
// file takes lines again.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>

#include "server_process.h"

namespace {

TEST(Fault, FullLogKeepsWholeLinesAndSaysSoOnceEachWay) {
    if (WindowsBuild()) GTEST_SKIP() << "the size limit is a POSIX one";
    ServerProcess server;
    // 512 bytes: the run header and a handful of lines, then a line that does not fit. The
    // signal a process gets for passing the limit is ignored, so the write fails instead.
    server.wrap = {"sh", "-c", "trap '' XFSZ; ulimit -S -f 1 && exec \"$@\"", "sh"};
    ASSERT_TRUE(server.Start());
    const std::string full = "^log file " + server.log +
                             " cannot be written: file too large; events are not logged "
                             "until it can be$";
    int cycles = 0;
    for (; cycles < 20 && server.CountLines(full) == 0; cycles++) {
        TestClient c("127.0.0.2", server.port);
        int id = c.Login();
        ASSERT_GT(id, 0);
        c.Send(MakePacket(200 + id));
        ASSERT_GE(server.WaitLine("ID>" + std::to_string(id) + "\t.*logout$", WAIT_MS,
                                  server.lines.size() - 1),
                  0);
        server.Drain(50);
    }
    ASSERT_EQ(server.CountLines(full), 1)
        << "no warning, or more than one, in " << cycles << " cycles";
    // A few more events while it is full: no more warnings.
    for (int i = 0; i < 3; i++) {
        TestClient c("127.0.0.3", server.port);
        int id = c.Login();
        ASSERT_GT(id, 0);
        c.Send(MakePacket(200 + id));
        ASSERT_GE(
            server.WaitLine("addr>127\\.0\\.0\\.3\t.*logout$", WAIT_MS, server.lines.size() - 1),
            0);
    }
    const std::string line =
        "[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}\taddr>127\\.0\\.0\\.[23]\tprot>[0-9]+\tID>[0-9]+\t"
        "ch_name>sira\t(login|logout)\n";
    const std::string header = "\n[0-9]{2}:[0-9]{2}:[0-9]{2}-{89}\n";
    std::string text = FileText(server.log);
    EXPECT_LE(text.size(), 512u);
    EXPECT_TRUE(std::regex_match(text, std::regex(header + "(" + line + ")+"))) << "a torn line:\n"
                                                                                << text;

    // Room again: the next event is in the file, and the console says so once.
    ASSERT_EQ(
        std::system(("prlimit --pid " + std::to_string(server.pid) + " --fsize=unlimited").c_str()),
        0);
    TestClient d("127.0.0.4", server.port);
    ASSERT_GT(d.Login(), 0);
    EXPECT_GE(server.WaitLine("^log file " + server.log + " is written again$"), 0);
    server.Drain(100);
    text = FileText(server.log);
    EXPECT_TRUE(std::regex_match(
        text,
        std::regex(
            header + "(" + line + ")+" +
            "[0-9:]{12}\taddr>127\\.0\\.0\\.4\tprot>[0-9]+\tID>[0-9]+\tch_name>sira\tlogin\n")))
        << text;
    EXPECT_EQ(server.CountLines("is written again$"), 1);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitExit(), 0);
}

} // namespace
