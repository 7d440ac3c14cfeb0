// The TCP text chat: a server that relays every member's text to every member, and a
// client that sends texts to it. Texts are code page 932 bytes, unframed.
#pragma once

#include <cstdint>

#include "platform.h"

constexpr uint16_t CHAT_PORT = 2007;
constexpr int CHAT_SET_SIZE = 64; // sockets, the listening one included
constexpr int CHAT_TEXT_MAX = 1024;
// What a member may fall behind by: texts it cannot take at once wait in a queue of this
// many bytes, and a member whose queue would overflow is dropped. 63 members: 63 MiB at most.
constexpr int CHAT_QUEUE_SIZE = 1 << 20;
// While a member's queue is more than half full the server reads no new text, so that a
// member that reads every second or so keeps up with a burst; but for no longer than this
// per member and episode, so that one that stopped reading cannot hold the chat up: the
// relay then goes on, and its queue overflows.
constexpr int CHAT_QUEUE_HIGH = CHAT_QUEUE_SIZE / 2;
constexpr int CHAT_PAUSE_MS = 2000;
// Connections one source address may hold at once: 63 idle connections from one host would
// otherwise hold every seat. A LAN party's machine runs one or two chat clients.
constexpr int CHAT_PER_ADDRESS = 8;

// Addresses and port, set before ChatServerProgram or ChatClientProgram.
struct ChatSettings {
    uint16_t port;    // 2007
    const char *host; // the chat server a chat client connects to
    const char *bind; // the chat server's own address; null: every local address
};

struct MemberSet {
    uint32_t count;
    Socket sock[CHAT_SET_SIZE]; // slot 0: the listening socket; then members in joining order
};

typedef int (*TextSource)(char *buf, int cap);
typedef void (*ConnectHook)(Socket s);

// --- the chat's state (the members' send queues are a file static of chat_server.cpp) ---
extern ChatSettings ChatConfig;   // whole process: set by the caller before either program
extern MemberSet ChatMembers;     // the server's sockets, from start-up until ChatAbend
extern TextSource ChatNextText;   // whole process: set by the caller before ChatClientProgram
extern ConnectHook ChatConnected; // likewise; null: nobody is told

// The greeting and the shutdown notice as their exact code page 932 bytes (peers compare
// bytes), with their UTF-8 text beside them.
extern const char CHAT_GREETING[]; // "こんにちわ,サーバです.byeでおわります\n"
constexpr int CHAT_GREETING_LEN = 38;
extern const char CHAT_GREETING_UTF8[];
extern const char CHAT_NOTICE[]; // "bey! サーバ強制終了通知！"
constexpr int CHAT_NOTICE_LEN = 25;
extern const char CHAT_NOTICE_UTF8[];

void MemberClear(MemberSet *set);
void MemberAdd(Socket s, MemberSet *set);
void MemberDelete(Socket s, MemberSet *set);
// One pass of the server loop: key and stop test, wait up to 1 s, handle what is ready.
// Returns 0 when the server is to end.
int ChatServerPass();
[[noreturn]] void ChatServerProgram();
[[noreturn]] void ChatAbend();

// The client: connects to ChatConfig.host, then sends each text that ChatNextText
// gives until it gives -1 (or a send fails). ChatConnected, when set, is told the socket
// once connected (a front-end shows what the server sends through it).
void ChatClientProgram();
void NetError(Socket s, const char *what);
