#include <cstdio>
#include <cstring>

#include "chat.h"

TextSource ChatNextText = nullptr;
ConnectHook ChatConnected = nullptr;

void NetError(Socket s, const char *what) {
    char why[128];
    ErrorText(SockLastError(), why, sizeof why);
    if (std::strcmp(what, "connect()") == 0) {
        std::fprintf(stderr, "cannot connect to %s:%hu: %s\n",
                     ChatConfig.host ? ChatConfig.host : "(none)", ChatConfig.port, why);
        return;
    }
    std::fprintf(stderr, "%s: %s (socket %ld)\n", what, why, static_cast<long>(s));
}

// A text goes out whole: when the server is slow to take it (it holds new texts back while a
// member lags), wait for room rather than give up half way. A stop signal ends the wait.
static int SendText(Socket s, const char *text, int len) {
    while (len > 0) {
        int n = TcpSendNow(s, text, len);
        if (n < 0) return -1;
        text += n;
        len -= n;
        if (len == 0) break;
        if (StopSignalSeen()) return -1;
        uint8_t want = SOCK_WRITE, ready;
        if (SockWait(&s, 1, &want, &ready, 200) < 0) return -1;
    }
    return 0;
}

void ChatClientProgram() {
    if (NetStartup() != 0) return;
    // The stream socket is made by TcpConnect together with the connection.
    SockAddr to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = SockFamilyInet();
    to.sin_port = HostToNet16(ChatConfig.port);
    if (!ChatConfig.host || AddrFromText(ChatConfig.host, &to.sin_addr) != 0)
        to.sin_addr = 0xFFFFFFFFu;
    Socket s = TcpConnect(&to);
    if (s == NO_SOCKET) {
        NetError(0, "connect()");
        NetCleanup();
        return;
    }
    if (ChatConnected) ChatConnected(s);
    static char text[CHAT_TEXT_MAX + 1];
    while (ChatNextText) {
        int len = ChatNextText(text, CHAT_TEXT_MAX);
        if (len < 0) break;
        if (len > 0 && SendText(s, text, len) != 0) {
            NetError(s, "send()");
            break;
        }
    }
    SockClose(s);
    NetCleanup();
}
