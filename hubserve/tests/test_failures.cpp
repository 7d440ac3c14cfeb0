// Failures a user meets on a game night, each of which must name its cause: a host name
// that gives no address, a log file that cannot be written, ports that are taken, a chat
// server that is not there. Real hubserve processes on loopback.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "server_process.h"

namespace {

// Without --bind the server binds the host name's address. On a host whose name gives
// none it must say so and end, not bind 255.255.255.255 and hear nothing. The name is
// changed in a UTS namespace of its own, and looked up in the hosts file only (a mount
// namespace gives the server an nsswitch.conf without DNS), so nothing leaves the host.
TEST(Failures, AHostNameWithoutAddressEndsWithTheReason) {
    ServerProcess s;
    std::string dir = ::testing::TempDir();
    std::string nss = dir + "hub_nsswitch_" + std::to_string(getpid()) + ".conf";
    {
        FILE *f = std::fopen(nss.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("hosts: files\n", f);
        std::fclose(f);
    }
    s.wrap = {"unshare",
              "--uts",
              "--mount",
              "sh",
              "-c",
              "mount --bind " + nss +
                  " /etc/nsswitch.conf && hostname hub-test-no-such-host && exec \"$@\"",
              "sh"};
    ASSERT_TRUE(s.Start({"--port", std::to_string(FreePort()), "--log", "log.txt"}, false, false));
    int status = s.WaitExit(10000);
    std::remove(nss.c_str());
    std::string err = s.ErrText();
    if (status != 1 && err.find("unshare") != std::string::npos)
        GTEST_SKIP() << "no namespaces here: " << err;
    EXPECT_EQ(status, 1);
    EXPECT_GE(s.WaitLine("^bind: the host name \"hub-test-no-such-host\" gives no IPv4 address "
                         "\\(give --bind ADDR\\)$",
                         0),
              0);
    EXPECT_EQ(s.CountLines("HOST\taddr="), 0) << "it started all the same";
}

// A log file that cannot be opened at start: one warning with the path and the reason, and
// the server serves on without a log, never waiting on it.
struct LogCase {
    const char *name;
    const char *reason;     // Linux's words
    const char *win_reason; // Windows' (and Wine's), as a regex
    void (*make)(const std::string &path);
};

class BadLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(BadLog, WarnsOnceAndServesWithoutALog) {
    ServerProcess s;
    char tmpl[] = "/tmp/hubserve-log-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/log.txt";
    GetParam().make(path);
    uint16_t port = FreePort();
    ASSERT_TRUE(s.Start({"--bind", "127.0.0.1", "--port", std::to_string(port), "--log", path}));
    std::string quoted = std::regex_replace(path, std::regex("[.]"), "\\.");
    std::string reason = Reason(GetParam().reason, GetParam().win_reason);
    EXPECT_GE(s.WaitLine("^log file " + quoted + " cannot be written: " + reason +
                             "; serving without a log$",
                         0),
              0);
    TestClient a("127.0.0.2", port);
    EXPECT_EQ(a.Login(), 2); // a FIFO without a reader would have hung this
    EXPECT_GE(s.WaitLine("addr>127\\.0\\.0\\.2\tID>2\t.*login$"), 0);
    a.Send(MakePacket(202));
    EXPECT_GE(s.WaitLine("logout$"), 0);
    s.Stop();
    EXPECT_EQ(s.WaitExit(5000), 0);
    EXPECT_EQ(s.CountLines("^log file"), 1);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadLog,
    ::testing::Values(
        LogCase{"missing_folder", "no such file or directory",
                "the system cannot find the path specified|path not found",
                [](const std::string &path) {
                    std::filesystem::remove(std::filesystem::path(path).parent_path());
                }},
        // Windows has no word of its own for a folder where a file should be.
        LogCase{"a_directory", "is a directory", "not a regular file",
                [](const std::string &path) { std::filesystem::create_directory(path); }},
        LogCase{"a_fifo", "not a regular file", "not a regular file",
                [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }}),
    [](const ::testing::TestParamInfo<LogCase> &i) { return std::string(i.param.name); });

TEST(Failures, ALogFileWithoutPermissionIsNamed) {
    char tmpl[] = "/tmp/hubserve-log-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/log.txt";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    chmod(path.c_str(), 0400);
    ServerProcess s;
    // Root may write any file: the server then runs as nobody, who may not even look into
    // the folder.
    if (geteuid() == 0) {
        if (WindowsBuild())
            GTEST_SKIP() << "Wine runs a program only for the owner of its prefix, not as nobody";
        s.wrap = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    ASSERT_TRUE(
        s.Start({"--bind", "127.0.0.1", "--port", std::to_string(FreePort()), "--log", path}));
    EXPECT_GE(s.WaitLine("^log file .* cannot be written: " +
                             Reason("permission denied", "access is denied|access denied") +
                             "; serving without a log$",
                         0),
              0);
    s.Stop();
    EXPECT_EQ(s.WaitExit(5000), 0);
    std::filesystem::remove_all(dir);
}

// A socket that holds 127.0.0.1 (or .2) at a port, as another program would.
struct Holder {
    int fd = -1;
    uint16_t port = 0;
    Holder(int type, const char *ip) {
        fd = socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        AddrFromText(ip, reinterpret_cast<uint32_t *>(&a.sin_addr.s_addr));
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        if (type == SOCK_STREAM) listen(fd, 1);
        socklen_t l = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
        port = ntohs(a.sin_port);
    }
    ~Holder() { close(fd); }
};

// The subcommands: a message on standard error that names the address, the port and the
// reason, and exit status 1.
TEST(Failures, SubcommandsNameTheTakenPortOrTheRefusedConnection) {
    Holder udp(SOCK_DGRAM, "127.0.0.2");
    Holder tcp(SOCK_STREAM, "127.0.0.1");
    uint16_t closed = FreeTcpPort(); // nobody listens there
    std::string u = std::to_string(udp.port), t = std::to_string(tcp.port),
                c = std::to_string(closed);
    std::string refused =
        Reason("connection refused",
               "no connection could be made because the target machine actively refused it|"
               "connection refused");
    struct {
        std::vector<std::string> args;
        std::string message; // a regex
    } table[] = {
        {{"client", "--server", "127.0.0.1", "--server-port", std::to_string(FreePort()), "--bind",
          "127.0.0.2", "--port", u},
         "cannot bind 127\\.0\\.0\\.2:" + u + ": " + AddressInUse()},
        {{"search", "--to", "127.0.0.1", "--bind", "127.0.0.2", "--port", u},
         "cannot bind 127\\.0\\.0\\.2:" + u + ": " + AddressInUse()},
        {{"chat-server", "--bind", "127.0.0.1", "--port", t},
         "cannot listen on 127\\.0\\.0\\.1:" + t + ": " + AddressInUse()},
        {{"chat-client", "127.0.0.1", "--port", c},
         "cannot connect to 127\\.0\\.0\\.1:" + c + ": " + refused},
    };
    for (auto &row : table) {
        ServerProcess s;
        ASSERT_TRUE(s.Start(row.args, false, false));
        EXPECT_EQ(s.WaitExit(WindowsBuild() ? 30000 : 8000), 1) << row.args[0];
        // Windows ends a line of standard error with CR LF.
        std::string err = s.ErrText();
        if (WindowsBuild()) err = std::regex_replace(err, std::regex("\r\n"), "\n");
        EXPECT_TRUE(std::regex_match(err, std::regex(row.message + "\n")))
            << row.args[0] << ": " << err;
    }
}

} // namespace
