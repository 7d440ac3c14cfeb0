#include <cstdio>
#include <cstring>

#include "chat.h"

TextSource ChatNextText = nullptr;
ConnectHook ChatConnected = nullptr;

void NetError(Socket s, const char* what) {
  std::fprintf(stderr, "%s: error %d (socket %ld)\n", what, SockLastError(), static_cast<long>(s));
}

void ChatClientProgram() {
  if (NetStartup() != 0) return;
  // The stream socket is made by TcpConnect together with the connection.
  SockAddr to;
  std::memset(&to, 0, sizeof to);
  to.sin_family = SockFamilyInet();
  to.sin_port = HostToNet16(ChatConfig.port);
  if (!ChatConfig.host || AddrFromText(ChatConfig.host, &to.sin_addr) != 0) to.sin_addr = 0xFFFFFFFFu;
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
    if (len > 0 && TcpSendNow(s, text, len) != len) {
      NetError(s, "send()");
      break;
    }
  }
  SockClose(s);
  NetCleanup();
}
