// The event log: one console line and one log-file line per log-in, log-out and time-out,
// the run header in the file, and the console start-up line.
#pragma once

#include <cstdint>

#include "packet.h"

extern const char ch_name[3][255];        // character names by ch_no, fixed
extern const char *const CH_NAME_UNKNOWN; // shown for a ch_no outside the table

// The name an event line shows for ch_no.
const char *ChName(int32_t ch_no);
// Folds ids above 100 into 1..100, as the event lines print them.
int32_t LogId(int32_t id);
// event: "login", "logout" or "timeout". The caller holds NodeLock. Without LogFile, or when
// it cannot be written, only the console line.
void WriteLog(const char *event, SockAddr address, int32_t id);
// The same line naming the character ch_no: a time-out names the client's own, from its
// record, not that of whatever datagram came last.
void WriteLogAs(const char *event, SockAddr address, int32_t id, int32_t ch_no);
// Appends "\nHH:MM:SS" and 89 hyphens to LogFile; 0, or why it could not (FileAppend).
int WriteRunHeader();
// "HH:MM:SS\tHOST\taddr=...\tprot=...\n" on standard output.
void PrintStartLine(const SockAddr *bound);
