// Load generator for the relay: N clients, each on its own loopback address, log in through
// the real protocol and send 296-byte state datagrams; every relayed copy that comes back is
// counted, and a client's own copy gives the latency from its send to the relayed copy.
//
//   relay_load --server ADDR:PORT [--clients 8] [--first 127.0.0.2] [--rate HZ]
//              [--seconds S] [--window W] [--slow-us T]
//
// --rate HZ: each client sends HZ datagrams a second (the game's load is 60).
// --rate 0:  saturation: each client keeps W datagrams in flight (sent, own copy not yet
//            back), so the relay is kept busy without overflowing socket buffers.
// --slow-us T: each own copy slower than T microseconds is also listed on standard error,
//            with its send time from the start, to see whether the slow ones cluster.
// Prints one line of key=value figures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kPacket = 296;
constexpr int kPayload = 20 + 176; // the state block's 100 client-owned bytes
constexpr uint32_t kMagic = 0x6c6f6164;

struct Mark {
    uint32_t magic;
    uint32_t sender;
    uint64_t seq;
    uint64_t sent_ns;
};

struct Client {
    int fd = -1;
    sockaddr_in addr{};
    int id = 0;
    uint64_t seq = 0;
    int in_flight = 0;
    uint64_t next_send_ns = 0;
    uint64_t last_back_ns = 0;
};

uint64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

[[noreturn]] void Die(const char *what) {
    std::perror(what);
    std::exit(1);
}

sockaddr_in Parse(const std::string &hostport) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    auto colon = hostport.rfind(':');
    std::string host = hostport.substr(0, colon);
    a.sin_port = htons(static_cast<uint16_t>(std::atoi(hostport.c_str() + colon + 1)));
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127) {
        std::fprintf(stderr, "relay_load: the server must be a loopback address (127.x.x.x)\n");
        std::exit(2);
    }
    return a;
}

} // namespace

int main(int argc, char **argv) {
    std::string server_s, first = "127.0.0.2";
    int nclients = 8, window = 4;
    double slow_us = 0;
    double rate = 60, seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--server") server_s = argv[i + 1];
        else if (k == "--clients") nclients = std::atoi(argv[i + 1]);
        else if (k == "--first") first = argv[i + 1];
        else if (k == "--rate") rate = std::atof(argv[i + 1]);
        else if (k == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (k == "--window") window = std::atoi(argv[i + 1]);
        else if (k == "--slow-us") slow_us = std::atof(argv[i + 1]);
        else { std::fprintf(stderr, "relay_load: unknown option %s\n", argv[i]); return 2; }
    }
    if (server_s.empty() || nclients < 1 || nclients > 8) {
        std::fprintf(stderr, "usage: relay_load --server ADDR:PORT [--clients 1..8] [--first ADDR] [--rate HZ] [--seconds S] [--window W]\n");
        return 2;
    }
    sockaddr_in server = Parse(server_s);
    in_addr first_addr{};
    inet_pton(AF_INET, first.c_str(), &first_addr);

    std::vector<Client> clients(nclients);
    for (int i = 0; i < nclients; ++i) {
        Client &c = clients[i];
        c.fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (c.fd < 0) Die("socket");
        int big = 4 << 20;
        setsockopt(c.fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        c.addr.sin_family = AF_INET;
        c.addr.sin_addr.s_addr = htonl(ntohl(first_addr.s_addr) + i);
        if (bind(c.fd, reinterpret_cast<sockaddr *>(&c.addr), sizeof c.addr) != 0) Die("bind");
    }

    unsigned char pkt[kPacket + 1];
    auto send_packet = [&](Client &c, int32_t code, const Mark *m) {
        std::memset(pkt, 0, kPacket);
        std::memcpy(pkt, &code, 4);
        if (m) std::memcpy(pkt + kPayload, m, sizeof *m);
        return sendto(c.fd, pkt, kPacket, 0, reinterpret_cast<sockaddr *>(&server), sizeof server) == kPacket;
    };

    // Log in, each client in turn, retrying every 10 ms for up to 4 s.
    for (Client &c : clients) {
        uint64_t deadline = NowNs() + 4000000000ull;
        while (c.id == 0 && NowNs() < deadline) {
            send_packet(c, 0, nullptr);
            pollfd p{c.fd, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                ssize_t n;
                while ((n = recv(c.fd, pkt, sizeof pkt, 0)) > 0) {
                    int32_t code;
                    std::memcpy(&code, pkt, 4);
                    if (n == kPacket && code > 100 && code < 200) c.id = code - 100;
                }
            }
        }
        if (c.id == 0) {
            std::fprintf(stderr, "relay_load: log-in failed for a client\n");
            return 1;
        }
    }

    std::vector<uint64_t> latencies;
    latencies.reserve(size_t(std::max(1.0, rate) * seconds * nclients * 2) + 1000000);
    uint64_t sent = 0, deliveries = 0, own_back = 0, foreign = 0;
    uint64_t start_ns = 0;  // set when the measured sending starts

    // Batched receives keep the generator's own cost per datagram low, so that it is the
    // relay, not the generator, that limits the rate at saturation.
    constexpr int kBatch = 64;
    static unsigned char rbuf[kBatch][kPacket + 1];
    static iovec riov[kBatch];
    static mmsghdr rmsg[kBatch];
    auto drain = [&](Client &c, uint64_t now) {
        for (;;) {
            for (int i = 0; i < kBatch; ++i) {
                riov[i] = {rbuf[i], sizeof rbuf[i]};
                rmsg[i].msg_hdr = {};
                rmsg[i].msg_hdr.msg_iov = &riov[i];
                rmsg[i].msg_hdr.msg_iovlen = 1;
            }
            int got = recvmmsg(c.fd, rmsg, kBatch, MSG_DONTWAIT, nullptr);
            if (got <= 0) return;
            for (int i = 0; i < got; ++i) {
                if (rmsg[i].msg_len != kPacket) { ++foreign; continue; }
                Mark m;
                std::memcpy(&m, rbuf[i] + kPayload, sizeof m);
                if (m.magic != kMagic || m.sender >= uint32_t(nclients)) { ++foreign; continue; }
                ++deliveries;
                if (&clients[m.sender] == &c) {
                    ++own_back;
                    latencies.push_back(now - m.sent_ns);
                    if (slow_us > 0 && (now - m.sent_ns) / 1000.0 > slow_us)
                        std::fprintf(stderr, "slow: client=%u seq=%llu sent_at_ms=%.3f latency_us=%.1f\n",
                                     m.sender, (unsigned long long)m.seq, (m.sent_ns - start_ns) / 1e6,
                                     (now - m.sent_ns) / 1000.0);
                    if (c.in_flight > 0) --c.in_flight;
                    c.last_back_ns = now;
                }
            }
            if (got < kBatch) return;
        }
    };

    std::vector<pollfd> pfds(nclients);
    for (int i = 0; i < nclients; ++i) pfds[i] = {clients[i].fd, POLLIN, 0};
    const uint64_t start = NowNs();
    start_ns = start;
    const uint64_t stop = start + uint64_t(seconds * 1e9);
    const uint64_t period = rate > 0 ? uint64_t(1e9 / rate) : 0;
    for (int i = 0; i < nclients; ++i) {
        clients[i].next_send_ns = start + (period ? period * i / nclients : 0);
        clients[i].last_back_ns = start;
    }

    auto send_state = [&](int i, uint64_t now) {
        Client &c = clients[i];
        Mark m{kMagic, uint32_t(i), c.seq++, now};
        if (send_packet(c, c.id, &m)) {
            ++sent;
            ++c.in_flight;
        }
    };

    while (true) {
        uint64_t now = NowNs();
        bool sending = now < stop;
        uint64_t timeout_ns = 1000000;
        if (sending) {
            for (int i = 0; i < nclients; ++i) {
                Client &c = clients[i];
                if (period) {
                    while (c.next_send_ns <= now) {
                        send_state(i, now);
                        c.next_send_ns += period;
                    }
                } else {
                    // A copy that has not come back in 200 ms is lost: stop waiting for it.
                    if (c.in_flight > 0 && now - c.last_back_ns > 200000000ull) {
                        c.in_flight = 0;
                        c.last_back_ns = now;
                    }
                    while (c.in_flight < window) send_state(i, now);
                }
            }
            if (period) {
                uint64_t next = stop;
                for (Client &c : clients) next = std::min(next, c.next_send_ns);
                // To the nanosecond: with poll's whole milliseconds the generator spun through
                // the last one before every send, and took a core from the relay it measures.
                timeout_ns = next > now ? next - now : 0;
            }
        } else if (now > stop + 500000000ull) {
            break; // half a second to let the last copies arrive
        }
        timespec ts{time_t(timeout_ns / 1000000000ull), long(timeout_ns % 1000000000ull)};
        if (ppoll(pfds.data(), pfds.size(), &ts, nullptr) > 0) {
            uint64_t t = NowNs();
            for (int i = 0; i < nclients; ++i)
                if (pfds[i].revents & POLLIN) drain(clients[i], t);
        }
    }

    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double p) -> double {
        if (latencies.empty()) return 0;
        size_t idx = std::min(latencies.size() - 1, size_t(p * (latencies.size() - 1) + 0.5));
        return latencies[idx] / 1000.0;
    };
    uint64_t expected = sent * uint64_t(nclients);
    std::printf("clients=%d rate=%g seconds=%g sent=%llu relayed_per_s=%.0f deliveries=%llu lost=%llu "
                "p50_us=%.1f p99_us=%.1f max_us=%.1f foreign=%llu\n",
                nclients, rate, seconds, (unsigned long long)sent, own_back / seconds,
                (unsigned long long)deliveries,
                (unsigned long long)(expected > deliveries ? expected - deliveries : 0), pct(0.5),
                pct(0.99), latencies.empty() ? 0.0 : latencies.back() / 1000.0,
                (unsigned long long)foreign);
    for (Client &c : clients) {
        send_packet(c, 200 + c.id, nullptr);
        close(c.fd);
    }
    return 0;
}
