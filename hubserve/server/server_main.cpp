#include "server_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eventlog.h"
#include "hostaddr.h"
#include "registry.h"
#include "relay.h"
#include "receive.h"
#include "server.h"
#include "timeout.h"

static void ReplySend(const RelayPacket* packet, const SockAddr* to) {
  UdpSendTo(ServerSock, packet, PACKET_SIZE, to);  // a lost reply is repeated by the client
}

static void InfoSend(const ServerInfo* info, const SockAddr* to) {
  UdpSendTo(ServerSock, info, SERVERINFO_SIZE, to);
}

static const char USAGE[] =
    "usage: hubserve [--bind ADDR] [--port N] [--log FILE] [--answer-search]\n"
    "  --bind ADDR  IPv4 address to receive on (default: the first address of the host name)\n"
    "  --port N     UDP port to receive on (default 2006)\n"
    "  --log FILE   event log, appended to (default log.txt in the working directory)\n"
    "  --answer-search  answer a server search (code 500) with the 5-byte ServerInfo\n"
    "  --help       show this text\n"
    "       hubserve client | search | chat-server | chat-client [options]: the client library\n";

struct ServerOptions {
  const char* bind;  // null: GetLocalAddr
  uint16_t port;
  const char* log;
  int answer_search;
};

// 0 to run, 1 after --help, -1 on a bad command line.
static int OptionsParse(int argc, char** argv, ServerOptions* opt) {
  opt->bind = nullptr;
  opt->port = SERVER_PORT;
  opt->log = "log.txt";
  opt->answer_search = 0;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0) return 1;
    if (std::strcmp(a, "--answer-search") == 0) {
      opt->answer_search = 1;
      continue;
    }
    if (i + 1 >= argc) return -1;
    const char* v = argv[++i];
    if (std::strcmp(a, "--bind") == 0) {
      uint32_t addr;
      if (AddrFromText(v, &addr) != 0) return -1;
      opt->bind = v;
    } else if (std::strcmp(a, "--port") == 0) {
      char* end;
      long p = std::strtol(v, &end, 10);
      if (*v == 0 || *end != 0 || p < 1 || p > 65535) return -1;
      opt->port = static_cast<uint16_t>(p);
    } else if (std::strcmp(a, "--log") == 0) {
      if (*v == 0) return -1;
      opt->log = v;
    } else {
      return -1;
    }
  }
  return 0;
}

int ServerMain(int argc, char** argv) {
  ConsoleLineBuffered();
  ServerOptions opt;
  int parsed = OptionsParse(argc, argv, &opt);
  if (parsed < 0) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (parsed > 0) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  LogFile = opt.log;
  AnswerSearch = opt.answer_search;
  StopSignalsHold();

  EndFlag.store(0);
  NodeLock = LockCreate();
  if (NetStartup() != 0) return 0;
  ServerSock = UdpOpen();
  if (ServerSock == NO_SOCKET) {
    std::printf("%s:エラーコード=%d\n", "socket()", SockLastError());
    NetCleanup();
    return 1;
  }
  uint32_t addr;
  if (opt.bind)
    AddrFromText(opt.bind, &addr);
  else
    addr = GetLocalAddr();
  RegistryBuild(addr, opt.port);
  if (SockBind(ServerSock, ServerSelf()) != 0) {
    std::printf("bind\n");
    SockClose(ServerSock);
    NetCleanup();
    return 1;
  }

  LockEnter(NodeLock);
  LocalTimeGet(&NowTime);
  WriteRunHeader();
  PrintStartLine(ServerSelf());
  LockLeave(NodeLock);
  if (!opt.bind && (NetToHost32(addr) >> 24) == 127) {
    char text[16];
    AddrToText(addr, text);
    std::printf("note: %s is a loopback address: clients on other machines cannot reach it"
                " (give --bind ADDR)\n", text);
  }

  ReplyOut = ReplySend;
  RelayOut = RelayStart;
  InfoOut = InfoSend;
  ConsoleOpen();
  if (RelayWorkerStart(ServerSock) != 0) {
    std::printf("relay thread cannot be started\n");
    ConsoleClose();
    SockClose(ServerSock);
    NetCleanup();
    return 1;
  }
  Thread* timeout = ThreadStart(TimeOutProgram, nullptr);
  if (!timeout) {
    // Without the time-out thread nothing could ever set EndFlag.
    std::printf("time-out thread cannot be started\n");
    EndFlag.store(1);
    RelayWorkerStop();
    ConsoleClose();
    SockClose(ServerSock);
    NetCleanup();
    return 1;
  }

  ReceiveLoop(ServerSock);

  std::printf("Shutdown Server!\n");
  ThreadJoin(timeout);
  RelayWorkerStop();
  RegistryClear();
  LockDelete(NodeLock);
  NodeLock = nullptr;
  SockClose(ServerSock);
  ServerSock = NO_SOCKET;
  NetCleanup();
  ConsoleClose();
  return 0;
}
