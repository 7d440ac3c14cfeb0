// The relay server's state. Everything here lives for the whole run; all of it except
// EndFlag, ServerSock and LogFile is guarded by NodeLock.
#pragma once

#include <atomic>
#include <cstdint>

#include "list.h"
#include "packet.h"
#include "platform.h"

constexpr int MAX_CLIENTS = 8;
constexpr int TIMEOUT_SECONDS = 30;

extern NodeList AddrList;        // whole run: head = server's address, then one SockAddr per client
extern NodeList StateList;       // whole run: head = ServerInfo, then one ClientRecord per client
extern Lock* NodeLock;           // created first at start-up, deleted last at shutdown
extern SysTime NowTime;       // the server clock, refreshed every 100 ms by TimeOutProgram
extern RelayPacket RecvPacket;   // the last datagram taken in; log-in replies are made here
extern SockAddr wadd;            // source of the datagram being handled, overwritten per receive
extern std::atomic<uint8_t> EndFlag;  // 0 while running; set once by TimeOutProgram to stop
extern Socket ServerSock;        // bound at start-up, closed at shutdown
extern const char* LogFile;      // the event log's path, fixed at start-up

// Where the handlings' datagrams go. The server points these at its socket and its relay
// queue; tests point them at recorders, so the handlings run without any socket.
typedef void (*ReplySink)(const RelayPacket* packet, const SockAddr* to);
typedef void (*RelaySink)(const RelayPacket* packet);
extern ReplySink ReplyOut;       // set at start-up: the log-in reply's way out
extern RelaySink RelayOut;       // set at start-up: how a relay pass is started
typedef void (*InfoSink)(const ServerInfo* info, const SockAddr* to);
extern InfoSink InfoOut;         // set at start-up: the answer to a server search
extern int AnswerSearch;         // set at start-up: 1 to answer code 500 with ServerInfo
