/*
 * Runs hubserve as a child process for the tests and plays its peers over loopback sockets. Start
 * forks the child with its output on a pipe or a pseudo-terminal, and ReadSome turns those bytes
 * into entries of lines. WaitLine, Drain and WaitExit call it in loops that hold the deadline, so
 * output is collected only while one of them runs. The status that WaitExit stores tells the
 * destructor whether there is still a process to kill. TestClient and StandInChat hold the sockets
 * at the other end, a UDP client and a TCP chat server.
 */
#include "server_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

// steady_clock does not jump when the system's date is set, so a deadline of NowMs() + n stays n
// milliseconds away. The value is no time of day.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Binds port 0 on 127.0.0.1 for a socket of this type and reads back what the system chose.
static uint16_t FreePortOf(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7f000001);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
    close(fd);
    return ntohs(a.sin_port);
}

// UDP and TCP number their ports separately, so the socket type probed must be the one that will
// be opened on the port.
uint16_t FreePort() {
    return FreePortOf(SOCK_DGRAM);
}
uint16_t FreeTcpPort() {
    return FreePortOf(SOCK_STREAM);
}

std::string FileText(const std::string &path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A variable that is set but empty counts as unset. The pointer is into the environment itself and
// is not to be freed.
static const char *Env(const char *name) {
    const char *v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool WindowsBuild() {
    return Env("HUBSERVE_TEST_LOADER") != nullptr;
}

// The parentheses keep alternatives together inside a longer regex: "^x (a|b)" needs the prefix
// for both, while "^x a|b" would match a b anywhere.
std::string Reason(const std::string &linux_text, const std::string &windows_text) {
    return "(" + (WindowsBuild() ? windows_text : linux_text) + ")";
}

std::string AddressInUse() {
    return Reason("address already in use",
                  "only one usage of each socket address \\(protocol/network address/port\\) is "
                  "normally permitted|"
                  "address already in use|error 10048");
}

std::string LogText(const std::string &path) {
    std::string text = FileText(path);
    if (!WindowsBuild()) return text;
    std::string lf;
    // A CR is dropped only before an LF. The check looks back in text, not in lf, so it still sees
    // the CR just skipped: "a\r\nb\n" gives "a\nb\n" and one failure, at index 4.
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r')
                << "a line of the log ends in LF alone at " << i;
        }
        lf += text[i];
    }
    return lf;
}

bool WaitChatServer(uint16_t port, int timeout_ms) {
    long long end = NowMs() + Limit(timeout_ms);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(0x7f000001);
    for (;;) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            // Greeted once the greeting's line end has come.
            bool greeted = false;
            // The greeting may come in pieces, so reading goes on until one holds the line end,
            // all within the one deadline. A connection that closes or stays silent is not tried
            // again.
            for (long long left = end - NowMs(); !greeted && left > 0; left = end - NowMs()) {
                pollfd p = {fd, POLLIN, 0};
                char buf[256];
                if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                greeted = std::memchr(buf, '\n', static_cast<size_t>(n)) != nullptr;
            }
            close(fd);
            return greeted;
        }
        close(fd);
        // Not listening yet: try again shortly, until the limit.
        if (NowMs() >= end) return false;
        usleep(20000);
    }
}

// A status below 0 means that the child was not reaped yet. After reaping, its number may belong
// to another process and must not be killed. The pid > 0 test matters too, as kill(-1) addresses
// every process the user may signal.
ServerProcess::~ServerProcess() {
    if (pid > 0 && status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    if (in_fd >= 0) close(in_fd);
    if (!dir.empty()) std::filesystem::remove_all(dir);
}

bool ServerProcess::Start(std::vector<std::string> args, bool use_pty, bool wait_ready,
                          bool pipe_stdin) {
    char tmpl[] = "/tmp/hubserve-test-XXXXXX";
    dir = mkdtemp(tmpl);
    log = dir + "/log.txt";
    // With args of its own, the caller must pass any port and log options itself: port is not set
    // here, and log is only a path.
    if (args.empty()) {
        port = FreePort();
        args = {"--bind", "127.0.0.1", "--port", std::to_string(port), "--log", log};
    }
    // argv points into the strings of wrap, loader, exe and args, so none of them may change
    // before the exec. The order is wrapper, loader, program, arguments.
    std::vector<char *> argv;
    std::string exe = Env("HUBSERVE_TEST_EXE") ? Env("HUBSERVE_TEST_EXE") : HUBSERVE_EXE;
    std::string loader = Env("HUBSERVE_TEST_LOADER") ? Env("HUBSERVE_TEST_LOADER") : "";
    for (std::string &w : wrap)
        argv.push_back(w.data());
    if (!loader.empty()) argv.push_back(loader.data());
    argv.push_back(exe.data());
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pty = use_pty;
    if (use_pty) {
        int master;
        // The child gets the terminal as its stdin, stdout and stderr, so error text arrives among
        // lines and err_fd stays -1.
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            // A relative program path is looked up from this folder after the chdir. _exit leaves
            // without running the test program's exit handlers in the forked copy.
            if (chdir(dir.c_str()) != 0) _exit(127);
            for (std::string &e : env)
                putenv(e.data());
            execvp(argv[0], argv.data());
            _exit(127);
        }
        out_fd = master;
    } else {
        int out[2], err[2], in[2];
        // O_CLOEXEC makes the original descriptors vanish at the exec, while the dup2 copies stay.
        // Otherwise another child could hold a write end open and delay the end of output.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            if (pipe_stdin) {
                dup2(in[0], 0);
            } else {
                int devnull = open("/dev/null", O_RDONLY);
                dup2(devnull, 0);
            }
            close(in[1]);
            close(out[0]);
            close(err[0]);
            if (chdir(dir.c_str()) != 0) _exit(127);
            for (std::string &e : env)
                putenv(e.data());
            execvp(argv[0], argv.data());
            _exit(127);
        }
        // The parent must give up its write ends, or reading would never report the end and eof
        // would stay false.
        close(out[1]);
        close(err[1]);
        close(in[0]);
        if (pipe_stdin)
            in_fd = in[1];
        else
            close(in[1]);
        out_fd = out[0];
        err_fd = err[0];
    }
    // This says only that the fork worked. A failed exec shows later, as exit status 127.
    if (!wait_ready) return pid > 0;
    // Wine starts a program in a fraction of a second once its server runs, seconds on a busy
    // machine.
    return WaitLine("^TimeOutProgramSetup$", WindowsBuild() ? 30000 : WAIT_MS) >= 0;
}

// Reads what output comes within wait_ms (unscaled: the callers hold the deadlines).
static void ReadSome(ServerProcess *s, int wait_ms) {
    if (s->eof) return;
    pollfd p = {s->out_fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return;
    char buf[4096];
    ssize_t n = read(s->out_fd, buf, sizeof buf);
    if (n <= 0) {
        // End of output (or EIO on a pty whose slave closed): nothing more will come.
        s->eof = true;
        // A last line without a line end still counts as a line.
        if (!s->partial.empty()) {
            s->lines.push_back(s->partial);
            s->partial.clear();
        }
        return;
    }
    // A read can stop inside a line: "ab\nc" adds "ab" and leaves "c" in partial for the next
    // read.
    for (ssize_t i = 0; i < n; i++) {
        if (buf[i] == '\r') continue; // the pty turns "\n" into "\r\n"
        if (buf[i] == '\n') {
            s->lines.push_back(s->partial);
            s->partial.clear();
        } else {
            s->partial += buf[i];
        }
    }
}

int ServerProcess::WaitLine(const std::string &regex, int timeout_ms, size_t from) {
    std::regex re(regex);
    long long end = NowMs() + Limit(timeout_ms);
    for (;;) {
        // Lines are searched before the deadline and eof are tested, so what the last read brought
        // is still found. Moving from forward tests each line once.
        for (size_t i = from; i < lines.size(); i++)
            if (std::regex_search(lines[i], re)) return static_cast<int>(i);
        from = lines.size();
        long long left = end - NowMs();
        if (left <= 0 || eof) return -1;
        ReadSome(this, static_cast<int>(left < 50 ? left : 50));
    }
}

// Arriving output does not shorten the window; only the end of output does.
void ServerProcess::Drain(int ms) {
    long long end = NowMs() + Limit(ms);
    for (long long left = end - NowMs(); left > 0 && !eof; left = end - NowMs())
        ReadSome(this, static_cast<int>(left < 20 ? left : 20));
}

// Counts only complete lines already read, so call Drain or a wait first.
int ServerProcess::CountLines(const std::string &regex) {
    std::regex re(regex);
    int n = 0;
    for (const std::string &l : lines)
        n += std::regex_search(l, re) ? 1 : 0;
    return n;
}

int ServerProcess::WaitExit(int timeout_ms) {
    long long end = NowMs() + Limit(timeout_ms);
    for (;;) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            status = st;
            // The rest of the output is in the pipe already: read it up to its end.
            long long rest = NowMs() + Limit(WAIT_MS);
            // Bounded, because a process started by the child may still hold the pipe open.
            while (!eof && NowMs() < rest)
                ReadSome(this, 50);
            return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        long long left = end - NowMs();
        // status stays negative here, so the destructor still kills the process.
        if (left <= 0) return -1;
        // Output is read meanwhile, so a process that writes much cannot block on a full pipe;
        // at its end, the exit is polled at this pace.
        if (eof) usleep(10000);
        ReadSome(this, static_cast<int>(left < 10 ? left : 10));
    }
}

void ServerProcess::Signal(int sig) {
    kill(pid, sig);
}

void ServerProcess::Stop() {
    Signal(WindowsBuild() ? SIGINT : SIGTERM);
}

void ServerProcess::CloseInput() {
    if (in_fd >= 0) close(in_fd);
    // Resetting it keeps the destructor from closing a number that may be in use again.
    in_fd = -1;
}

void ServerProcess::Type(const std::string &bytes) {
    ssize_t n = write(pty ? out_fd : in_fd, bytes.data(), bytes.size());
    (void)n;
}

std::string ServerProcess::ErrText() {
    std::string s;
    if (err_fd < 0) return s;
    char buf[4096];
    for (;;) {
        pollfd p = {err_fd, POLLIN, 0};
        // The limit starts anew for each piece; once all writers are gone, read returns 0 and ends
        // the loop.
        if (poll(&p, 1, Limit(WAIT_MS)) <= 0) break;
        ssize_t n = read(err_fd, buf, sizeof buf);
        if (n <= 0) break;
        s.append(buf, n);
    }
    return s;
}

TestClient::TestClient(const std::string &ip, uint16_t server_port) {
    sock = UdpOpen();
    std::memset(&self, 0, sizeof self);
    self.sin_family = SockFamilyInet();
    AddrFromText(ip.c_str(), &self.sin_addr);
    SockBind(sock, &self);
    // self was bound with port 0, so the port the system chose is read back. It stays in network
    // order in self, and Port() converts it.
    sockaddr_in a{};
    socklen_t l = sizeof a;
    getsockname(static_cast<int>(sock), reinterpret_cast<sockaddr *>(&a), &l);
    self.sin_port = a.sin_port;
    std::memset(&server, 0, sizeof server);
    server.sin_family = SockFamilyInet();
    server.sin_port = HostToNet16(server_port);
    AddrFromText("127.0.0.1", &server.sin_addr);
}

TestClient::~TestClient() {
    SockClose(sock);
}

uint16_t TestClient::Port() const {
    return NetToHost16(self.sin_port);
}

void TestClient::SendBytes(const void *data, int len) {
    UdpSendTo(sock, data, len, &server);
}

int TestClient::Recv(RelayPacket *p, int timeout_ms) {
    unsigned char buf[2048];
    SockAddr from;
    long long end = NowMs() + Limit(timeout_ms);
    for (;;) {
        long long left = end - NowMs();
        if (left < 0) return -1;
        int n = UdpRecvFrom(sock, buf, sizeof buf, &from, static_cast<int>(left));
        if (n == -2) return -1;
        // Other negative results are retried for the time that is left.
        if (n < 0) continue;
        std::memset(p, 0, sizeof *p);
        // A short datagram leaves the rest of p zero and a long one is cut, but the length
        // received is returned, so callers can compare it with PACKET_SIZE.
        std::memcpy(p, buf, n < PACKET_SIZE ? n : PACKET_SIZE);
        return n;
    }
}

int TestClient::Login(int32_t ch_no, int timeout_ms) {
    Send(MakePacket(0, ch_no, 0x3c));
    RelayPacket r;
    if (Recv(&r, timeout_ms) != PACKET_SIZE) return 0;
    // Replies 101 to 199 carry the ids 1 to 99, so 103 gives 3. Only the first datagram is looked
    // at: if something else comes first, the result is 0.
    return r.code > 100 && r.code < 200 ? r.code - 100 : 0;
}

RelayPacket MakePacket(int32_t code, int32_t ch_no, uint8_t fill) {
    RelayPacket p;
    // Filling the whole struct first gives every byte sent a known value, padding included.
    std::memset(&p, fill, sizeof p);
    p.code = code;
    p.state.ch_no = ch_no;
    return p;
}

bool StandInChat::Start() {
    SockAddr at{};
    at.sin_family = SockFamilyInet();
    AddrFromText("127.0.0.1", &at.sin_addr);
    const uint16_t port = FreeTcpPort();
    at.sin_port = HostToNet16(port);
    // Listening comes before the client starts, so its connection finds the port open and can wait
    // in the queue until it is accepted.
    listener = TcpListen(&at, 1);
    if (listener == NO_SOCKET ||
        !client.Start({"chat-client", "127.0.0.1", "--port", std::to_string(port)}, false, false,
                      true))
        return false;
    uint8_t ready;
    // Accepting directly could block for good if the client never connects.
    if (SockWaitReadable(&listener, 1, &ready, Limit(WAIT_MS)) <= 0) return false;
    peer = TcpAccept(listener, nullptr);
    return peer != NO_SOCKET;
}

// This body runs before the destructor of client, so the sockets close first and a client still
// running is killed after that.
StandInChat::~StandInChat() {
    if (peer != NO_SOCKET) SockClose(peer);
    if (listener != NO_SOCKET) SockClose(listener);
}
