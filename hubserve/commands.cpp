#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <string>

#include "chat.h"
#include "chat_lines.h"
#include "cmdline.h"
#include "client.h"

static const char USAGE[] =
    "usage: hubserve client --server ADDR [--server-port N] [--bind ADDR] [--port N]\n"
    "                       [--ch-no N] [--rate HZ] [--count N]\n"
    "       hubserve search [--to ADDR] [--server-port N] [--bind ADDR] [--port N]\n"
    "       hubserve chat-server [--port N] [--bind ADDR]\n"
    "       hubserve chat-client HOST [--port N]\n";

// What is wrong with the command line, naming the argument at fault; then the usage.
static int Usage(const char *why) {
    std::fprintf(stderr, "hubserve: %s\n", why);
    std::fputs(USAGE, stderr);
    return 2;
}

struct Options {
    long long ch_no = 0, rate = 10, count = 5;
    const char *host = nullptr;
    char why[300] = ""; // what Parse found wrong
};

// Fills NetConfig (ChatConfig for the chat) and o from argv[2..]. Every subcommand takes the
// same options; the chat's --bind and --port are the chat server's.
static int Parse(int argc, char **argv, Options *o, bool chat) {
    long long server_port = NetConfig.server_port;
    long long port = chat ? ChatConfig.port : NetConfig.client_port;
    const char *const PORT = "wants a number from 1 to 65535";
    const CmdOption options[] = {
        {"--server", CmdOption::ADDR, 0, 0, nullptr, nullptr, &NetConfig.server, nullptr},
        {"--to", CmdOption::ADDR, 0, 0, nullptr, nullptr, &NetConfig.search, nullptr},
        {"--bind", CmdOption::ADDR, 0, 0, nullptr, nullptr,
         chat ? &ChatConfig.bind : &NetConfig.bind, nullptr},
        {"--server-port", CmdOption::NUMBER, 1, 65535, PORT, nullptr, nullptr, &server_port},
        {"--port", CmdOption::NUMBER, chat ? 1 : 0, 65535,
         chat ? PORT : "wants a number from 0 to 65535", nullptr, nullptr, &port},
        {"--ch-no", CmdOption::NUMBER, -2147483647LL, 2147483647LL, "wants a 32-bit whole number",
         nullptr, nullptr, &o->ch_no},
        {"--rate", CmdOption::NUMBER, 1, 1000, "wants a number from 1 to 1000", nullptr, nullptr,
         &o->rate},
        {"--count", CmdOption::NUMBER, 0, 1000000, "wants a number from 0 to 1000000", nullptr,
         nullptr, &o->count},
    };
    CmdLine line = {options, sizeof options / sizeof options[0], chat ? "HOST" : nullptr,
                    chat ? &o->host : nullptr};
    int parsed = CmdParse(line, argc, argv, 2, o->why, sizeof o->why);
    NetConfig.server_port = static_cast<uint16_t>(server_port);
    (chat ? ChatConfig.port : NetConfig.client_port) = static_cast<uint16_t>(port);
    return parsed;
}

// The parse's outcome as the subcommand's exit status: -1 to go on, else the status. --help
// shows the usage on standard output and succeeds.
static int ParseEnd(int parsed, const Options &o) {
    if (parsed == CMD_HELP) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (parsed == CMD_BAD) return Usage(o.why);
    return -1;
}

static void RecvThread(void *) {
    NetProgram(0);
}

// Starts the receive thread and waits for its start-up (which ends the process on failure).
static Thread *ClientStart() {
    Thread *t = ThreadStart(RecvThread, nullptr);
    if (!t) ProcessExit(1);
    for (int i = 0; i < 500 && !ClientReady(); i++)
        SleepMs(10);
    return t;
}

static void ClientEnd(Thread *t) {
    ClientRecvStop();
    ThreadJoin(t);
}

static void ShowPacket(const RelayPacket *p, int len) {
    if (len != PACKET_SIZE) {
        std::printf("recv len=%d\n", len);
    } else if (p->code >= 2 && p->code <= 99) {
        std::printf("recv code=%d state from=%d ch_no=%d\n", p->code, p->code, p->state.ch_no);
    } else if (p->code > 200 && p->code < 300) {
        std::printf("recv code=%d logout from=%d\n", p->code, p->code - 200);
    } else if (p->code > 100 && p->code < 200) {
        std::printf("recv code=%d login reply\n", p->code);
    } else {
        std::printf("recv code=%d\n", p->code);
    }
}

// Sleeps ms, or less when a stop signal comes.
static void SleepUnlessStopped(int ms) {
    for (int left = ms; left > 0 && !StopSignalSeen(); left -= 10)
        SleepMs(left < 10 ? left : 10);
}

int ClientCommand(int argc, char **argv) {
    Options o;
    if (int end = ParseEnd(Parse(argc, argv, &o, false), o); end >= 0) return end;
    if (!NetConfig.server) return Usage("client needs --server ADDR, the relay server's address");
    ConsoleLineBuffered();
    // Ctrl-C and SIGTERM end the run early but still send the log-out, so the slot is free at
    // once instead of after the 30-second time-out.
    StopSignalsCatch();
    ClientOnPacket = ShowPacket;
    MyChNo = static_cast<int32_t>(o.ch_no);
    Thread *t = ClientStart();
    int32_t id = Login();
    if (id == NO_ID && StopSignalSeen()) {
        std::printf("login stopped: no answer came before the stop\n");
        ClientEnd(t);
        return 1;
    }
    if (id == NO_ID) {
        // The protocol has no refusal: a server that is full stays as silent as one not there.
        std::printf(
            "login failed: no answer from %s:%hu within %u s (no server there, or it is full)\n",
            NetConfig.server, NetConfig.server_port, LOGIN_WAIT_MS / 1000);
        ClientEnd(t);
        return 1;
    }
    MyId = id;
    std::printf("login id=%d\n", id);
    ClientState st;
    std::memset(&st, 0, sizeof st);
    st.ch_no = static_cast<int32_t>(o.ch_no);
    int period = static_cast<int>(1000 / o.rate);
    for (long i = 0; i < o.count && !StopSignalSeen(); i++) {
        st.i1 = static_cast<int32_t>(i);
        if (SendState(st)) std::printf("send failed\n");
        SleepUnlessStopped(period);
    }
    SleepUnlessStopped(200); // the last relays
    Logout(MyId);
    SleepMs(100);
    ClientEnd(t);
    return 0;
}

int SearchCommand(int argc, char **argv) {
    Options o;
    if (int end = ParseEnd(Parse(argc, argv, &o, false), o); end >= 0) return end;
    ConsoleLineBuffered();
    // Ctrl-C ends the search's wait early, with the answers that came so far.
    StopSignalsCatch();
    Thread *t = ClientStart();
    ListNode head = {1, nullptr, nullptr, nullptr};
    NodeList list = {&head, &head, 0};
    bool none = ServerSearch(&list);
    for (ListNode *n = list.head; n && list.count > 0; n = n->next) {
        ServerEntry *e = static_cast<ServerEntry *>(n->data);
        std::printf("server %s cur_count=%d max_count=%d\n", e->sv_name, e->sv_dt.cur_count,
                    e->sv_dt.max_count);
    }
    if (list.count == 0) std::printf("no server\n");
    while (list.tail != list.head)
        NodeUnlink(list.tail, &list);
    std::free(head.data);
    ClientEnd(t);
    return none ? 1 : 0;
}

int ChatServerCommand(int argc, char **argv) {
    Options o;
    if (int end = ParseEnd(Parse(argc, argv, &o, true), o); end >= 0) return end;
    if (o.host) return Usage("chat-server takes no address (--bind ADDR chooses where it listens)");
    ConsoleLineBuffered();
    int console = ConsoleOpen();
    if (console == CONSOLE_NOT_TERMINAL)
        std::printf("Escape not read: standard input is not a terminal; %s stops the chat server\n",
                    STOP_SIGNALS_TEXT);
    else if (console == CONSOLE_BACKGROUND)
        std::printf("Escape not read while in the background (fg brings it to the front); %s stops "
                    "the chat server\n",
                    STOP_SIGNALS_TEXT);
    StopSignalsCatch();
    NetProgram(1);
    return 1;
}

// The chat client's terminal side: typed UTF-8 lines go out as code page 932, and what
// the server sends is shown as UTF-8 by a thread of its own.
static Socket ShownSock = NO_SOCKET; // the chat connection, for the display thread
static Thread *Shower = nullptr;     // the display thread while connected
static std::atomic<int> Leaving{0};  // standard input ended: the display thread returns

static void ShowThread(void *) {
    char buf[CHAT_TEXT_MAX + 1];
    char out[(CHAT_TEXT_MAX + 1) * 3 + 1];
    int kept = 0; // the lead byte of a character cut by the last receive, at buf[0]
    while (!Leaving.load()) {
        uint8_t ready;
        // A bounded wait, so the thread ends when the typing side leaves, before the socket
        // is closed under it.
        if (SockWaitReadable(&ShownSock, 1, &ready, 100) <= 0) continue;
        int n = TcpRecv(ShownSock, buf + kept, CHAT_TEXT_MAX);
        if (n <= 0) {
            std::printf("(disconnected)\n");
            ProcessExit(0); // the typing side may be blocked in a read of the terminal
        }
        n += kept;
        int whole = Cp932WholeBytes(buf, n);
        int m = TextConvert("CP932", "UTF-8", buf, whole, out, sizeof out - 1);
        if (m < 0) {
            std::memcpy(out, buf, whole);
            m = whole;
        }
        out[m] = 0;
        std::fputs(out, stdout);
        kept = n - whole;
        if (kept > 0) buf[0] = buf[whole];
        // Each text on a line of its own; but not one cut in a character, which goes on with
        // the next receive.
        if (kept == 0 && m > 0 && out[m - 1] != '\n') std::fputs("\n", stdout);
        std::fflush(stdout);
    }
}

static void StartShow(Socket s) {
    ShownSock = s;
    Shower = ThreadStart(ShowThread, nullptr);
}

// The typed line, as code page 932, that has not gone out yet: a line longer than one text
// goes in pieces, each cut where a character ends.
static std::string Typed;
static size_t TypedSent = 0;

static int ReadLine(char *buf, int cap) {
    if (TypedSent >= Typed.size()) {
        // A whole line, however long: cut in the middle of a UTF-8 character it would not convert.
        std::string line;
        for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
            line += static_cast<char>(c);
            if (c == '\n') break;
        }
        if (line.empty()) {
            SleepMs(300); // let the relay of the last line come back before the connection closes
            Leaving.store(1);
            ThreadJoin(Shower);
            Shower = nullptr;
            return -1;
        }
        // Code page 932 takes at most as many bytes as UTF-8 for the same text.
        std::string converted(line.size() + 1, '\0');
        int n = TextConvert("UTF-8", "CP932", line.data(), static_cast<int>(line.size()),
                            converted.data(), static_cast<int>(converted.size()));
        if (n < 0) {
            std::fprintf(stderr,
                         "(not sent: the text has characters code page 932 does not have)\n");
            return 0;
        }
        Typed.assign(converted.data(), static_cast<size_t>(n));
        TypedSent = 0;
    }
    int left = static_cast<int>(Typed.size() - TypedSent);
    int take = left <= cap ? left : Cp932WholeBytes(Typed.data() + TypedSent, cap);
    std::memcpy(buf, Typed.data() + TypedSent, static_cast<size_t>(take));
    TypedSent += static_cast<size_t>(take);
    return take;
}

int ChatClientCommand(int argc, char **argv) {
    Options o;
    if (int end = ParseEnd(Parse(argc, argv, &o, true), o); end >= 0) return end;
    if (!o.host) return Usage("chat-client needs HOST, the chat server's address");
    ConsoleLineBuffered();
    StopSignalsCatch();
    ChatConfig.host = o.host;
    ChatNextText = ReadLine;
    ChatConnected = StartShow;
    ChatClientProgram();
    if (ShownSock == NO_SOCKET) return 1;
    if (Shower) { // a failed send: the display thread is still running
        Leaving.store(1);
        ThreadJoin(Shower);
    }
    return 0;
}
