// POSIX sockets behind platform.h: IPv4 datagrams for the relay, streams for the chat.
#include "platform.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cstdio>

#include "sock_addr.h"

static thread_local int LastError = 0;

// The socket whose receive time-out (SO_RCVTIMEO) UdpRecvMany set last, and to what: set once,
// not per call, since the receive loop asks for the same bound every time. Forgotten when
// that socket is closed, so that a new socket given the same number gets its own.
static std::atomic<int> TimedFd{-1};
static std::atomic<int> TimedMs{0};

static void TimedForget(int fd) {
    int expected = fd;
    TimedFd.compare_exchange_strong(expected, -1);
}

int NetStartup() {
    return 0;
}
void NetCleanup() {}

int HostNameGet(char *buf, int len) {
    if (gethostname(buf, len) != 0) {
        LastError = errno;
        return -1;
    }
    buf[len - 1] = 0;
    return 0;
}

int HostBroadcast(uint32_t addr_net, uint32_t *bcast_net) {
    // The interfaces' IPv4 addresses through ioctls on an IPv4 socket, not getifaddrs: that
    // needs a netlink socket, which a hardened service (RestrictAddressFamilies=AF_INET
    // AF_UNIX) may not open.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    ifreq reqs[64];
    ifconf conf;
    conf.ifc_len = sizeof reqs;
    conf.ifc_req = reqs;
    int found = -1;
    if (ioctl(fd, SIOCGIFCONF, &conf) != 0) conf.ifc_len = 0;
    int n = conf.ifc_len / static_cast<int>(sizeof(ifreq));
    for (int i = 0; i < n && found != 0; i++) {
        if (reqs[i].ifr_addr.sa_family != AF_INET) continue;
        uint32_t own = reinterpret_cast<sockaddr_in *>(&reqs[i].ifr_addr)->sin_addr.s_addr;
        ifreq q;
        memset(&q, 0, sizeof q);
        memcpy(q.ifr_name, reqs[i].ifr_name, IFNAMSIZ);
        if (ioctl(fd, SIOCGIFNETMASK, &q) != 0) continue;
        uint32_t mask = reinterpret_cast<sockaddr_in *>(&q.ifr_netmask)->sin_addr.s_addr;
        // The interface's network, not only its own address: every 127.x.x.x is on lo.
        if (((own ^ addr_net) & mask) != 0) continue;
        if (ioctl(fd, SIOCGIFFLAGS, &q) != 0) continue;
        short flags = q.ifr_flags;
        if ((flags & IFF_BROADCAST) && ioctl(fd, SIOCGIFBRDADDR, &q) == 0) {
            *bcast_net = reinterpret_cast<sockaddr_in *>(&q.ifr_broadaddr)->sin_addr.s_addr;
            found = 0;
        } else if (flags & IFF_LOOPBACK) {
            // Linux routes the top of the loopback network as its broadcast address all the same.
            *bcast_net = addr_net | ~mask;
            found = 0;
        }
    }
    close(fd);
    return found;
}

int SockLastError() {
    return LastError;
}

Socket UdpOpen() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LastError = errno;
        return NO_SOCKET;
    }
    // Linux caps the request at net.core.rmem_max (and doubles it for its own bookkeeping).
    int size = UDP_RECV_BUFFER;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return fd;
}

int SockBind(Socket s, const SockAddr *addr) {
    sockaddr_in sa = ToSys(addr);
    if (bind(static_cast<int>(s), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        LastError = errno;
        return -1;
    }
    return 0;
}

int SockBroadcastEnable(Socket s) {
    int on = 1;
    if (setsockopt(static_cast<int>(s), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        LastError = errno;
        return -1;
    }
    return 0;
}

int UdpBroadcastOpen(uint32_t bcast_net, uint16_t port_net, Socket *s) {
    *s = NO_SOCKET;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LastError = errno;
        return -1;
    }
    // Reuse lets the broadcast address be shared by the servers of this host that listen on
    // other unicast addresses at the same port; it takes no unicast traffic from anyone.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = port_net;
    sa.sin_addr.s_addr = bcast_net;
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        LastError = errno;
        close(fd);
        return -1;
    }
    *s = fd;
    return 0;
}

int UdpLocalEndEnable(Socket s) {
    int on = 1;
    if (setsockopt(static_cast<int>(s), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        LastError = errno;
        return -1;
    }
    return 0;
}

int SockLocalAddr(Socket s, SockAddr *addr) {
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    socklen_t sl = sizeof sa;
    if (getsockname(static_cast<int>(s), reinterpret_cast<sockaddr *>(&sa), &sl) != 0) {
        LastError = errno;
        return -1;
    }
    FromSys(sa, addr);
    return 0;
}

void SockAbort(Socket s) {
    if (s == NO_SOCKET) return;
    TimedForget(static_cast<int>(s));
    linger l = {1, 0};
    setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    shutdown(static_cast<int>(s), SHUT_RD);
    close(static_cast<int>(s));
}

void SockClose(Socket s) {
    if (s == NO_SOCKET) return;
    TimedForget(static_cast<int>(s));
    shutdown(static_cast<int>(s), SHUT_RDWR);
    close(static_cast<int>(s));
}

int UdpRecvFrom(Socket s, void *buf, int len, SockAddr *from, int timeout_ms) {
    int fd = static_cast<int>(s);
    pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r == 0) return -2;
    if (r < 0) {
        LastError = errno;
        return errno == EINTR ? -2 : -1;
    }
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    socklen_t sl = sizeof sa;
    // MSG_TRUNC makes the call return the datagram's real length, so an oversized datagram
    // is reported as a failure, the way Winsock reports WSAEMSGSIZE.
    ssize_t n =
        recvfrom(fd, buf, len, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&sa), &sl);
    if (n < 0) {
        LastError = errno;
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
    }
    FromSys(sa, from);
    if (n > len) return -1;
    return static_cast<int>(n);
}

int UdpRecvMany(Socket s, UdpIn *in, int n, int timeout_ms) {
    enum { CHUNK = 64 };
    if (n > CHUNK) n = CHUNK;
    int fd = static_cast<int>(s);
    mmsghdr msgs[CHUNK];
    iovec iov[CHUNK];
    sockaddr_in addrs[CHUNK];
    // Room for IP_PKTINFO when UdpLocalEndEnable asked for it; without it none comes.
    alignas(cmsghdr) unsigned char control[CHUNK][CMSG_SPACE(sizeof(in_pktinfo))];
    memset(msgs, 0, sizeof(mmsghdr) * n);
    for (int i = 0; i < n; i++) {
        iov[i].iov_base = in[i].buf;
        iov[i].iov_len = in[i].len;
        msgs[i].msg_hdr.msg_name = &addrs[i];
        msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_control = control[i];
        msgs[i].msg_hdr.msg_controllen = sizeof control[i];
    }
    int r;
    if (timeout_ms > 0 && (TimedFd.load() != fd || TimedMs.load() != timeout_ms)) {
        timeval tv = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
        if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0) {
            TimedMs.store(timeout_ms);
            TimedFd.store(fd);
        }
    }
    const bool sleeps = timeout_ms > 0 && TimedFd.load() == fd;
    if (sleeps) {
        // One call that sleeps until the first datagram and then takes what else has come, as
        // the batched reflector does: a try, a poll and a second try cost two more system calls
        // per wake-up, which at the game's rate is nearly every datagram. The socket's time-out
        // bounds the sleep; a signal ends it early, as it ends a poll.
        r = recvmmsg(fd, msgs, n, MSG_WAITFORONE, nullptr);
    } else {
        // Under load the datagrams are already there: try first, and wait only when nothing is.
        r = recvmmsg(fd, msgs, n, MSG_DONTWAIT, nullptr);
    }
    if (r < 0 && !sleeps && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p = {fd, POLLIN, 0};
        int pr = poll(&p, 1, timeout_ms);
        if (pr == 0) return -2;
        if (pr < 0) {
            LastError = errno;
            return errno == EINTR ? -2 : -1;
        }
        r = recvmmsg(fd, msgs, n, MSG_DONTWAIT, nullptr);
    }
    if (r < 0) {
        LastError = errno;
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
    }
    for (int i = 0; i < r; i++) {
        FromSys(addrs[i], &in[i].from);
        in[i].got =
            (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) ? -1 : static_cast<int>(msgs[i].msg_len);
        in[i].local = LocalEnd{0, 0};
        for (cmsghdr *c = CMSG_FIRSTHDR(&msgs[i].msg_hdr); c;
             c = CMSG_NXTHDR(&msgs[i].msg_hdr, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
            in_pktinfo pi;
            memcpy(&pi, CMSG_DATA(c), sizeof pi);
            // spec_dst, not the header's destination: for a broadcast it is the local address
            // that answers it.
            in[i].local = LocalEnd{pi.ipi_spec_dst.s_addr, static_cast<uint32_t>(pi.ipi_ifindex)};
        }
    }
    return r;
}

int UdpSendTo(Socket s, const void *buf, int len, const SockAddr *to) {
    sockaddr_in sa = ToSys(to);
    ssize_t n = sendto(static_cast<int>(s), buf, len, MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    if (n < 0) {
        LastError = errno;
        return -1;
    }
    return static_cast<int>(n);
}

void UdpSendMany(Socket s, const UdpOut *out, int n, uint8_t *failed) {
    enum { CHUNK = 256 };
    mmsghdr msgs[CHUNK];
    iovec iov[CHUNK];
    sockaddr_in addrs[CHUNK];
    alignas(
        cmsghdr) static thread_local unsigned char control[CHUNK][CMSG_SPACE(sizeof(in_pktinfo))];
    int fd = static_cast<int>(s);
    for (int base = 0; base < n; base += CHUNK) {
        int m = n - base < CHUNK ? n - base : CHUNK;
        memset(msgs, 0, sizeof(mmsghdr) * m);
        for (int i = 0; i < m; i++) {
            const UdpOut &o = out[base + i];
            addrs[i] = ToSys(o.to);
            iov[i].iov_base = const_cast<void *>(o.buf);
            iov[i].iov_len = o.len;
            msgs[i].msg_hdr.msg_name = &addrs[i];
            msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
            if (o.local && o.local->addr != 0) {
                // The source address and interface the client knows this server by.
                memset(control[i], 0, sizeof control[i]);
                msgs[i].msg_hdr.msg_control = control[i];
                msgs[i].msg_hdr.msg_controllen = sizeof control[i];
                cmsghdr *c = CMSG_FIRSTHDR(&msgs[i].msg_hdr);
                c->cmsg_level = IPPROTO_IP;
                c->cmsg_type = IP_PKTINFO;
                c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
                in_pktinfo pi;
                memset(&pi, 0, sizeof pi);
                pi.ipi_spec_dst.s_addr = o.local->addr;
                pi.ipi_ifindex = static_cast<int>(o.local->ifindex);
                memcpy(CMSG_DATA(c), &pi, sizeof pi);
            }
            failed[base + i] = 0;
        }
        // sendmmsg stops at the first message that fails; that one is marked and the rest go on.
        int i = 0;
        while (i < m) {
            int r = sendmmsg(fd, msgs + i, m - i, MSG_NOSIGNAL);
            if (r < 0) {
                if (errno == EINTR) continue;
                LastError = errno;
                failed[base + i] = 1;
                i++;
            } else {
                i += r;
            }
        }
    }
}

Socket TcpListen(const SockAddr *addr, int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LastError = errno;
        return NO_SOCKET;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa = ToSys(addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(fd, backlog) != 0) {
        LastError = errno;
        close(fd);
        return NO_SOCKET;
    }
    return fd;
}

Socket TcpAccept(Socket listener, SockAddr *from) {
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    socklen_t sl = sizeof sa;
    int fd =
        accept4(static_cast<int>(listener), reinterpret_cast<sockaddr *>(&sa), &sl, SOCK_CLOEXEC);
    if (fd < 0) {
        LastError = errno;
        return NO_SOCKET;
    }
    if (from) FromSys(sa, from);
    return fd;
}

Socket TcpConnect(const SockAddr *to) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LastError = errno;
        return NO_SOCKET;
    }
    sockaddr_in sa = ToSys(to);
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        LastError = errno;
        close(fd);
        return NO_SOCKET;
    }
    return fd;
}

int TcpSendNow(Socket s, const void *buf, int len) {
    for (;;) {
        ssize_t n = send(static_cast<int>(s), buf, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        LastError = errno;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

int TcpRecv(Socket s, void *buf, int len) {
    for (;;) {
        ssize_t n = recv(static_cast<int>(s), buf, len, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) LastError = errno;
        return n < 0 ? -1 : static_cast<int>(n);
    }
}

int SockWaitReadable(const Socket *socks, int n, uint8_t *ready, int timeout_ms) {
    enum { MAXP = 64 };
    pollfd p[MAXP];
    if (n > MAXP) n = MAXP;
    for (int i = 0; i < n; i++)
        p[i] = {static_cast<int>(socks[i]), POLLIN, 0};
    int r = poll(p, n, timeout_ms);
    if (r < 0) {
        LastError = errno;
        for (int i = 0; i < n; i++)
            ready[i] = 0;
        return errno == EINTR ? 0 : -1;
    }
    for (int i = 0; i < n; i++)
        ready[i] = (p[i].revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
    return r;
}

int SockWait(const Socket *socks, int n, const uint8_t *want, uint8_t *ready, int timeout_ms) {
    enum { MAXP = 64 };
    pollfd p[MAXP];
    if (n > MAXP) n = MAXP;
    for (int i = 0; i < n; i++) {
        short ev = 0;
        if (want[i] & SOCK_READ) ev |= POLLIN;
        if (want[i] & SOCK_WRITE) ev |= POLLOUT;
        // A socket that wants nothing is left out (a negative descriptor is skipped by poll).
        p[i] = {ev ? static_cast<int>(socks[i]) : -1, ev, 0};
    }
    int r = poll(p, n, timeout_ms);
    for (int i = 0; i < n; i++)
        ready[i] = 0;
    if (r < 0) {
        LastError = errno;
        return errno == EINTR ? 0 : -1;
    }
    for (int i = 0; i < n; i++) {
        short re = p[i].revents;
        if (re & (POLLIN | POLLHUP | POLLERR)) ready[i] |= want[i] & SOCK_READ;
        if (re & (POLLOUT | POLLHUP | POLLERR)) ready[i] |= want[i] & SOCK_WRITE;
    }
    return r;
}
