// The server's console and event-log lines leave NodeLock through bounded queues, each
// emptied by a writer thread of its own: a console that stops taking output (Ctrl-S, a pipe
// nobody reads, a Windows console in QuickEdit selection) then holds up only its writer,
// never the relay, the log-ins, the time-outs or the stop signals. Console lines beyond the
// queue are counted and said once it drains; the log file gets every line.
//
// Until OutputStart, and after OutputStop, lines are written at once by the caller (start-up
// messages, and the unit tests, which never start the writers).
#pragma once

// Starts both writers; 0, or -1 when a thread cannot be started (lines stay direct then).
int OutputStart();
// Ends both writers: the log writer once every queued line is in the file; the console
// writer once its queue is out, or after wait_ms when the console takes nothing (it is
// then left blocked, and the process ends without it).
void OutputStop(int wait_ms);
// One whole console line (the text ends in "\n"), formatted as printf does.
void ConsoleLine(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// One whole line for the event log at LogFile (nothing without one). 0, or the error of
// the append when written at once (ErrorText).
int LogLine(const char *text, int len);

// Lines a queue holds; a longer line is cut to OUTPUT_LINE_MAX - 1 bytes.
constexpr int OUTPUT_QUEUE_LINES = 1024;
constexpr int OUTPUT_LINE_MAX = 512;
