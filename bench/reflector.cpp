// A minimal UDP reflector: the practical limit of relaying 296-byte datagrams to 8 clients
// over loopback on this machine, against which hubserve's relay is measured. It speaks just
// enough of the relay protocol for the load generator: code 0 registers the sender (up to
// 8) and is answered with code 100 + id, 201..299 logs the sender out; every other datagram from a registered sender is
// sent to every registered client. No locks, no threads, no log.
//
//   reflector --port N [--bind ADDR] [--mode mmsg|plain] [--seconds S]
//
// mode mmsg: recvmmsg batches in, one sendmmsg per batch out (batch x 8 messages).
// mode plain: recvfrom, then 8 x sendto.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int kPacket = 296;
constexpr int kMaxClients = 8;
constexpr int kBatch = 32;

sockaddr_in g_clients[kMaxClients];
int g_count = 0;

int FindClient(const sockaddr_in &a) {
    for (int i = 0; i < g_count; ++i)
        if (g_clients[i].sin_addr.s_addr == a.sin_addr.s_addr && g_clients[i].sin_port == a.sin_port)
            return i;
    return -1;
}

// Returns true when the datagram is to be fanned out.
bool Handle(int fd, unsigned char *buf, int len, const sockaddr_in &from) {
    if (len != kPacket) return false;
    int32_t code;
    std::memcpy(&code, buf, 4);
    if (code == 0) {
        if (FindClient(from) >= 0 || g_count == kMaxClients) return false;
        g_clients[g_count++] = from;
        code = 100 + g_count + 1;
        std::memcpy(buf, &code, 4);
        sendto(fd, buf, kPacket, 0, reinterpret_cast<const sockaddr *>(&from), sizeof from);
        return false;
    }
    int idx = FindClient(from);
    if (idx >= 0 && code > 200 && code < 300) {
        // Log-out: forget the sender, relay to those that remain.
        g_clients[idx] = g_clients[--g_count];
    }
    return idx >= 0;
}

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char **argv) {
    int port = 0;
    std::string bind_addr = "127.0.0.1", mode = "mmsg";
    double seconds = 3600;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--port") port = std::atoi(argv[i + 1]);
        else if (k == "--bind") bind_addr = argv[i + 1];
        else if (k == "--mode") mode = argv[i + 1];
        else if (k == "--seconds") seconds = std::atof(argv[i + 1]);
        else { std::fprintf(stderr, "reflector: unknown option %s\n", argv[i]); return 2; }
    }
    if (port == 0 || (mode != "mmsg" && mode != "plain")) {
        std::fprintf(stderr, "usage: reflector --port N [--bind ADDR] [--mode mmsg|plain] [--seconds S]\n");
        return 2;
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int big = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, bind_addr.c_str(), &me.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&me), sizeof me) != 0) {
        std::perror("reflector: bind");
        return 1;
    }
    timeval tv{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::printf("reflector %s on %s:%d\n", mode.c_str(), bind_addr.c_str(), port);
    std::fflush(stdout);

    double end = Now() + seconds;
    static unsigned char bufs[kBatch][kPacket + 1];
    static sockaddr_in froms[kBatch];
    static iovec iov[kBatch];
    static mmsghdr in[kBatch];
    static mmsghdr out[kBatch * kMaxClients];
    static iovec out_iov[kBatch];
    while (Now() < end) {
        if (mode == "plain") {
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(fd, bufs[0], sizeof bufs[0], 0, reinterpret_cast<sockaddr *>(&from), &fl);
            if (n < 0) continue;
            if (!Handle(fd, bufs[0], static_cast<int>(n), from)) continue;
            for (int c = 0; c < g_count; ++c)
                sendto(fd, bufs[0], kPacket, 0, reinterpret_cast<sockaddr *>(&g_clients[c]), sizeof g_clients[c]);
            continue;
        }
        for (int i = 0; i < kBatch; ++i) {
            iov[i] = {bufs[i], sizeof bufs[i]};
            in[i].msg_hdr = {};
            in[i].msg_hdr.msg_name = &froms[i];
            in[i].msg_hdr.msg_namelen = sizeof froms[i];
            in[i].msg_hdr.msg_iov = &iov[i];
            in[i].msg_hdr.msg_iovlen = 1;
        }
        // Block for the first datagram, then take whatever else is already queued.
        int got = recvmmsg(fd, in, kBatch, MSG_WAITFORONE, nullptr);
        if (got <= 0) continue;
        int nout = 0;
        for (int i = 0; i < got; ++i) {
            if (!Handle(fd, bufs[i], static_cast<int>(in[i].msg_len), froms[i])) continue;
            out_iov[i] = {bufs[i], kPacket};
            for (int c = 0; c < g_count; ++c) {
                out[nout].msg_hdr = {};
                out[nout].msg_hdr.msg_name = &g_clients[c];
                out[nout].msg_hdr.msg_namelen = sizeof g_clients[c];
                out[nout].msg_hdr.msg_iov = &out_iov[i];
                out[nout].msg_hdr.msg_iovlen = 1;
                ++nout;
            }
        }
        for (int sent = 0; sent < nout;) {
            int r = sendmmsg(fd, out + sent, nout - sent, 0);
            if (r <= 0) break;
            sent += r;
        }
    }
    close(fd);
    return 0;
}
