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
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdio>

static_assert(sizeof(SockAddr) == sizeof(sockaddr_in), "SockAddr must overlay sockaddr_in");

static thread_local int LastError = 0;

int NetStartup() { return 0; }
void NetCleanup() {}

uint16_t SockFamilyInet() { return AF_INET; }
uint16_t HostToNet16(uint16_t v) { return htons(v); }
uint16_t NetToHost16(uint16_t v) { return ntohs(v); }
uint32_t HostToNet32(uint32_t v) { return htonl(v); }
uint32_t NetToHost32(uint32_t v) { return ntohl(v); }

void AddrToText(uint32_t addr_net, char out[16]) {
  in_addr a;
  a.s_addr = addr_net;
  if (!inet_ntop(AF_INET, &a, out, 16)) out[0] = 0;
}

int AddrFromText(const char* text, uint32_t* addr_net) {
  in_addr a;
  if (inet_pton(AF_INET, text, &a) != 1) return -1;
  *addr_net = a.s_addr;
  return 0;
}

int HostNameGet(char* buf, int len) {
  if (gethostname(buf, len) != 0) return -1;
  buf[len - 1] = 0;
  return 0;
}

int HostResolve(const char* name, uint32_t* addr_net) {
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return -1;
  *addr_net = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(res);
  return 0;
}

int HostBroadcast(uint32_t addr_net, uint32_t* bcast_net) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return -1;
  int found = -1;
  for (ifaddrs* i = list; i && found != 0; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr)
      continue;
    if (reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr != addr_net) continue;
    *bcast_net = reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
    found = 0;
  }
  freeifaddrs(list);
  return found;
}

static sockaddr_in ToSys(const SockAddr* a) {
  sockaddr_in s;
  memcpy(&s, a, sizeof s);
  return s;
}

static void FromSys(const sockaddr_in& s, SockAddr* a) {
  memcpy(a, &s, sizeof *a);
}

int SockLastError() { return LastError; }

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

int SockBind(Socket s, const SockAddr* addr) {
  sockaddr_in sa = ToSys(addr);
  if (bind(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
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

int SockLocalAddr(Socket s, SockAddr* addr) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  socklen_t sl = sizeof sa;
  if (getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), &sl) != 0) {
    LastError = errno;
    return -1;
  }
  FromSys(sa, addr);
  return 0;
}

void SockAbort(Socket s) {
  if (s == NO_SOCKET) return;
  linger l = {1, 0};
  setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  shutdown(static_cast<int>(s), SHUT_RD);
  close(static_cast<int>(s));
}

void SockClose(Socket s) {
  if (s == NO_SOCKET) return;
  shutdown(static_cast<int>(s), SHUT_RDWR);
  close(static_cast<int>(s));
}

int UdpRecvFrom(Socket s, void* buf, int len, SockAddr* from, int timeout_ms) {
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
  ssize_t n = recvfrom(fd, buf, len, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &sl);
  if (n < 0) {
    LastError = errno;
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
  }
  FromSys(sa, from);
  if (n > len) return -1;
  return static_cast<int>(n);
}

int UdpRecvMany(Socket s, UdpIn* in, int n, int timeout_ms) {
  enum { CHUNK = 64 };
  if (n > CHUNK) n = CHUNK;
  int fd = static_cast<int>(s);
  mmsghdr msgs[CHUNK];
  iovec iov[CHUNK];
  sockaddr_in addrs[CHUNK];
  memset(msgs, 0, sizeof(mmsghdr) * n);
  for (int i = 0; i < n; i++) {
    iov[i].iov_base = in[i].buf;
    iov[i].iov_len = in[i].len;
    msgs[i].msg_hdr.msg_name = &addrs[i];
    msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  // Under load the datagrams are already there: try first, and wait only when nothing is.
  int r = recvmmsg(fd, msgs, n, MSG_DONTWAIT, nullptr);
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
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
    in[i].got = (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) ? -1 : static_cast<int>(msgs[i].msg_len);
  }
  return r;
}

int UdpSendTo(Socket s, const void* buf, int len, const SockAddr* to) {
  sockaddr_in sa = ToSys(to);
  ssize_t n = sendto(static_cast<int>(s), buf, len, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (n < 0) {
    LastError = errno;
    return -1;
  }
  return static_cast<int>(n);
}

void UdpSendMany(Socket s, const UdpOut* out, int n, uint8_t* failed) {
  enum { CHUNK = 256 };
  mmsghdr msgs[CHUNK];
  iovec iov[CHUNK];
  sockaddr_in addrs[CHUNK];
  int fd = static_cast<int>(s);
  for (int base = 0; base < n; base += CHUNK) {
    int m = n - base < CHUNK ? n - base : CHUNK;
    memset(msgs, 0, sizeof(mmsghdr) * m);
    for (int i = 0; i < m; i++) {
      const UdpOut& o = out[base + i];
      addrs[i] = ToSys(o.to);
      iov[i].iov_base = const_cast<void*>(o.buf);
      iov[i].iov_len = o.len;
      msgs[i].msg_hdr.msg_name = &addrs[i];
      msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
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

Socket TcpListen(const SockAddr* addr, int backlog) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    LastError = errno;
    return NO_SOCKET;
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa = ToSys(addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, backlog) != 0) {
    LastError = errno;
    close(fd);
    return NO_SOCKET;
  }
  return fd;
}

Socket TcpAccept(Socket listener, SockAddr* from) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  socklen_t sl = sizeof sa;
  int fd = accept4(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&sa), &sl, SOCK_CLOEXEC);
  if (fd < 0) {
    LastError = errno;
    return NO_SOCKET;
  }
  if (from) FromSys(sa, from);
  return fd;
}

Socket TcpConnect(const SockAddr* to) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    LastError = errno;
    return NO_SOCKET;
  }
  sockaddr_in sa = ToSys(to);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    LastError = errno;
    close(fd);
    return NO_SOCKET;
  }
  return fd;
}

int TcpSendNow(Socket s, const void* buf, int len) {
  ssize_t n = send(static_cast<int>(s), buf, len, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n < 0) {
    LastError = errno;
    return -1;
  }
  return static_cast<int>(n);
}

int TcpRecv(Socket s, void* buf, int len) {
  for (;;) {
    ssize_t n = recv(static_cast<int>(s), buf, len, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) LastError = errno;
    return n < 0 ? -1 : static_cast<int>(n);
  }
}

int SockWaitReadable(const Socket* socks, int n, uint8_t* ready, int timeout_ms) {
  enum { MAXP = 64 };
  pollfd p[MAXP];
  if (n > MAXP) n = MAXP;
  for (int i = 0; i < n; i++) p[i] = {static_cast<int>(socks[i]), POLLIN, 0};
  int r = poll(p, n, timeout_ms);
  if (r < 0) {
    LastError = errno;
    for (int i = 0; i < n; i++) ready[i] = 0;
    return errno == EINTR ? 0 : -1;
  }
  for (int i = 0; i < n; i++) ready[i] = (p[i].revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
  return r;
}
