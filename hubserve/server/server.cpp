// The relay server's state, defined in the order server.h declares it.
#include "server.h"

NodeList AddrList;
NodeList StateList;
Lock* NodeLock = nullptr;
SysTime NowTime;
RelayPacket RecvPacket;
SockAddr wadd;
std::atomic<uint8_t> EndFlag{0};
Socket ServerSock = NO_SOCKET;
const char* LogFile = "log.txt";

ReplySink ReplyOut = nullptr;
RelaySink RelayOut = nullptr;
InfoSink InfoOut = nullptr;
int AnswerSearch = 0;
