#include <cstring>
#include <cstdlib>
#include <cstdio>

#include "client.h"
#include "hostaddr.h"

NetSettings NetConfig = {nullptr, SERVER_PORT, nullptr, CLIENT_PORT, nullptr};
Socket ClientSock = NO_SOCKET;
SockAddr ClientAddr;
SockAddr ServerAddr;
std::atomic<int32_t> RecvMode{0};
RelayPacket LatestPacket;
uint8_t RecvBuffer[PACKET_SIZE];
ServerInfo LastServerInfo;
int32_t MyId = NO_ID;
int32_t MyChNo = 0;
Lock *ClientLock = LockCreate();
PacketHook ClientOnPacket = nullptr;

static std::atomic<int> Ready{0};   // start-up done
static std::atomic<int> Stop{0};    // ClientRecvStop asked the loop to end
static std::atomic<int> Running{0}; // the loop is running
// Held by the receive thread around each receive, so a search can make sure no receive
// that began before it is still waiting on the socket: the search's answers are its own.
static Lock *RecvTurn = LockCreate();
// Log-in replies seen by the receive loop: how many, and the last one's code. Login takes
// only a reply newer than its start, and does not depend on the reply still being the
// latest packet when it looks. Under ClientLock.
static uint32_t LoginReplies = 0;
static int32_t LoginReplyCode = 0;

static uint32_t AddrOf(const char *text) {
    uint32_t a;
    if (text && AddrFromText(text, &a) == 0) return a;
    return GetLocalAddr();
}

int ClientReady() {
    return Ready.load();
}

static void ClientStartup() {
    if (NetStartup() != 0) ProcessExit(1);
    ClientSock = UdpOpen();
    if (ClientSock == NO_SOCKET) {
        NetCleanup();
        ProcessExit(1);
    }
    std::memset(&ClientAddr, 0, sizeof ClientAddr);
    ClientAddr.sin_family = SockFamilyInet();
    ClientAddr.sin_addr = AddrOf(NetConfig.bind);
    ClientAddr.sin_port = HostToNet16(NetConfig.client_port);
    if (SockBind(ClientSock, &ClientAddr) != 0) {
        // Most often another client on this address holds the port (2007): say so, rather than
        // end without a word.
        char text[16], why[128];
        AddrToText(ClientAddr.sin_addr, text);
        ErrorText(SockLastError(), why, sizeof why);
        std::fprintf(stderr, "cannot bind %s:%hu: %s\n", text, NetToHost16(ClientAddr.sin_port),
                     why);
        SockClose(ClientSock);
        NetCleanup();
        ProcessExit(1);
    }
    // With port 0 the system picked one; ClientAddr tells which.
    if (NetConfig.client_port == 0) SockLocalAddr(ClientSock, &ClientAddr);
    LockEnter(ClientLock);
    std::memset(&ServerAddr, 0, sizeof ServerAddr);
    ServerAddr.sin_family = SockFamilyInet();
    ServerAddr.sin_addr = AddrOf(NetConfig.server);
    ServerAddr.sin_port = HostToNet16(NetConfig.server_port);
    LockLeave(ClientLock);
}

// One receive in mode 0 or 10; the datagram goes to LatestPacket when it is the server's.
static void ClientReceive(int32_t mode) {
    static RelayPacket own; // mode 10's buffer
    uint8_t *buf = mode == 0 ? RecvBuffer : reinterpret_cast<uint8_t *>(&own);
    SockAddr from;
    // A bounded wait, so the loop sees a new mode and a stop request.
    int n = UdpRecvFrom(ClientSock, buf, PACKET_SIZE, &from, 100);
    if (n < 0) return;
    RelayPacket copy;
    LockEnter(ClientLock);
    if (from.sin_addr != ServerAddr.sin_addr || from.sin_port != ServerAddr.sin_port) {
        LockLeave(ClientLock);
        return;
    }
    std::memcpy(&LatestPacket, buf, PACKET_SIZE);
    if (mode == 0 && n == SERVERINFO_SIZE) std::memcpy(&LastServerInfo, buf, SERVERINFO_SIZE);
    if (n == PACKET_SIZE && LatestPacket.code > 100 && LatestPacket.code < 200) {
        LoginReplies++;
        LoginReplyCode = LatestPacket.code;
    }
    copy = LatestPacket;
    LockLeave(ClientLock);
    if (ClientOnPacket) ClientOnPacket(&copy, n);
}

void ClientRecvProgram() {
    ClientStartup();
    Stop.store(0);
    Running.store(1);
    Ready.store(1);
    while (!Stop.load()) {
        LockEnter(RecvTurn);
        int32_t mode = RecvMode.load();
        if (mode == 0 || mode == 10) ClientReceive(mode);
        LockLeave(RecvTurn);
        if (mode != 0 && mode != 10) SleepMs(5); // nothing to receive: do not spin
    }
    Running.store(0);
}

void ClientRecvStop() {
    Stop.store(1);
    while (Running.load())
        SleepMs(5);
    SockClose(ClientSock);
    ClientSock = NO_SOCKET;
    Ready.store(0);
}

void NetProgram(int32_t selector) {
    if (selector == 0) ClientRecvProgram();
    if (selector == 1) ChatServerProgram();
}

void GetLatestPacket(RelayPacket *packet) {
    LockEnter(ClientLock);
    packet->code = LatestPacket.code;
    packet->sent_time = LatestPacket.sent_time;
    CopyState(&packet->state, &LatestPacket.state);
    LockLeave(ClientLock);
}

static SockAddr ServerNow() {
    LockEnter(ClientLock);
    SockAddr a = ServerAddr;
    LockLeave(ClientLock);
    return a;
}

int32_t Login() {
    uint32_t t0 = TickMs();
    LockEnter(ClientLock);
    uint32_t seen = LoginReplies;
    LockLeave(ClientLock);
    RelayPacket request;
    std::memset(&request, 0, sizeof request);
    request.state.ch_no = MyChNo;
    for (;;) {
        request.code = 0;
        LocalTimeGet(&request.sent_time);
        SockAddr to = ServerNow();
        UdpSendTo(ClientSock, &request, PACKET_SIZE, &to);
        SleepMs(10);
        // Only a log-in reply that came after this call began is ours: a forwarded log-out
        // (200 + someone's id) or the reply of an earlier log-in would give a wrong id.
        LockEnter(ClientLock);
        uint32_t replies = LoginReplies;
        int32_t code = LoginReplyCode;
        LockLeave(ClientLock);
        if (static_cast<uint32_t>(TickMs() - t0) >= LOGIN_WAIT_MS) return NO_ID;
        if (replies != seen) return code - 100;
        // A program that catches the stop signals is not kept waiting for the rest of the time.
        if (StopSignalSeen()) return NO_ID;
    }
}

bool SendState(ClientState state) {
    if (MyId == NO_ID) return false;
    RelayPacket p;
    std::memset(&p, 0, sizeof p);
    CopyState(&p.state, &state);
    p.code = MyId;
    LocalTimeGet(&p.sent_time);
    SockAddr to = ServerNow();
    return UdpSendTo(ClientSock, &p, PACKET_SIZE, &to) != PACKET_SIZE;
}

void Logout(int32_t id) {
    if (MyId == NO_ID) return;
    RelayPacket p;
    std::memset(&p, 0, sizeof p);
    p.code = 200 + id;
    p.state.ch_no = MyChNo;
    LocalTimeGet(&p.sent_time);
    SockAddr to = ServerNow();
    UdpSendTo(ClientSock, &p, PACKET_SIZE, &to);
}

// Where a search goes when no address is set: the broadcast address of the client's own
// network, or, where the interface has none, the address's first octet with zeros.
static uint32_t SearchTarget() {
    uint32_t a;
    if (NetConfig.search && AddrFromText(NetConfig.search, &a) == 0) return a;
    if (HostBroadcast(ClientAddr.sin_addr, &a) == 0) return a;
    return HostToNet32(NetToHost32(ClientAddr.sin_addr) & 0xFF000000u);
}

bool ServerSearch(NodeList *list) {
    RelayPacket request;
    std::memset(&request, 0, sizeof request);
    request.code = 500;
    SystemTimeGet(&request.sent_time);
    SockAddr to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = SockFamilyInet();
    to.sin_port = HostToNet16(NetConfig.server_port);
    to.sin_addr = SearchTarget();
    RecvMode.store(1);
    // Wait for a receive of the loop that is under way, so it cannot take an answer.
    LockEnter(RecvTurn);
    LockLeave(RecvTurn);
    SockBroadcastEnable(ClientSock);
    UdpSendTo(ClientSock, &request, PACKET_SIZE, &to);
    uint8_t reply[SERVERINFO_SIZE] = {0, 0, 0, 0, 0};
    uint32_t t0 = TickMs();
    for (;;) {
        uint32_t spent = TickMs() - t0;
        if (spent > 5000 || StopSignalSeen()) break;
        SockAddr from;
        // In slices, so that a stop signal ends the wait within a tenth of a second.
        int left = static_cast<int>(5000 - spent) + 1;
        int n = UdpRecvFrom(ClientSock, reply, SERVERINFO_SIZE, &from, left < 50 ? left : 50);
        if (n < 0) continue;
        LockEnter(ClientLock);
        ServerAddr.sin_addr = from.sin_addr;
        ServerAddr.sin_port = from.sin_port;
        LockLeave(ClientLock);
        ServerEntry *e = static_cast<ServerEntry *>(std::calloc(1, sizeof(ServerEntry)));
        if (!e) continue;
        char text[16];
        AddrToText(from.sin_addr, text);
        std::snprintf(e->sv_name, sizeof e->sv_name, "%s:%hu", text, NetToHost16(from.sin_port));
        e->sv_addr = to.sin_addr;
        std::memcpy(&e->sv_dt, reply, SERVERINFO_SIZE);
        if (list->count == 0) {
            list->head->data = e;
            list->count = 1;
        } else {
            ListNode *node = NodeAppend(list);
            if (!node) {
                std::free(e);
                continue;
            }
            node->data = e;
        }
    }
    RecvMode.store(0);
    return list->count == 0;
}
