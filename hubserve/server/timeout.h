// The time-out thread: keeps NowTime fresh, watches the stop keys and signals, and drops
// clients that have been silent for TIMEOUT_SECONDS.
#pragma once

#include <cstdint>

#include "packet.h"

// Seconds between two wSecond values, minutes ignored: 0..59.
uint16_t ElapsedSeconds(uint16_t now_second, uint16_t arrival_second);
// Drops every client whose arrival_time is TIMEOUT_SECONDS or more behind NowTime, each
// with a "timeout" line and a relay of RecvPacket. The caller holds NodeLock.
void TimeOutScan();
// One cycle's work before its sleep: the stop poll, then a scan when the second of NowTime
// has moved on since *sst (which it then updates) and at least one client is registered.
void TimeOutCycle(SysTime* sst);
// Sets EndFlag when the End key was typed or a stop signal arrived.
void EndKeyPoll();
// The thread's entry; returns once EndFlag is set.
void TimeOutProgram(void* arg);
