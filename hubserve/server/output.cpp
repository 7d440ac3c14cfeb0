#include "output.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "server.h"

namespace {

// A ring of whole lines with the thread that writes them out. Producers hold NodeLock, or
// not; the ring has its own lock, which nobody holds across a write.
struct LineQueue {
    char lines[OUTPUT_QUEUE_LINES][OUTPUT_LINE_MAX];
    int lens[OUTPUT_QUEUE_LINES];
    char kinds[OUTPUT_QUEUE_LINES]; // LINE_CONSOLE or LINE_LOG
    int first = 0;
    int count = 0;
    long dropped = 0; // lines the ring had no room for, not said yet
    int keep_all = 0; // a full ring waits for room instead of dropping
    Lock *lock = nullptr;
    Event *wake = nullptr;
    Thread *thread = nullptr;
    std::atomic<int> stop{0}; // set by OutputStop: write what is queued, then end
    std::atomic<int> done{0}; // the writer has ended
    void (*write)(char kind, const char *text, int len); // the sink
};

enum : char { LINE_CONSOLE = 'C', LINE_LOG = 'L' };

// Every line, the console's too, goes through LogQueue first, in the order the lines were
// made; its writer puts the log's lines in the file and hands the console's on to
// ConsoleQueue. So the console never shows an event before the file has it, and the console's
// lines keep their order.
LineQueue ConsoleQueue; // standard output; from OutputStart to OutputStop
LineQueue LogQueue;     // every line, in order; likewise
std::atomic<int> Started{0};

void Push(LineQueue *q, char kind, const char *text, int len);

void ConsoleSink(char, const char *text, int len) {
    ConsoleWrite(text, len);
}

// A line of the log writer's own for the console.
void SayFromLogWriter(const char *format, const char *path, const char *why) {
    char line[OUTPUT_LINE_MAX];
    int n = std::snprintf(line, sizeof line, format, path, why);
    if (n >= static_cast<int>(sizeof line)) n = static_cast<int>(sizeof line) - 1;
    if (n > 0) Push(&ConsoleQueue, LINE_CONSOLE, line, n);
}

// The log's writer says on the console when the file stops taking lines, and when it takes
// them again: once each, so a full disk gives two lines, not one per event.
int LogFailing = 0; // the log writer's own

void LogSink(char kind, const char *text, int len) {
    if (kind == LINE_CONSOLE) {
        Push(&ConsoleQueue, LINE_CONSOLE, text, len);
        return;
    }
    const char *path = LogFile;
    if (!path) return;
    int err = FileAppend(path, text, len);
    if (err != 0 && !LogFailing) {
        char why[128];
        ErrorText(err, why, sizeof why);
        SayFromLogWriter(
            "log file %s cannot be written: %s; events are not logged until it can be\n", path,
            why);
        LogFailing = 1;
    } else if (err == 0 && LogFailing) {
        SayFromLogWriter("log file %s is written again\n%s", path, "");
        LogFailing = 0;
    }
}

void Push(LineQueue *q, char kind, const char *text, int len) {
    if (len >= OUTPUT_LINE_MAX) len = OUTPUT_LINE_MAX - 1;
    LockEnter(q->lock);
    // The log's writer only waits for the disk, so room comes; a console may never take more.
    while (q->keep_all && q->count == OUTPUT_QUEUE_LINES && !q->done.load()) {
        LockLeave(q->lock);
        EventSignal(q->wake);
        SleepMs(1);
        LockEnter(q->lock);
    }
    if (q->count == OUTPUT_QUEUE_LINES) {
        q->dropped++;
    } else {
        int at = (q->first + q->count) % OUTPUT_QUEUE_LINES;
        std::memcpy(q->lines[at], text, len);
        q->lens[at] = len;
        q->kinds[at] = kind;
        q->count++;
    }
    LockLeave(q->lock);
    EventSignal(q->wake);
}

void WriterProgram(void *arg) {
    LineQueue *q = static_cast<LineQueue *>(arg);
    char line[OUTPUT_LINE_MAX + 96];
    for (;;) {
        int len = 0;
        char kind = LINE_CONSOLE;
        LockEnter(q->lock);
        if (q->count > 0) {
            len = q->lens[q->first];
            kind = q->kinds[q->first];
            std::memcpy(line, q->lines[q->first], len);
            q->first = (q->first + 1) % OUTPUT_QUEUE_LINES;
            q->count--;
        } else if (q->dropped > 0) {
            // The queue has drained: how many lines it could not keep, where they would have been.
            len = std::snprintf(line, sizeof line,
                                "%ld lines not shown: the console was not taking output\n",
                                q->dropped);
            q->dropped = 0;
        }
        int idle = len == 0;
        LockLeave(q->lock);
        if (!idle) {
            q->write(kind, line, len);
            continue;
        }
        if (q->stop.load()) break;
        // Each line and the stop signal wake; the bound is only a safety net.
        EventWait(q->wake, 1000);
    }
    q->done.store(1);
}

int Start(LineQueue *q, void (*sink)(char, const char *, int), int keep_all) {
    q->first = q->count = 0;
    q->keep_all = keep_all;
    q->dropped = 0;
    q->stop.store(0);
    q->done.store(0);
    q->write = sink;
    q->lock = LockCreate();
    q->wake = EventCreate();
    q->thread = ThreadStart(WriterProgram, q);
    return q->thread ? 0 : -1;
}

// 1 when the writer ended within wait_ms (negative: however long it takes) and was joined.
int Stop(LineQueue *q, int wait_ms) {
    if (!q->thread) return 1;
    q->stop.store(1);
    EventSignal(q->wake);
    uint32_t t0 = TickMs();
    while (!q->done.load()) {
        if (wait_ms >= 0 && static_cast<uint32_t>(TickMs() - t0) >= static_cast<uint32_t>(wait_ms))
            return 0;
        SleepMs(5);
    }
    ThreadJoin(q->thread);
    q->thread = nullptr;
    return 1;
}

} // namespace

int OutputStart() {
    if (Start(&ConsoleQueue, ConsoleSink, 0) != 0) return -1;
    if (Start(&LogQueue, LogSink, 1) != 0) {
        Stop(&ConsoleQueue, -1);
        return -1;
    }
    // Nothing written through stdio from here on: a blocked writer holding its lock would
    // otherwise stall whoever prints next, and the process's exit with it.
    std::fflush(stdout);
    Started.store(1);
    return 0;
}

void OutputStop(int wait_ms) {
    if (!Started.load()) return;
    // The log first: its writer may still have a warning for the console.
    Stop(&LogQueue, -1);
    // A console writer that does not end in time is left blocked in its write, with its queue.
    Stop(&ConsoleQueue, wait_ms);
    Started.store(0);
}

void ConsoleLine(const char *format, ...) {
    char line[OUTPUT_LINE_MAX];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (n >= static_cast<int>(sizeof line)) {
        n = static_cast<int>(sizeof line) - 1;
        line[n - 1] = '\n'; // cut, but still a line of its own
    }
    if (Started.load())
        Push(&LogQueue, LINE_CONSOLE, line, n);
    else
        std::fwrite(line, 1, n, stdout);
}

int LogLine(const char *text, int len) {
    if (!LogFile) return 0;
    if (Started.load()) {
        Push(&LogQueue, LINE_LOG, text, len);
        return 0;
    }
    return FileAppend(LogFile, text, len);
}
