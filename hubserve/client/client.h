// The game's side of the relay: a receive thread that keeps the latest datagram from the
// server, log-in, state sending, log-out and the server search; and the TCP chat.
// One client per process. Link hubclient and include this header.
#pragma once

#include <atomic>
#include <cstdint>

#include "chat.h"
#include "list.h"
#include "packet.h"
#include "platform.h"

constexpr int32_t NO_ID = 1000; // MyId while the client has no id; Login's "no answer"

// Addresses and ports, set before NetProgram; null addresses mean the host's own address
// (GetLocalAddr). Search: null means the broadcast address of the bind address's network.
struct NetSettings {
    const char *server;   // the relay server's IPv4 address
    uint16_t server_port; // 2006
    const char *bind;     // the client's own IPv4 address
    uint16_t client_port; // 2007 (0: any free port)
    const char *search;   // where a server search is sent
};

// Each datagram the receive loop accepts, with its length; called outside ClientLock on the
// receive thread. Null: none. (For front-ends that show every datagram.)
typedef void (*PacketHook)(const RelayPacket *packet, int len);

// --- the relay client's state: all of it lives for the rest of the process ---
extern NetSettings NetConfig;           // set by the caller before NetProgram
extern Socket ClientSock;               // made by ClientRecvProgram's start-up
extern SockAddr ClientAddr;             // the client's own address, port 2007
extern SockAddr ServerAddr;             // the relay server; moved by ServerSearch; under ClientLock
extern std::atomic<int32_t> RecvMode;   // 0, 1 (search), 10, or any other (no receive)
extern RelayPacket LatestPacket;        // the last datagram accepted; under ClientLock
extern uint8_t RecvBuffer[PACKET_SIZE]; // mode 0's receive buffer; bytes persist
extern ServerInfo LastServerInfo;       // the last 5-byte datagram in mode 0; under ClientLock
extern int32_t MyId;                    // stored by the caller from Login; NO_ID until then
extern int32_t MyChNo;                  // the game's character, set by the caller; 0 until then
extern Lock *ClientLock;                // guards LatestPacket, LastServerInfo, ServerAddr
extern PacketHook ClientOnPacket;       // set by the caller before NetProgram; null: none

struct ServerEntry {
    char sv_name[256]; // "ADDR:PORT" of the server that answered
    uint32_t sv_addr;  // where the search request went (network order)
    ServerInfo sv_dt;  // the answer's bytes
};

// 0: the relay client's receive loop; 1: the chat server. Neither returns (until
// ClientRecvStop for 0); any other selector returns at once.
void NetProgram(int32_t selector);
void ClientRecvProgram();
int ClientReady();     // 1 once ClientRecvProgram's start-up has finished
void ClientRecvStop(); // ends the receive loop and closes ClientSock (waits for the loop)
// How long Login asks before it gives up with NO_ID.
constexpr uint32_t LOGIN_WAIT_MS = 4000;
// Log-in and log-out requests carry MyChNo as their character, so the server's event lines
// name the game's character.
// Login and ServerSearch also end their waits early, Login with NO_ID, once a stop signal
// has come to a program that catches them (StopSignalsCatch).
int32_t Login();
bool SendState(ClientState state);
void Logout(int32_t id);
void GetLatestPacket(RelayPacket *packet);
bool ServerSearch(NodeList *list);
