// The time-out thread: keeps the server's clocks fresh, watches the stop keys and signals,
// and drops clients that have been silent for TIMEOUT_SECONDS.
#pragma once

#include <cstdint>

#include "packet.h"

// Whole seconds between two readings of the monotonic clock in ms: how many second
// boundaries lie between them (the wall clock's seconds field, counted on a clock that never
// steps).
uint64_t ElapsedSeconds(uint64_t now_ms, uint64_t arrival_ms);
// Reads NowTime from WallClock and NowTick from MonoClock. ClockStart begins NowTick at the
// monotonic clock's reading; ClockRefresh adds what it moved since, so NowTick goes on past
// the 32-bit clock's wrap. The caller holds NodeLock.
void ClockStart();
void ClockRefresh();
// Drops every client whose arrival is TIMEOUT_SECONDS or more behind NowTick, each with a
// "timeout" line and a relay of its log-out (200 + id, its last state and sent_time) to the
// clients that remain. The caller holds NodeLock.
void TimeOutScan();
// One cycle's work before its sleep: the stop poll, then a scan when the second of NowTick
// has moved on since *scanned_second (which it then updates) and at least one client is
// registered.
void TimeOutCycle(uint64_t *scanned_second);
// Sets EndFlag when the End key was typed or a stop signal arrived; shows the client list
// when L was typed or SIGUSR1 arrived.
void EndKeyPoll();
// The thread's entry; returns once EndFlag is set.
void TimeOutProgram(void *arg);
