#include "eventlog.h"

#include <cstdio>

#include "output.h"
#include "server.h"

const char ch_name[3][255] = {"sira", "usoda", "masiross"};
const char *const CH_NAME_UNKNOWN = "unknown";

const char *ChName(int32_t ch_no) {
    // A client may send any ch_no; reading past the three names would print whatever lies
    // behind the table.
    if (ch_no < 0 || ch_no > 2) return CH_NAME_UNKNOWN;
    return ch_name[ch_no];
}

int32_t LogId(int32_t id) {
    while (id > 100)
        id -= 100;
    return id;
}

void WriteLog(const char *event, SockAddr address, int32_t id) {
    WriteLogAs(event, address, id, RecvPacket.state.ch_no);
}

void WriteLogAs(const char *event, SockAddr address, int32_t id, int32_t ch_no) {
    id = LogId(id);
    const char *name = ChName(ch_no);
    char text[16];
    AddrToText(address.sin_addr, text);
    // The file's line goes first: both leave through one queue in order (output.h), so the
    // console never shows an event the file does not hold yet.
    if (LogFile) {
        // One line, one append: the caller holds NodeLock, and the log's own writer takes it
        // from there, so a log that cannot take it at once never holds up the server.
        char line[512];
        int n = std::snprintf(line, sizeof line,
                              "%02d:%02d:%02d:%03d\taddr>%s\tprot>%hu\tID>%d\tch_name>%s\t%s\n",
                              NowTime.wHour, NowTime.wMinute, NowTime.wSecond,
                              NowTime.wMilliseconds, text, NetToHost16(address.sin_port), id, name,
                              event);
        if (n > 0)
            LogLine(line,
                    n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1);
    }
    ConsoleLine("%02d:%02d:%02d\taddr>%s\tID>%d\tch_name>%s\t%s\n", NowTime.wHour, NowTime.wMinute,
                NowTime.wSecond, text, id, name, event);
}

int WriteRunHeader() {
    if (!LogFile) return 0;
    char line[128];
    int n = std::snprintf(line, sizeof line, "\n%02d:%02d:%02d%s", NowTime.wHour, NowTime.wMinute,
                          NowTime.wSecond,
                          "------------------------------------------------------------------------"
                          "-----------------\n");
    return FileAppend(LogFile, line, n);
}

void PrintStartLine(const SockAddr *bound) {
    char text[16];
    AddrToText(bound->sin_addr, text);
    ConsoleLine("%02d:%02d:%02d\tHOST\taddr=%s\tprot=%hu\n", NowTime.wHour, NowTime.wMinute,
                NowTime.wSecond, text, NetToHost16(bound->sin_port));
}
