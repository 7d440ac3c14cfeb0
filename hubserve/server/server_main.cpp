#include "server_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdline.h"
#include "eventlog.h"
#include "hostaddr.h"
#include "output.h"
#include "registry.h"
#include "relay.h"
#include "receive.h"
#include "server.h"
#include "timeout.h"

// Both answer from the local address the datagram came to (wlocal): a client drops what
// does not come from the address it sent to.
static void ReplySend(const RelayPacket *packet, const SockAddr *to) {
    UdpOut out = {packet, PACKET_SIZE, to, &wlocal};
    uint8_t failed;
    UdpSendMany(ServerSock, &out, 1, &failed); // a lost reply is repeated by the client
}

static void InfoSend(const ServerInfo *info, const SockAddr *to) {
    UdpOut out = {info, SERVERINFO_SIZE, to, &wlocal};
    uint8_t failed;
    UdpSendMany(ServerSock, &out, 1, &failed);
}

// The address to bind when none is given: the host name's. 0 and *addr, or -1 after saying
// why not (a name that gives no address would otherwise leave a server bound to nothing).
static int HostAddress(uint32_t *addr) {
    char name[255];
    if (HostNameGet(name, sizeof name) != 0) {
        char why[128];
        ErrorText(SockLastError(), why, sizeof why);
        std::printf("bind: the host name cannot be read: %s (give --bind ADDR)\n", why);
        return -1;
    }
    *addr = GetLocalAddr();
    if (*addr == 0xFFFFFFFFu) {
        std::printf("bind: the host name \"%s\" gives no IPv4 address (give --bind ADDR)\n", name);
        return -1;
    }
    return 0;
}

// Without this a server bound to its own unicast address never hears a search sent to its
// network's broadcast address or to 255.255.255.255 (on POSIX). Failing to get them is said
// and not fatal: searches sent to the server's own address are still answered.
static int SearchSocketsOpen(uint32_t addr, uint16_t port, Socket *socks) {
    uint32_t targets[2];
    int nt = 0;
    if (addr == 0) return 0; // bound to every address: broadcasts reach it as they are
    uint32_t bcast;
    if (HostBroadcast(addr, &bcast) == 0 && bcast != addr && bcast != 0xFFFFFFFFu)
        targets[nt++] = bcast;
    targets[nt++] = 0xFFFFFFFFu;
    int n = 0;
    for (int i = 0; i < nt; i++) {
        Socket s;
        if (UdpBroadcastOpen(targets[i], HostToNet16(port), &s) != 0) {
            char text[16], why[128];
            AddrToText(targets[i], text);
            ErrorText(SockLastError(), why, sizeof why);
            std::printf("searches sent to %s:%hu are not heard: %s\n", text, port, why);
        } else if (s != NO_SOCKET) {
            socks[n++] = s;
        }
    }
    return n;
}

static void SearchSocketsClose(Socket *socks, int n) {
    for (int i = 0; i < n; i++)
        SockClose(socks[i]);
}

// How long the shutdown waits for the console to take the last lines: a console that takes
// nothing must not keep a stopped server running.
constexpr int OUTPUT_STOP_WAIT_MS = 300;

static const char USAGE[] =
    "usage: hubserve [--bind ADDR] [--port N] [--log FILE] [--answer-search] [--clients-file "
    "FILE]\n"
    "  --bind ADDR  IPv4 address to receive on (default: the first address of the host name)\n"
    "  --port N     UDP port to receive on (default 2006)\n"
    "  --log FILE   event log, appended to (default log.txt in the working directory)\n"
    "  --answer-search  answer a server search (code 500) with the 5-byte ServerInfo\n"
    "  --clients-file FILE  rewrite FILE every second with who is on (as the L key and SIGUSR1\n"
    "               show it)\n"
    "  --help       show this text\n"
    "       hubserve --version: print the version\n"
    "       hubserve client | search | chat-server | chat-client [options]: the client library\n";

struct ServerOptions {
    const char *bind; // null: GetLocalAddr
    uint16_t port;
    const char *log;
    int answer_search;
    const char *clients_file; // null: none
};

// 0 to run, 1 after --help, -1 on a bad command line (why then says what is wrong).
static int OptionsParse(int argc, char **argv, ServerOptions *opt, char *why, size_t cap) {
    opt->bind = nullptr;
    opt->log = "log.txt";
    opt->answer_search = 0;
    opt->clients_file = nullptr;
    long long port = SERVER_PORT;
    const CmdOption options[] = {
        {"--answer-search", CmdOption::FLAG, 0, 0, nullptr, &opt->answer_search, nullptr, nullptr},
        {"--bind", CmdOption::ADDR, 0, 0, nullptr, nullptr, &opt->bind, nullptr},
        {"--port", CmdOption::NUMBER, 1, 65535, "wants a number from 1 to 65535", nullptr, nullptr,
         &port},
        {"--log", CmdOption::TEXT, 0, 0, "needs a file name", nullptr, &opt->log, nullptr},
        {"--clients-file", CmdOption::TEXT, 0, 0, "needs a file name", nullptr, &opt->clients_file,
         nullptr},
    };
    CmdLine line = {options, sizeof options / sizeof options[0], nullptr, nullptr};
    int parsed = CmdParse(line, argc, argv, 1, why, cap);
    opt->port = static_cast<uint16_t>(port);
    uint32_t addr;
    if (parsed == CMD_RUN && opt->bind && AddrFromText(opt->bind, &addr) == 0 &&
        addr == 0xFFFFFFFFu) {
        // Some systems bind it, and the server would then hear broadcasts alone: no client's
        // datagram ever reaches it, and its answers could not come from it.
        std::snprintf(why, cap,
                      "--bind cannot be the broadcast address: a server receives on an address of "
                      "this machine"
                      " or on 0.0.0.0 (given '%s')",
                      opt->bind);
        return CMD_BAD;
    }
    return parsed;
}

int ServerMain(int argc, char **argv) {
    ConsoleLineBuffered();
    ServerOptions opt;
    char why[300];
    int parsed = OptionsParse(argc, argv, &opt, why, sizeof why);
    if (parsed < 0) {
        std::fprintf(stderr, "hubserve: %s\n", why);
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (parsed > 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    LogFile = opt.log;
    ClientsFile = opt.clients_file;
    AnswerSearch = opt.answer_search;
    StopSignalsHold();

    EndFlag.store(0);
    NodeLock = LockCreate();
    if (NetStartup() != 0) return 0;
    ServerSock = UdpOpen();
    if (ServerSock == NO_SOCKET) {
        std::printf("%s:エラーコード=%d\n", "socket()", SockLastError());
        NetCleanup();
        return 1;
    }
    uint32_t addr;
    if (opt.bind) {
        AddrFromText(opt.bind, &addr);
    } else if (HostAddress(&addr) != 0) {
        SockClose(ServerSock);
        NetCleanup();
        return 1;
    }
    RegistryBuild(addr, opt.port);
    if (SockBind(ServerSock, ServerSelf()) != 0) {
        char text[16], why[128];
        AddrToText(addr, text);
        ErrorText(SockLastError(), why, sizeof why);
        std::printf("bind: %s:%hu: %s\n", text, opt.port, why);
        SockClose(ServerSock);
        NetCleanup();
        return 1;
    }
    // Bound to every address: each client is answered from the one it sent to.
    if (addr == 0) UdpLocalEndEnable(ServerSock);
    Socket search[2];
    int nsearch = AnswerSearch ? SearchSocketsOpen(addr, opt.port, search) : 0;

    // From here on every line goes through the writers, so that a console that takes nothing
    // stops nothing but them. Without the threads the lines are written as they come.
    OutputStart();
    LockEnter(NodeLock);
    ClockStart();
    int log_err = WriteRunHeader();
    if (log_err != 0) {
        // Said once; the run goes on with the console trace alone rather than trying (and
        // perhaps waiting on) the same path at every event.
        char why[128];
        ErrorText(log_err, why, sizeof why);
        ConsoleLine("log file %s cannot be written: %s; serving without a log\n", LogFile, why);
        LogFile = nullptr;
    }
    PrintStartLine(ServerSelf());
    LockLeave(NodeLock);
    if (!opt.bind && (NetToHost32(addr) >> 24) == 127) {
        char text[16];
        AddrToText(addr, text);
        ConsoleLine("note: %s is a loopback address: clients on other machines cannot reach it"
                    " (give --bind ADDR)\n",
                    text);
    }

    ReplyOut = ReplySend;
    RelayOut = RelayStart;
    InfoOut = InfoSend;
    int console = ConsoleOpen();
    if (console == CONSOLE_NOT_TERMINAL)
        ConsoleLine("End key not read: standard input is not a terminal; %s stops the server\n",
                    STOP_SIGNALS_TEXT);
    else if (console == CONSOLE_BACKGROUND)
        ConsoleLine("End key not read while in the background (fg brings it to the front); %s "
                    "stops the server\n",
                    STOP_SIGNALS_TEXT);
    if (RelayWorkerStart(ServerSock) != 0) {
        ConsoleLine("relay thread cannot be started\n");
        OutputStop(OUTPUT_STOP_WAIT_MS);
        ConsoleClose();
        SearchSocketsClose(search, nsearch);
        SockClose(ServerSock);
        NetCleanup();
        return 1;
    }
    Thread *timeout = ThreadStart(TimeOutProgram, nullptr);
    if (!timeout) {
        // Without the time-out thread nothing could ever set EndFlag.
        ConsoleLine("time-out thread cannot be started\n");
        OutputStop(OUTPUT_STOP_WAIT_MS);
        EndFlag.store(1);
        RelayWorkerStop();
        ConsoleClose();
        SearchSocketsClose(search, nsearch);
        SockClose(ServerSock);
        NetCleanup();
        return 1;
    }

    ReceiveLoop(ServerSock, search, nsearch);

    // The time-out thread has said its last line by the time it ends: this one comes after.
    ThreadJoin(timeout);
    ConsoleLine("Shutdown Server!\n");
    RelayWorkerStop();
    RegistryClear();
    LockDelete(NodeLock);
    NodeLock = nullptr;
    SearchSocketsClose(search, nsearch);
    SockClose(ServerSock);
    ServerSock = NO_SOCKET;
    NetCleanup();
    OutputStop(OUTPUT_STOP_WAIT_MS);
    ConsoleClose();
    return 0;
}
