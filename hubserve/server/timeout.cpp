#include "timeout.h"

#include <cstring>

#include "clientlist.h"
#include "eventlog.h"
#include "output.h"
#include "registry.h"
#include "server.h"

uint64_t ElapsedSeconds(uint64_t now_ms, uint64_t arrival_ms) {
    return now_ms / 1000 - arrival_ms / 1000;
}

static uint32_t MonoLast; // MonoClock's reading at the last refresh; under NodeLock

void ClockStart() {
    WallClock(&NowTime);
    MonoLast = MonoClock();
    NowTick = MonoLast;
}

void ClockRefresh() {
    WallClock(&NowTime);
    uint32_t now = MonoClock();
    NowTick += static_cast<uint32_t>(now - MonoLast);
    MonoLast = now;
}

void TimeOutScan() {
    LockEnter(NodeLock);
    ListNode *a = AddrList.head->next;
    ListNode *s = StateList.head->next;
    while (a && s) {
        ListNode *a_next = a->next;
        ListNode *s_next = s->next;
        ClientEntry *e = EntryOf(s);
        if (ElapsedSeconds(NowTick, e->arrival_tick) >= TIMEOUT_SECONDS) {
            int32_t id = e->record.id;
            WriteLogAs("timeout", *static_cast<SockAddr *>(a->data), id, e->record.state.ch_no);
            // The others are told as if it had logged out, with its last state: every client of
            // the protocol takes that as the player leaving, where a repeat of some other datagram
            // would leave its avatar standing on every screen.
            RelayPacket gone;
            std::memset(&gone, 0, sizeof gone);
            gone.code = 200 + id;
            CopyTime(&gone.sent_time, &e->sent_time);
            CopyState(&gone.state, &e->record.state);
            ClientRemove(id);
            RelayOut(&gone);
        }
        a = a_next;
        s = s_next;
    }
    LockLeave(NodeLock);
}

void EndKeyPoll() {
    // Read every key waiting, so a stale key cannot mask the End key behind it.
    int list = 0;
    for (int key = ConsoleKeyRead(); key != KEY_NONE; key = ConsoleKeyRead()) {
        if (key == KEY_END) EndFlag.store(1);
        if (key == 'l' || key == 'L') list = 1;
    }
    if (StopSignalSeen()) EndFlag.store(1);
    if (ListSignalSeen()) list = 1;
    if (list) ClientListShow();
}

void TimeOutCycle(uint64_t *scanned_second) {
    EndKeyPoll();
    LockEnter(NodeLock);
    if (AddrList.count > 1 && NowTick / 1000 != *scanned_second) {
        *scanned_second = NowTick / 1000;
        TimeOutScan();
    }
    LockLeave(NodeLock);
}

void TimeOutProgram(void *) {
    ConsoleLine("TimeOutProgramSetup\n");
    LockEnter(NodeLock);
    ClockRefresh();
    uint64_t scanned_second = NowTick / 1000;
    LockLeave(NodeLock);
    uint64_t listed_second = scanned_second;
    while (EndFlag.load() != 1) {
        TimeOutCycle(&scanned_second);
        if (ClientsFile && NowTick / 1000 != listed_second) {
            listed_second = NowTick / 1000;
            ClientListWrite();
        }
        SleepMs(100);
        LockEnter(NodeLock);
        ClockRefresh();
        LockLeave(NodeLock);
    }
    ConsoleLine("TimeOutProgramShutdown\n");
}
