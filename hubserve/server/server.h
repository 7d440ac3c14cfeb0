// The relay server's state. Everything here lives for the whole run; all of it except
// EndFlag, ServerSock, LogFile and the clocks' functions is guarded by NodeLock.
#pragma once

#include <atomic>
#include <cstdint>

#include "list.h"
#include "packet.h"
#include "platform.h"

constexpr int MAX_CLIENTS = 8;
constexpr int TIMEOUT_SECONDS = 30;
// A log-in request from a registered client is answered again only when its last reply is
// this old: a client whose reply came stops asking at once and never sees a second one.
constexpr uint32_t LOGIN_REPEAT_MS = 250;

extern NodeList AddrList;  // whole run: head = server's address, then one SockAddr per client
extern NodeList StateList; // whole run: head = ServerInfo, then one ClientRecord per client
extern Lock *NodeLock;     // created first at start-up, deleted last at shutdown
extern SysTime NowTime;    // the server clock, refreshed every 100 ms by TimeOutProgram
// The same moment on a monotonic clock, in ms: time-outs count on it, so that a step of the
// wall clock (set by hand, or by time sync) neither drops nor keeps anyone.
extern uint64_t NowTick;
extern RelayPacket RecvPacket; // the last datagram taken in; log-in replies are made here
// The last datagram the server accepted: a log-in it answered (as the reply), a state or
// log-out from its registered sender. (A time-out once repeated it; it now relays the
// timed-out client's own log-out. The relay datagram fuzz target still checks it.)
extern RelayPacket LastAccepted;
extern SockAddr wadd;   // source of the datagram being handled, overwritten per receive
extern LocalEnd wlocal; // its local end (zero: the socket's own address), likewise
extern std::atomic<uint8_t> EndFlag; // 0 while running; set once by TimeOutProgram to stop
extern Socket ServerSock;            // bound at start-up, closed at shutdown
extern const char *LogFile;          // the event log's path, fixed at start-up; null: no log
extern const char *ClientsFile;      // where the client list goes every second, fixed at start-up;
                                     // null: nowhere

// The clocks NowTime and NowTick are read from. Set before the server starts (tests step
// them); LocalTimeGet and TickMs otherwise.
typedef void (*WallClockFn)(SysTime *st);
typedef uint32_t (*MonoClockFn)();
extern WallClockFn WallClock;
extern MonoClockFn MonoClock;

// Where the handlings' datagrams go. The server points these at its socket and its relay
// queue; tests point them at recorders, so the handlings run without any socket.
typedef void (*ReplySink)(const RelayPacket *packet, const SockAddr *to);
typedef void (*RelaySink)(const RelayPacket *packet);
extern ReplySink ReplyOut; // set at start-up: the log-in reply's way out
extern RelaySink RelayOut; // set at start-up: how a relay pass is started
typedef void (*InfoSink)(const ServerInfo *info, const SockAddr *to);
extern InfoSink InfoOut; // set at start-up: the answer to a server search
extern int AnswerSearch; // set at start-up: 1 to answer code 500 with ServerInfo
