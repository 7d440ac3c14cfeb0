// hubserve and its chat server on a terminal, as a user starts them from a shell: in the
// foreground (keys stop them, the terminal's mode comes back at exit) and as a background
// job (`hubserve &`), which must serve on and leave the terminal alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "server_process.h"

namespace {

// The state letter of a process in /proc ('T': stopped), or 0 when it is gone.
char ProcState(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

bool Cooked(int tty_fd) {
    termios t;
    return tcgetattr(tty_fd, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

// hubserve as a background job: a new session on a pseudo-terminal whose leader is the
// foreground job (it waits, as a shell's foreground job would), and hubserve in a process
// group of its own. The leader reports what became of hubserve: 'S' once it was stopped,
// or its exit status.
struct BackgroundJob {
    ServerProcess out; // reads the terminal (out.out_fd is the master); not started itself
    int leader = -1;
    int server = -1;
    int report = -1; // from the leader: hubserve's pid, then what became of it

    bool Start(std::vector<std::string> args) {
        int master, slave;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
        int pipefd[2];
        if (pipe(pipefd) != 0) return false;
        std::string exe = HUBSERVE_EXE;
        std::vector<char *> argv = {exe.data()};
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        char tmpl[] = "/tmp/hubserve-test-XXXXXX";
        out.dir = mkdtemp(tmpl);
        leader = fork();
        if (leader == 0) {
            close(master);
            close(pipefd[0]);
            setsid();
            if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(120);
            int pid = fork();
            if (pid == 0) {
                setpgid(0, 0); // a job of its own, not the terminal's foreground one
                dup2(slave, 0);
                dup2(slave, 1);
                dup2(slave, 2);
                if (slave > 2) close(slave);
                close(pipefd[1]);
                if (chdir(out.dir.c_str()) != 0) _exit(127);
                execv(argv[0], argv.data());
                _exit(127);
            }
            setpgid(pid, pid);
            if (write(pipefd[1], &pid, sizeof pid) != sizeof pid) _exit(121);
            int st;
            while (waitpid(pid, &st, WUNTRACED) == pid) {
                char what = WIFSTOPPED(st)  ? 'S'
                            : WIFEXITED(st) ? static_cast<char>('0' + WEXITSTATUS(st))
                                            : 'K';
                if (write(pipefd[1], &what, 1) != 1) _exit(121);
                if (!WIFSTOPPED(st)) break;
            }
            _exit(0);
        }
        close(slave);
        close(pipefd[1]);
        report = pipefd[0];
        out.out_fd = master;
        out.pty = true;
        return read(report, &server, sizeof server) == sizeof server;
    }

    // What the leader reported within ms (scaled): 'S', '0'..'9', or 0 for nothing yet.
    char Report(int ms) {
        long long end = NowMs() + Limit(ms);
        while (NowMs() < end) {
            out.Drain(20);
            int flags = fcntl(report, F_GETFL);
            fcntl(report, F_SETFL, flags | O_NONBLOCK);
            char c;
            if (read(report, &c, 1) == 1) return c;
        }
        return 0;
    }

    ~BackgroundJob() {
        if (server > 0) kill(server, SIGKILL);
        if (server > 0) kill(server, SIGCONT);
        if (leader > 0) waitpid(leader, nullptr, 0);
        if (report >= 0) close(report);
    }
};

// What is started in the background, and how it shows that it serves.
struct JobCase {
    const char *name;
    bool chat;
};

class Background : public ::testing::TestWithParam<JobCase> {};

TEST_P(Background, ServesLeavesTheTerminalAloneAndStopsOnSigterm) {
    // Job control and SIGTERM are POSIX's; a Windows console has neither.
    if (WindowsBuild()) GTEST_SKIP() << "no background jobs on a Windows console";
    bool chat = GetParam().chat;
    uint16_t port = chat ? FreeTcpPort() : FreePort();
    std::vector<std::string> args = {"--bind", "127.0.0.1", "--port", std::to_string(port)};
    if (chat)
        args.insert(args.begin(), "chat-server");
    else
        args.insert(args.end(), {"--log", "log.txt"});
    BackgroundJob job;
    ASSERT_TRUE(job.Start(args));
    std::string key = chat ? "Escape" : "End key";
    EXPECT_GE(job.out.WaitLine("^" + key + " not read while in the background.*SIGTERM", 5000), 0);

    if (chat) {
        SockAddr to;
        std::memset(&to, 0, sizeof to);
        to.sin_family = SockFamilyInet();
        to.sin_port = HostToNet16(port);
        AddrFromText("127.0.0.1", &to.sin_addr);
        Socket m = NO_SOCKET;
        for (long long end = NowMs() + Limit(WAIT_MS); m == NO_SOCKET && NowMs() < end; SleepMs(20))
            m = TcpConnect(&to);
        ASSERT_NE(m, NO_SOCKET);
        char greeting[64];
        uint8_t ready;
        ASSERT_GT(SockWaitReadable(&m, 1, &ready, Limit(WAIT_MS)), 0);
        EXPECT_GT(TcpRecv(m, greeting, sizeof greeting), 0);
        SockClose(m);
    } else {
        ASSERT_GE(job.out.WaitLine("^TimeOutProgramSetup$", 5000), 0);
        TestClient c("127.0.0.2", port);
        EXPECT_EQ(c.Login(), 2);
    }
    EXPECT_NE(ProcState(job.server), 'T') << "stopped by the terminal";
    EXPECT_TRUE(Cooked(job.out.out_fd)) << "a background job changed the terminal's mode";
    // Keys typed now belong to the foreground job: none of them reaches the server.
    job.out.Type(chat ? "\x1b" : "\x1b[F");
    EXPECT_EQ(job.Report(500), 0) << "the server stopped or ended on a key it should not read";
    kill(job.server, SIGTERM);
    EXPECT_EQ(job.Report(5000), chat ? '1' : '0');
    EXPECT_TRUE(Cooked(job.out.out_fd));
}

INSTANTIATE_TEST_SUITE_P(Jobs, Background,
                         ::testing::Values(JobCase{"relay", false}, JobCase{"chat", true}),
                         [](const ::testing::TestParamInfo<JobCase> &i) {
                             return std::string(i.param.name);
                         });

// In the foreground the keys are read in raw mode; whichever way the server ends, the
// terminal has its mode back.
struct ForegroundCase {
    const char *name;
    bool chat;
    const char *keys; // typed to stop it; null: SIGTERM
};

class Foreground : public ::testing::TestWithParam<ForegroundCase> {};

TEST_P(Foreground, TheTerminalsModeIsRestoredOnExit) {
    // Wine's console on a pseudo-terminal is not a Windows console: see the End key test.
    if (WindowsBuild()) GTEST_SKIP() << "needs a real Windows console";
    const ForegroundCase &c = GetParam();
    ServerProcess s;
    std::vector<std::string> args;
    if (c.chat)
        args = {"chat-server", "--bind", "127.0.0.1", "--port", std::to_string(FreeTcpPort())};
    ASSERT_TRUE(s.Start(args, true, !c.chat));
    // Raw while it runs: what is typed is not echoed and goes to it key by key.
    long long end = NowMs() + Limit(WAIT_MS);
    while (Cooked(s.out_fd) && NowMs() < end)
        s.Drain(20);
    EXPECT_FALSE(Cooked(s.out_fd));
    EXPECT_EQ(s.CountLines("not read"), 0);
    if (c.keys)
        s.Type(c.keys);
    else
        s.Signal(SIGTERM);
    EXPECT_EQ(s.WaitExit(5000), c.chat ? 1 : 0);
    EXPECT_TRUE(Cooked(s.out_fd));
}

INSTANTIATE_TEST_SUITE_P(Ways, Foreground,
                         ::testing::Values(ForegroundCase{"relay_end_key", false, "\x1b[F"},
                                           ForegroundCase{"relay_sigterm", false, nullptr},
                                           ForegroundCase{"chat_escape", true, "\x1b"},
                                           ForegroundCase{"chat_sigterm", true, nullptr}),
                         [](const ::testing::TestParamInfo<ForegroundCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
