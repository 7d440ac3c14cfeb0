// hubserve as a real process for the tests: started with a free port on 127.0.0.1 and a
// log in a fresh temporary folder, its output read line by line (through a pipe or a
// pseudo-terminal), and clients on their own 127.0.0.x addresses.
//
// The program is this build's hubserve unless HUBSERVE_TEST_EXE names another; with
// HUBSERVE_TEST_LOADER set (wine64) that one is a Windows build, started through the loader.
//
// Every wait here ends as soon as what it waits for comes: a line, an exit, a datagram. Its
// time is a limit that only a failure reaches, and it is multiplied by WaitScale()
// (wait_scale.h), since a sanitizer build or a busy machine runs the server several times
// slower. A window in which something must not happen (a datagram that must not come) is
// multiplied the same way.
#pragma once

#include <string>
#include <vector>

#include "packet.h"
#include "wait_scale.h"

struct ServerProcess {
    int pid = -1;
    int out_fd = -1; // the pipe of stdout, or the pty master
    int err_fd = -1; // the pipe of stderr (not with a pty)
    int in_fd = -1;  // the pipe of stdin (pipe_stdin)
    bool pty = false;
    uint16_t port = 0;
    std::string dir;                // temporary folder, removed by the destructor
    std::string log;                // dir + "/log.txt"
    std::vector<std::string> lines; // every stdout line read so far
    std::string partial;
    bool eof = false; // the output has ended: no line comes any more
    int status = -1;  // wait status once the process ended
    // Set before Start: "NAME=value" entries added to the child's environment, and a command
    // that runs hubserve (its path and arguments follow the command's own), e.g. unshare.
    std::vector<std::string> env;
    std::vector<std::string> wrap;

    ~ServerProcess();
    // Starts hubserve with args, or with --bind 127.0.0.1 --port <free> --log <dir>/log.txt
    // when args is empty, and waits for TimeOutProgramSetup. false if it did not come.
    bool Start(std::vector<std::string> args = {}, bool use_pty = false, bool wait_ready = true,
               bool pipe_stdin = false);
    void CloseInput(); // end of standard input (pipe_stdin)
    // Reads until a line matching the regex has been seen (index >= from), the output ends,
    // or timeout_ms. Returns its index, or -1.
    int WaitLine(const std::string &regex, int timeout_ms = WAIT_MS, size_t from = 0);
    // Reads whatever output comes in the next ms milliseconds.
    void Drain(int ms);
    // Waits up to timeout_ms for the process to end, then reads the rest of its output;
    // returns its exit status, or -1 (still running, or ended by a signal).
    int WaitExit(int timeout_ms = WAIT_MS);
    void Signal(int sig);
    // Asks the server to stop as a service manager would: SIGTERM, or under Wine SIGINT, which
    // Wine turns into the console's Ctrl+C (its SIGTERM ends a program at once).
    void Stop();
    void Type(const std::string &bytes); // writes to the pty master or the stdin pipe
    std::string ErrText();               // all of stderr (after exit)
    int CountLines(const std::string &regex);
};

// True when the program under test is a Windows build run by Wine.
bool WindowsBuild();
// The system's reason for a failure as a regex: linux_text, or for a Windows build
// windows_text, which the test gives as Windows words it, and as Wine does where its
// words differ (or its "error N" where it has none).
std::string Reason(const std::string &linux_text, const std::string &windows_text);
// The reason a bind to a taken port fails, in that form.
std::string AddressInUse();
// The event log's text, with the Windows build's CR LF line ends (checked to be on every
// line) read as LF.
std::string LogText(const std::string &path);

// A free UDP port on 127.0.0.1 (bound and released again).
uint16_t FreePort();
// The same for a TCP port.
uint16_t FreeTcpPort();
// A monotonic clock in milliseconds, for the tests' deadlines.
long long NowMs();
std::string FileText(const std::string &path);
// Waits until a chat server on 127.0.0.1:port takes a connection and greets it (it prints
// nothing when it is ready); the probe then leaves. false if that did not happen in time.
bool WaitChatServer(uint16_t port, int timeout_ms = WAIT_MS);

struct TestClient {
    Socket sock = NO_SOCKET;
    SockAddr self{};
    SockAddr server{};
    explicit TestClient(const std::string &ip, uint16_t server_port);
    ~TestClient();
    void SendBytes(const void *data, int len);
    void Send(const RelayPacket &p) { SendBytes(&p, sizeof p); }
    // Next datagram within timeout_ms: its length, or -1.
    int Recv(RelayPacket *p, int timeout_ms = WAIT_MS);
    // Logs in; the id, or 0 when no reply came within timeout_ms.
    int Login(int32_t ch_no = 0, int timeout_ms = WAIT_MS);
    uint16_t Port() const;
};

// `hubserve chat-client` connected to a stand-in chat server of the test's own on 127.0.0.1,
// so that the test sends the client bytes and sees the bytes it sends. Both sockets are
// closed when it goes.
struct StandInChat {
    ServerProcess client;  // its standard input is a pipe (Type, CloseInput)
    Socket listener = NO_SOCKET;
    Socket peer = NO_SOCKET;  // the client's connection
    // Listens, starts the client and takes its connection; false when any step failed.
    bool Start();
    ~StandInChat();
};

RelayPacket MakePacket(int32_t code, int32_t ch_no = 0, uint8_t fill = 0);
