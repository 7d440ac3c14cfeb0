#include "clientlist.h"

#include <cstdio>
#include <cstring>

#include "eventlog.h"
#include "output.h"
#include "registry.h"
#include "server.h"

// Room for the heading and eight lines of at most about 120 bytes.
enum { LIST_CAP = 2048 };

int ClientListText(char *out, int cap) {
    int n = std::snprintf(out, cap, "clients %d\n", static_cast<int>(AddrList.count) - 1);
    ListNode *a = AddrList.head->next;
    ListNode *s = StateList.head->next;
    for (; a && s && n < cap; a = a->next, s = s->next) {
        const SockAddr *addr = static_cast<SockAddr *>(a->data);
        const ClientEntry *e = EntryOf(s);
        char text[16];
        AddrToText(addr->sin_addr, text);
        n += std::snprintf(
            out + n, cap - n, "ID>%d\taddr>%s\tprot>%hu\tch_name>%s\tsilent>%llus\trelayed>%ld\n",
            e->record.id, text, NetToHost16(addr->sin_port), ChName(e->record.state.ch_no),
            static_cast<unsigned long long>(ElapsedSecondsOf(e)), e->relayed);
    }
    return n < cap ? n : cap - 1;
}

void ClientListShow() {
    char text[LIST_CAP];
    LockEnter(NodeLock);
    ClientListText(text, sizeof text);
    // A line at a time, as every console line goes.
    for (char *line = text; *line;) {
        char *end = std::strchr(line, '\n');
        if (!end) break;
        ConsoleLine("%.*s\n", static_cast<int>(end - line), line);
        line = end + 1;
    }
    LockLeave(NodeLock);
}

void ClientListWrite() {
    if (!ClientsFile) return;
    char text[LIST_CAP];
    LockEnter(NodeLock);
    int n = ClientListText(text, sizeof text);
    LockLeave(NodeLock);
    // Outside NodeLock: a slow disk holds up nobody but the time-out thread's next cycle.
    FileReplace(ClientsFile, text, n);
}
