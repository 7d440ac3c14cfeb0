// The relay server's state, defined in the order server.h declares it.
#include "server.h"

NodeList AddrList;
NodeList StateList;
Lock *NodeLock = nullptr;
SysTime NowTime;
uint64_t NowTick = 0;
RelayPacket RecvPacket;
RelayPacket LastAccepted;
SockAddr wadd;
LocalEnd wlocal;
std::atomic<uint8_t> EndFlag{0};
Socket ServerSock = NO_SOCKET;
const char *LogFile = "log.txt";
const char *ClientsFile = nullptr;

WallClockFn WallClock = LocalTimeGet;
MonoClockFn MonoClock = TickMs;

ReplySink ReplyOut = nullptr;
RelaySink RelayOut = nullptr;
InfoSink InfoOut = nullptr;
int AnswerSearch = 0;
