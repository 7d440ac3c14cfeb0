// Winsock behind platform.h: IPv4 datagrams for the relay, streams for the chat.
#include "platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include <atomic>
#include <cstring>

#include "sock_addr.h"

static_assert(static_cast<intptr_t>(INVALID_SOCKET) == NO_SOCKET,
              "NO_SOCKET must be INVALID_SOCKET");

static thread_local int LastError = 0;

static void Failed() {
    LastError = WSAGetLastError();
}

static SOCKET Sys(Socket s) {
    return static_cast<SOCKET>(s);
}

int NetStartup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 0 : -1;
}

void NetCleanup() {
    WSACleanup();
}

int HostNameGet(char *buf, int len) {
    if (gethostname(buf, len) != 0) {
        Failed();
        return -1;
    }
    buf[len - 1] = 0;
    return 0;
}

// The IPv4 interfaces' addresses and masks (network order); how many, or -1.
static int Interfaces(SOCKET s, INTERFACE_INFO *list, int cap) {
    DWORD got = 0;
    if (WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list,
                 static_cast<DWORD>(cap * sizeof *list), &got, nullptr, nullptr) != 0)
        return -1;
    return static_cast<int>(got / sizeof(INTERFACE_INFO));
}

int HostBroadcast(uint32_t addr_net, uint32_t *bcast_net) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return -1;
    INTERFACE_INFO list[64];
    int n = Interfaces(s, list, 64);
    closesocket(s);
    for (int i = 0; i < n; i++) {
        uint32_t own = list[i].iiAddress.AddressIn.sin_addr.s_addr;
        uint32_t mask = list[i].iiNetmask.AddressIn.sin_addr.s_addr;
        // The interface's network, not only its own address: every 127.x.x.x is on loopback.
        if (((own ^ addr_net) & mask) != 0) continue;
        // Windows reports 255.255.255.255 as every interface's broadcast address; the network's
        // own comes from the mask, as the POSIX interface list gives it. Loopback has no
        // broadcast flag, but the top of its network is routed as one all the same.
        if (!(list[i].iiFlags & (IFF_BROADCAST | IFF_LOOPBACK))) continue;
        *bcast_net = (addr_net & mask) | ~mask;
        return 0;
    }
    return -1;
}

int SockLastError() {
    return LastError;
}

// Not inherited by processes this one starts, like SOCK_CLOEXEC.
static SOCKET NewSocket(int type, int proto) {
    SOCKET s = WSASocketW(AF_INET, type, proto, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) Failed();
    return s;
}

// Nobody else may bind the same address and port, not even with SO_REUSEADDR: on Windows
// that option would let another program take over the port's datagrams.
static void Exclusive(SOCKET s) {
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&on), sizeof on);
}

Socket UdpOpen() {
    SOCKET s = NewSocket(SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return NO_SOCKET;
    Exclusive(s);
    int size = UDP_RECV_BUFFER;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&size), sizeof size);
    // Otherwise a datagram sent to a client that has gone comes back as an ICMP "port
    // unreachable", and the next recvfrom fails with WSAECONNRESET instead of receiving.
    BOOL report = FALSE;
    DWORD got = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &got, nullptr, nullptr);
    return static_cast<Socket>(s);
}

int SockBind(Socket s, const SockAddr *addr) {
    sockaddr_in sa = ToSys(addr);
    if (bind(Sys(s), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        Failed();
        return -1;
    }
    return 0;
}

int SockBroadcastEnable(Socket s) {
    BOOL on = TRUE;
    if (setsockopt(Sys(s), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on),
                   sizeof on) != 0) {
        Failed();
        return -1;
    }
    return 0;
}

int UdpBroadcastOpen(uint32_t, uint16_t, Socket *s) {
    // Winsock hands a datagram socket bound to a unicast address the broadcasts sent to its
    // port on that interface as well: there is nothing to open.
    *s = NO_SOCKET;
    return 0;
}

int UdpLocalEndEnable(Socket s) {
    DWORD on = 1;
    if (setsockopt(Sys(s), IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char *>(&on),
                   sizeof on) != 0) {
        Failed();
        return -1;
    }
    return 0;
}

int SockLocalAddr(Socket s, SockAddr *addr) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    int sl = sizeof sa;
    if (getsockname(Sys(s), reinterpret_cast<sockaddr *>(&sa), &sl) != 0) {
        Failed();
        return -1;
    }
    FromSys(sa, addr);
    return 0;
}

void SockAbort(Socket s) {
    if (s == NO_SOCKET) return;
    linger l = {1, 0};
    setsockopt(Sys(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
    closesocket(Sys(s));
}

void SockClose(Socket s) {
    if (s == NO_SOCKET) return;
    shutdown(Sys(s), SD_BOTH);
    closesocket(Sys(s));
}

// select() on one socket for reading: 1 readable, 0 time ran out, -1 failure. A negative
// timeout waits for ever.
static int WaitOne(SOCKET s, int timeout_ms) {
    fd_set r;
    FD_ZERO(&r);
    FD_SET(s, &r);
    timeval tv = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    int n = select(0, &r, nullptr, nullptr, timeout_ms < 0 ? nullptr : &tv);
    if (n == SOCKET_ERROR) {
        Failed();
        return -1;
    }
    return n > 0 ? 1 : 0;
}

// 1 when a datagram is waiting, so the next recvfrom on this blocking socket returns at once.
static int Waiting(SOCKET s) {
    u_long n = 0;
    return ioctlsocket(s, FIONREAD, &n) == 0 && n > 0;
}

// One recvfrom on a socket known to be readable: the length, or -1 when the datagram was
// longer than len (WSAEMSGSIZE: it is consumed and lost) or the call failed.
static int RecvOne(SOCKET s, void *buf, int len, SockAddr *from) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    int sl = sizeof sa;
    int n = recvfrom(s, static_cast<char *>(buf), len, 0, reinterpret_cast<sockaddr *>(&sa), &sl);
    if (n == SOCKET_ERROR) {
        Failed();
        if (LastError == WSAEMSGSIZE) FromSys(sa, from);
        return -1;
    }
    FromSys(sa, from);
    return n;
}

int UdpRecvFrom(Socket s, void *buf, int len, SockAddr *from, int timeout_ms) {
    SOCKET fd = Sys(s);
    int w = WaitOne(fd, timeout_ms);
    if (w <= 0) return w == 0 ? -2 : -1;
    return RecvOne(fd, buf, len, from);
}

// WSARecvMsg is an extension of the Winsock provider, reached through a pointer that it
// hands out per socket (the same one for every IPv4 datagram socket). Null when it has none.
static LPFN_WSARECVMSG RecvMsgFunction(SOCKET s) {
    static std::atomic<LPFN_WSARECVMSG> cached{nullptr};
    LPFN_WSARECVMSG f = cached.load();
    if (f) return f;
    GUID id = WSAID_WSARECVMSG;
    DWORD got = 0;
    if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &f, sizeof f, &got, nullptr,
                 nullptr) != 0) {
        Failed();
        return nullptr;
    }
    cached.store(f);
    return f;
}

// Whether a datagram's destination was a broadcast (or multicast) address, from which no
// answer can be sent. Winsock's IN_PKTINFO gives the header's destination, where Linux
// gives the local address that answers it. The interface list is read again at most every
// two seconds, on the receiving thread.
static bool BroadcastDestination(SOCKET s, uint32_t addr_net) {
    uint32_t h = ntohl(addr_net);
    if (h == 0xFFFFFFFFu || h >= 0xE0000000u) return true;
    // Windows' loopback network is always 127.0.0.0/8.
    if ((h >> 24) == 127 && (h & 0xFFFFFFu) == 0xFFFFFFu) return true;
    static thread_local INTERFACE_INFO list[64];
    static thread_local int n = -1;
    static thread_local ULONGLONG read_at = 0;
    ULONGLONG now = GetTickCount64();
    if (n < 0 || now - read_at > 2000) {
        n = Interfaces(s, list, 64);
        read_at = now;
    }
    for (int i = 0; i < n; i++) {
        uint32_t own = list[i].iiAddress.AddressIn.sin_addr.s_addr;
        uint32_t mask = list[i].iiNetmask.AddressIn.sin_addr.s_addr;
        // /31 and /32 networks have no broadcast address.
        if (ntohl(mask) >= 0xFFFFFFFEu || ((own ^ addr_net) & mask) != 0) continue;
        if ((addr_net | mask) == 0xFFFFFFFFu) return true;
    }
    return false;
}

// The message of one datagram to or from sa, its bytes in data, with room for control.
static WSAMSG MsgOf(sockaddr_in *sa, WSABUF *data, char *control, ULONG control_len) {
    WSAMSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.name = reinterpret_cast<sockaddr *>(sa);
    msg.namelen = sizeof *sa;
    msg.lpBuffers = data;
    msg.dwBufferCount = 1;
    msg.Control.buf = control;
    msg.Control.len = control_len;
    return msg;
}

// One datagram with its local end through WSARecvMsg, on a socket known to be readable:
// as RecvOne.
static int RecvOneMsg(LPFN_WSARECVMSG recv_msg, SOCKET s, UdpIn *in) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    // Room for IN_PKTINFO when UdpLocalEndEnable asked for it; without it none comes.
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))];
    WSABUF data = {static_cast<ULONG>(in->len), static_cast<char *>(in->buf)};
    WSAMSG msg = MsgOf(&sa, &data, control, sizeof control);
    DWORD got = 0;
    in->local = LocalEnd{0, 0};
    if (recv_msg(s, &msg, &got, nullptr, nullptr) == SOCKET_ERROR) {
        Failed();
        if (LastError == WSAEMSGSIZE) FromSys(sa, &in->from);
        return -1;
    }
    FromSys(sa, &in->from);
    for (WSACMSGHDR *c = WSA_CMSG_FIRSTHDR(&msg); c; c = WSA_CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        IN_PKTINFO pi;
        std::memcpy(&pi, WSA_CMSG_DATA(c), sizeof pi);
        // A broadcast is answered from whichever address the system picks for the sender, as
        // a zero local end asks.
        bool bcast =
            (msg.dwFlags & (MSG_BCAST | MSG_MCAST)) || BroadcastDestination(s, pi.ipi_addr.s_addr);
        in->local = LocalEnd{bcast ? 0 : static_cast<uint32_t>(pi.ipi_addr.s_addr),
                             static_cast<uint32_t>(pi.ipi_ifindex)};
    }
    return static_cast<int>(got);
}

int UdpRecvMany(Socket s, UdpIn *in, int n, int timeout_ms) {
    SOCKET fd = Sys(s);
    // No recvmmsg here: one call per datagram, waiting only for the first.
    int w = WaitOne(fd, timeout_ms);
    if (w <= 0) return w == 0 ? -2 : -1;
    LPFN_WSARECVMSG recv_msg = RecvMsgFunction(fd);
    int taken = 0;
    while (taken < n && (taken == 0 || Waiting(fd))) {
        UdpIn &one = in[taken];
        int got;
        if (recv_msg) {
            got = RecvOneMsg(recv_msg, fd, &one);
        } else {
            one.local = LocalEnd{0, 0};
            got = RecvOne(fd, one.buf, one.len, &one.from);
        }
        if (got < 0 && LastError != WSAEMSGSIZE) return taken > 0 ? taken : -1;
        one.got = got;
        taken++;
    }
    return taken;
}

int UdpSendTo(Socket s, const void *buf, int len, const SockAddr *to) {
    sockaddr_in sa = ToSys(to);
    int n = sendto(Sys(s), static_cast<const char *>(buf), len, 0,
                   reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    if (n == SOCKET_ERROR) {
        Failed();
        return -1;
    }
    return n;
}

// One datagram from a given local end: IN_PKTINFO handed to WSASendMsg.
static int SendFrom(SOCKET s, const UdpOut &o) {
    sockaddr_in sa = ToSys(o.to);
    WSABUF data = {static_cast<ULONG>(o.len), static_cast<char *>(const_cast<void *>(o.buf))};
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))];
    std::memset(control, 0, sizeof control);
    WSAMSG msg = MsgOf(&sa, &data, control, sizeof control);
    WSACMSGHDR *c = WSA_CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = WSA_CMSG_LEN(sizeof(IN_PKTINFO));
    IN_PKTINFO pi;
    std::memset(&pi, 0, sizeof pi);
    pi.ipi_addr.s_addr = o.local->addr;
    pi.ipi_ifindex = o.local->ifindex;
    std::memcpy(WSA_CMSG_DATA(c), &pi, sizeof pi);
    DWORD sent = 0;
    if (WSASendMsg(s, &msg, 0, &sent, nullptr, nullptr) == SOCKET_ERROR) {
        Failed();
        return -1;
    }
    return static_cast<int>(sent);
}

void UdpSendMany(Socket s, const UdpOut *out, int n, uint8_t *failed) {
    // No sendmmsg here: one call per datagram.
    for (int i = 0; i < n; i++) {
        const UdpOut &o = out[i];
        int r =
            o.local && o.local->addr != 0 ? SendFrom(Sys(s), o) : UdpSendTo(s, o.buf, o.len, o.to);
        failed[i] = r < 0 ? 1 : 0;
    }
}

// The chat's connections are non-blocking, so a send never waits for a member that does not
// read; TcpRecv waits with select() instead.
static void NonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}

Socket TcpListen(const SockAddr *addr, int backlog) {
    SOCKET s = NewSocket(SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return NO_SOCKET;
    Exclusive(s);
    sockaddr_in sa = ToSys(addr);
    if (bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(s, backlog) != 0) {
        Failed();
        closesocket(s);
        return NO_SOCKET;
    }
    return static_cast<Socket>(s);
}

Socket TcpAccept(Socket listener, SockAddr *from) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    int sl = sizeof sa;
    SOCKET s = accept(Sys(listener), reinterpret_cast<sockaddr *>(&sa), &sl);
    if (s == INVALID_SOCKET) {
        Failed();
        return NO_SOCKET;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    NonBlocking(s);
    if (from) FromSys(sa, from);
    return static_cast<Socket>(s);
}

Socket TcpConnect(const SockAddr *to) {
    SOCKET s = NewSocket(SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return NO_SOCKET;
    sockaddr_in sa = ToSys(to);
    if (connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        Failed();
        closesocket(s);
        return NO_SOCKET;
    }
    NonBlocking(s);
    return static_cast<Socket>(s);
}

int TcpSendNow(Socket s, const void *buf, int len) {
    int n = send(Sys(s), static_cast<const char *>(buf), len, 0);
    if (n == SOCKET_ERROR) {
        Failed();
        return LastError == WSAEWOULDBLOCK ? 0 : -1;
    }
    return n;
}

int TcpRecv(Socket s, void *buf, int len) {
    for (;;) {
        int n = recv(Sys(s), static_cast<char *>(buf), len, 0);
        if (n != SOCKET_ERROR) return n;
        Failed();
        if (LastError != WSAEWOULDBLOCK) return -1;
        if (WaitOne(Sys(s), -1) < 0) return -1;
    }
}

int SockWaitReadable(const Socket *socks, int n, uint8_t *ready, int timeout_ms) {
    if (n > FD_SETSIZE) n = FD_SETSIZE;
    if (n <= 0) {
        // select() refuses an empty set on Windows.
        if (timeout_ms > 0) Sleep(static_cast<DWORD>(timeout_ms));
        return 0;
    }
    fd_set r;
    FD_ZERO(&r);
    for (int i = 0; i < n; i++)
        FD_SET(Sys(socks[i]), &r);
    timeval tv = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    int got = select(0, &r, nullptr, nullptr, timeout_ms < 0 ? nullptr : &tv);
    if (got == SOCKET_ERROR) {
        Failed();
        for (int i = 0; i < n; i++)
            ready[i] = 0;
        return -1;
    }
    for (int i = 0; i < n; i++)
        ready[i] = FD_ISSET(Sys(socks[i]), &r) ? 1 : 0;
    return got;
}

int SockWait(const Socket *socks, int n, const uint8_t *want, uint8_t *ready, int timeout_ms) {
    if (n > FD_SETSIZE) n = FD_SETSIZE;
    for (int i = 0; i < n; i++)
        ready[i] = 0;
    fd_set r, w, e;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_ZERO(&e);
    int asked = 0;
    for (int i = 0; i < n; i++) {
        if (!want[i]) continue; // left out
        SOCKET fd = Sys(socks[i]);
        if (want[i] & SOCK_READ) FD_SET(fd, &r);
        if (want[i] & SOCK_WRITE) FD_SET(fd, &w);
        FD_SET(fd, &e);
        asked++;
    }
    if (asked == 0) {
        // select() refuses empty sets on Windows.
        if (timeout_ms > 0) Sleep(static_cast<DWORD>(timeout_ms));
        return 0;
    }
    timeval tv = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    int got = select(0, &r, &w, &e, timeout_ms < 0 ? nullptr : &tv);
    if (got == SOCKET_ERROR) {
        Failed();
        return -1;
    }
    int count = 0;
    for (int i = 0; i < n; i++) {
        if (!want[i]) continue;
        SOCKET fd = Sys(socks[i]);
        // An error is news to whatever the socket waited for: the next call reports it.
        bool failed = FD_ISSET(fd, &e);
        if ((want[i] & SOCK_READ) && (failed || FD_ISSET(fd, &r))) ready[i] |= SOCK_READ;
        if ((want[i] & SOCK_WRITE) && (failed || FD_ISSET(fd, &w))) ready[i] |= SOCK_WRITE;
        if (ready[i]) count++;
    }
    return count;
}
