#include "timeout.h"

#include <cstdio>

#include "eventlog.h"
#include "registry.h"
#include "server.h"

uint16_t ElapsedSeconds(uint16_t now_second, uint16_t arrival_second) {
  if (arrival_second > now_second) return static_cast<uint16_t>(now_second - arrival_second + 60);
  return static_cast<uint16_t>(now_second - arrival_second);
}

void TimeOutScan() {
  LockEnter(NodeLock);
  ListNode* a = AddrList.head->next;
  ListNode* s = StateList.head->next;
  while (a && s) {
    ListNode* a_next = a->next;
    ListNode* s_next = s->next;
    ClientRecord* rec = static_cast<ClientRecord*>(s->data);
    if (ElapsedSeconds(NowTime.wSecond, rec->arrival_time.wSecond) >= TIMEOUT_SECONDS) {
      int32_t id = rec->id;
      WriteLog("timeout", *static_cast<SockAddr*>(a->data), id);
      ClientRemove(id);
      RelayOut(&RecvPacket);
    }
    a = a_next;
    s = s_next;
  }
  LockLeave(NodeLock);
}

void EndKeyPoll() {
  // Read every key waiting, so a stale key cannot mask the End key behind it.
  for (int key = ConsoleKeyRead(); key != KEY_NONE; key = ConsoleKeyRead())
    if (key == KEY_END) EndFlag.store(1);
  if (StopSignalSeen()) EndFlag.store(1);
}

void TimeOutCycle(SysTime* sst) {
  EndKeyPoll();
  LockEnter(NodeLock);
  if (AddrList.count > 1 && NowTime.wSecond != sst->wSecond) {
    *sst = NowTime;
    TimeOutScan();
  }
  LockLeave(NodeLock);
}

void TimeOutProgram(void*) {
  std::printf("TimeOutProgramSetup\n");
  SysTime sst;
  LockEnter(NodeLock);
  LocalTimeGet(&NowTime);
  sst = NowTime;
  LockLeave(NodeLock);
  while (EndFlag.load() != 1) {
    TimeOutCycle(&sst);
    SleepMs(100);
    LockEnter(NodeLock);
    LocalTimeGet(&NowTime);
    LockLeave(NodeLock);
  }
  std::printf("TimeOutProgramShutdown\n");
}
