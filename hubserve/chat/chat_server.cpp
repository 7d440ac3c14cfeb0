#include <cstring>

#include "chat.h"

const char CHAT_GREETING[] =
    "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xed,\x83T\x81[\x83o\x82\xc5\x82\xb7."
    "bye\x82\xc5\x82\xa8\x82\xed\x82\xe8\x82\xdc\x82\xb7\n";
const char CHAT_GREETING_UTF8[] = "こんにちわ,サーバです.byeでおわります\n";
const char CHAT_NOTICE[] = "bey! \x83T\x81[\x83o\x8b\xad\x90\xa7\x8fI\x97\xb9\x92\xca\x92m\x81I";
const char CHAT_NOTICE_UTF8[] = "bey! サーバ強制終了通知！";
static_assert(sizeof CHAT_GREETING - 1 == CHAT_GREETING_LEN);
static_assert(sizeof CHAT_NOTICE - 1 == CHAT_NOTICE_LEN);

ChatSettings ChatConfig = {CHAT_PORT, nullptr, nullptr};
MemberSet ChatMembers;

void MemberClear(MemberSet* set) { set->count = 0; }

void MemberAdd(Socket s, MemberSet* set) {
  if (set->count >= CHAT_SET_SIZE) return;
  set->sock[set->count++] = s;
}

void MemberDelete(Socket s, MemberSet* set) {
  for (uint32_t i = 0; i < set->count; i++) {
    if (set->sock[i] != s) continue;
    for (uint32_t j = i + 1; j < set->count; j++) set->sock[j - 1] = set->sock[j];
    set->count--;
    return;
  }
}

static void MemberDrop(Socket s) {
  SockClose(s);
  MemberDelete(s, &ChatMembers);
}

// For a member whose send failed: gone, or not reading. What the system still holds for it
// is dropped too, so a member that stopped reading learns of it at once, by a reset.
static void MemberAbort(Socket s) {
  SockAbort(s);
  MemberDelete(s, &ChatMembers);
}

// A send that cannot go out whole at once counts as failed: one member that never reads
// must not stall the chat for everyone.
static int SendWhole(Socket s, const char* buf, int len) { return TcpSendNow(s, buf, len) == len ? 0 : -1; }

static int InSet(Socket s) {
  for (uint32_t i = 0; i < ChatMembers.count; i++)
    if (ChatMembers.sock[i] == s) return 1;
  return 0;
}

static void ChatAccept(Socket listener) {
  SockAddr from;
  Socket s = TcpAccept(listener, &from);
  if (s == NO_SOCKET) return;
  if (ChatMembers.count >= CHAT_SET_SIZE) {
    // No room to watch it: greet it, then close it rather than leave it open and unheard.
    SendWhole(s, CHAT_GREETING, CHAT_GREETING_LEN);
    SockClose(s);
    return;
  }
  MemberAdd(s, &ChatMembers);
  if (SendWhole(s, CHAT_GREETING, CHAT_GREETING_LEN) != 0) MemberAbort(s);
}

static void ChatRelay(Socket sender) {
  static char buf[CHAT_TEXT_MAX + 1];
  int n = TcpRecv(sender, buf, CHAT_TEXT_MAX);
  if (n <= 0) {
    MemberDrop(sender);
    return;
  }
  buf[n] = 0;
  int len = static_cast<int>(std::strlen(buf));
  for (uint32_t i = 1; i < ChatMembers.count;) {
    Socket m = ChatMembers.sock[i];
    if (SendWhole(m, buf, len) != 0)
      MemberAbort(m);  // the next member moves into slot i
    else
      i++;
  }
  if (len >= 3 && std::memcmp(buf, "bye", 3) == 0 && InSet(sender)) MemberDrop(sender);
}

int ChatServerPass() {
  for (int key = ConsoleKeyRead(); key != KEY_NONE; key = ConsoleKeyRead())
    if (key == KEY_ESCAPE) return 0;
  if (StopSignalSeen()) return 0;
  Socket ready_socks[CHAT_SET_SIZE];
  uint8_t ready[CHAT_SET_SIZE];
  int n = static_cast<int>(ChatMembers.count);
  std::memcpy(ready_socks, ChatMembers.sock, sizeof(Socket) * n);
  int r = SockWaitReadable(ready_socks, n, ready, 1000);
  if (r < 0) ChatAbend();
  if (r == 0) return 1;
  // Walk the sockets that were ready, in the order they were in; one that has left since
  // (dropped by a relay) is passed over, and removals never make the walk skip one.
  for (int i = 0; i < n; i++) {
    if (!ready[i] || !InSet(ready_socks[i])) continue;
    if (i == 0)
      ChatAccept(ready_socks[0]);
    else
      ChatRelay(ready_socks[i]);
  }
  return 1;
}

void ChatServerProgram() {
  if (NetStartup() != 0) ProcessExit(1);
  SockAddr any;
  std::memset(&any, 0, sizeof any);
  any.sin_family = SockFamilyInet();
  any.sin_port = HostToNet16(ChatConfig.port);
  if (ChatConfig.bind) AddrFromText(ChatConfig.bind, &any.sin_addr);
  Socket listener = TcpListen(&any, 5);
  if (listener == NO_SOCKET) {
    NetCleanup();
    ProcessExit(1);
  }
  MemberClear(&ChatMembers);
  MemberAdd(listener, &ChatMembers);
  while (ChatServerPass()) {
  }
  ChatAbend();
}

void ChatAbend() {
  for (uint32_t i = 0; i < ChatMembers.count; i++) {
    if (i != 0) TcpSendNow(ChatMembers.sock[i], CHAT_NOTICE, CHAT_NOTICE_LEN);
    SockClose(ChatMembers.sock[i]);
  }
  NetCleanup();
  ProcessExit(1);
}
