// The chat server seats at most CHAT_PER_ADDRESS connections from one source address, so
// idle connections from one host cannot hold every seat.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "chat.h"
#include "server_process.h"

namespace {

struct Seat {
    Socket s = NO_SOCKET;
    ~Seat() { SockClose(s); }
    // Connects from `from` and reads the greeting; then whether the server closed it at once.
    bool Open(const char *from, uint16_t port, bool *closed) {
        SockAddr to{};
        to.sin_family = SockFamilyInet();
        to.sin_port = HostToNet16(port);
        AddrFromText("127.0.0.1", &to.sin_addr);
        s = ConnectFrom(from, &to);
        if (s == NO_SOCKET) return false;
        std::string got = Read(CHAT_GREETING_LEN, closed);
        if (got != std::string(CHAT_GREETING, CHAT_GREETING_LEN)) return false;
        // A seat that was refused is closed right after the greeting.
        if (!*closed) Read(1, closed, 300);
        return true;
    }
    std::string Read(size_t want, bool *closed, int ms = WAIT_MS) {
        std::string got;
        char buf[256];
        *closed = false;
        for (long long end = NowMs() + Limit(ms); got.size() < want && NowMs() < end;) {
            uint8_t ready;
            if (SockWaitReadable(&s, 1, &ready, 20) <= 0) continue;
            int n = TcpRecv(s, buf, static_cast<int>(sizeof buf));
            if (n <= 0) {
                *closed = true;
                break;
            }
            got.append(buf, n);
        }
        return got;
    }
    static Socket ConnectFrom(const char *from, const SockAddr *to);
};

} // namespace

Socket Seat::ConnectFrom(const char *from, const SockAddr *to) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    AddrFromText(from, reinterpret_cast<uint32_t *>(&src.sin_addr.s_addr));
    if (bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0 ||
        connect(fd, reinterpret_cast<const sockaddr *>(to), sizeof(sockaddr_in)) != 0) {
        close(fd);
        return NO_SOCKET;
    }
    return fd;
}

TEST(ChatSeats, OneAddressHoldsAtMostItsShare) {
    ServerProcess server;
    uint16_t port = FreeTcpPort();
    ASSERT_TRUE(server.Start({"chat-server", "--bind", "127.0.0.1", "--port", std::to_string(port)},
                             false, false));
    ASSERT_TRUE(WaitChatServer(port));
    std::vector<std::unique_ptr<Seat>> idle;
    for (int i = 0; i < CHAT_PER_ADDRESS; i++) {
        idle.push_back(std::make_unique<Seat>());
        bool closed = true;
        ASSERT_TRUE(idle.back()->Open("127.0.0.7", port, &closed));
        EXPECT_FALSE(closed) << "seat " << i << " of its share was refused";
    }
    {
        Seat extra;
        bool closed = false;
        ASSERT_TRUE(extra.Open("127.0.0.7", port, &closed));
        EXPECT_TRUE(closed) << "one address held more than its share";
    }
    // Another host still gets in, and the room works: its text reaches the idle ones.
    Seat other;
    bool closed = true;
    ASSERT_TRUE(other.Open("127.0.0.8", port, &closed));
    EXPECT_FALSE(closed);
    ASSERT_EQ(TcpSendNow(other.s, "hello\n", 6), 6);
    EXPECT_EQ(idle[0]->Read(6, &closed), "hello\n");
    // A seat given up is free for the same address again.
    idle.pop_back();
    // The server notices the close in its next pass; the new seat may come just before it.
    bool seated = false;
    for (long long end = NowMs() + Limit(WAIT_MS); !seated && NowMs() < end;) {
        Seat again;
        ASSERT_TRUE(again.Open("127.0.0.7", port, &closed));
        seated = !closed;
        if (seated) {
            ASSERT_EQ(TcpSendNow(other.s, "again\n", 6), 6);
            EXPECT_EQ(again.Read(6, &closed), "again\n");
        }
    }
    EXPECT_TRUE(seated) << "a freed seat was not given again";
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitExit(), 1);
}
