#include "receive.h"

#include <cstring>

#include "eventlog.h"
#include "registry.h"
#include "relay.h"
#include "server.h"

// A log-in request from an address that is registered already. Its reply may have been lost,
// or the game restarted on the same port: left unanswered it would be locked out until it
// times out. It gets its own reply again, once the last one is LOGIN_REPEAT_MS old; nothing
// is registered or logged, and nothing of the client is refreshed: a request forged with its
// address every 29 s would otherwise keep the relay sending to it for ever.
static void LoginRepeat() {
    ListNode *a;
    ListNode *s;
    if (!ClientFind(&wadd, &a, &s)) return; // the server's own address: never answered
    ClientEntry *e = EntryOf(s);
    uint32_t now = MonoClock();
    if (static_cast<uint32_t>(now - e->reply_ms) < LOGIN_REPEAT_MS) return;
    RecvPacket.code = e->record.id + 100;
    e->reply_ms = now;
    LastAccepted = RecvPacket;
    ReplyOut(&RecvPacket, &wadd);
}

void LoginHandle() {
    if (LoginCheck(&wadd)) {
        LoginRepeat();
        return;
    }
    if (!CapacityLeft()) return;
    int32_t id = Register(&wadd, &RecvPacket);
    if (id == 0) return; // out of memory: nothing registered, so no answer either
    WriteLog("login", wadd, id);
    RecvPacket.code = id + 100;
    ServerCount()->cur_count++;
    EntryOf(StateList.tail)->reply_ms = MonoClock();
    LastAccepted = RecvPacket;
    ReplyOut(&RecvPacket, &wadd);
}

void StateHandle() {
    ListNode *a;
    ListNode *s;
    if (!ClientFind(&wadd, &a, &s)) return;
    // A client speaks only for itself: a state carrying another id would be relayed to
    // everyone as that other client's.
    if (RecvPacket.code != a->id) return;
    ClientEntry *e = EntryOf(s);
    // A client's sent_time moves on with every state, so the same bytes again are a loop (two
    // relay servers bouncing a datagram started by a forged log-in) or a forgery: not relayed,
    // and no sign of life either.
    if (e->relayed_any && std::memcmp(&e->last_relayed, &RecvPacket, PACKET_SIZE) == 0) return;
    CopyState(&e->record.state, &RecvPacket.state);
    CopyTime(&e->sent_time, &RecvPacket.sent_time);
    ClientStamp(e);
    e->last_relayed = RecvPacket;
    e->relayed_any = 1;
    e->relayed++;
    LastAccepted = RecvPacket;
    RelayOut(&RecvPacket);
}

void LogoutHandle() {
    ListNode *a;
    ListNode *s;
    if (!ClientFind(&wadd, &a, &s)) return;
    if (RecvPacket.code - 200 != a->id) return; // nobody logs another client out
    ClientRecord *rec = static_cast<ClientRecord *>(s->data);
    int32_t id = rec->id;
    WriteLog("logout", *static_cast<SockAddr *>(a->data), id);
    LastAccepted = RecvPacket;
    // Queued while the leaver is still listed, but the pass walks the registry only after
    // this handling has released NodeLock, so it reaches the clients that remain.
    RelayOut(&RecvPacket);
    ClientRemove(id);
}

void SearchHandle() {
    // Off unless asked for: the protocol has servers ignore searches, and our own clients'
    // search is what this answer is for.
    InfoOut(ServerCount(), &wadd);
}

void DatagramHandle(const void *bytes, int len, const SockAddr *from, const LocalEnd *local) {
    // A shorter datagram would leave the tail of the previous one, often another client's,
    // in RecvPacket, to be stored and relayed as this sender's.
    if (len != PACKET_SIZE) return;
    LockEnter(NodeLock);
    std::memcpy(&RecvPacket, bytes, PACKET_SIZE);
    CopyAddr(&wadd, from);
    wlocal = local ? *local : LocalEnd{0, 0};
    int32_t code = RecvPacket.code;
    int32_t max_count = ServerCount()->max_count;
    if (code == 0)
        LoginHandle();
    else if (code >= 201 && code <= 299)
        LogoutHandle();
    else if (code >= 2 && code <= max_count + 1)
        StateHandle();
    else if (code == 500 && AnswerSearch)
        SearchHandle();
    LockLeave(NodeLock);
}

// A datagram on a socket that receives broadcasts only: searches are all it may carry.
static void SearchReceive(Socket sock) {
    unsigned char buf[PACKET_SIZE + 1];
    SockAddr from;
    int n = UdpRecvFrom(sock, buf, sizeof buf, &from, 0);
    int32_t code;
    if (n != PACKET_SIZE) return;
    std::memcpy(&code, buf, sizeof code);
    if (code == 500) DatagramHandle(buf, n, &from, nullptr);
}

void ReceiveLoop(Socket sock, const Socket *search, int nsearch) {
    enum { BATCH = 32, MAX_SEARCH = 4 };
    // One byte more than a packet, so an oversized datagram cannot pass for a whole one even
    // where the platform truncates silently.
    static unsigned char bufs[BATCH][PACKET_SIZE + 1];
    static UdpIn in[BATCH];
    for (int i = 0; i < BATCH; i++)
        in[i] = UdpIn{bufs[i], PACKET_SIZE + 1, 0, {}, {}};
    if (nsearch > MAX_SEARCH) nsearch = MAX_SEARCH;
    Socket socks[1 + MAX_SEARCH];
    uint8_t ready[1 + MAX_SEARCH];
    socks[0] = sock;
    for (int i = 0; i < nsearch; i++)
        socks[1 + i] = search[i];
    RelaySendLater();
    while (EndFlag.load() != 1) {
        // The time-out bounds how long a set EndFlag goes unnoticed when nobody sends. Taking
        // what has queued up in one call costs one system call per batch instead of one per
        // datagram; each datagram is still handled whole and in order.
        int n;
        if (nsearch == 0) {
            n = UdpRecvMany(sock, in, BATCH, 100);
        } else {
            n = 0;
            if (SockWaitReadable(socks, 1 + nsearch, ready, 100) > 0) {
                for (int i = 0; i < nsearch; i++)
                    if (ready[1 + i]) SearchReceive(search[i]);
                if (ready[0]) n = UdpRecvMany(sock, in, BATCH, 0);
            }
        }
        for (int i = 0; i < n; i++)
            if (in[i].got >= 0) DatagramHandle(in[i].buf, in[i].got, &in[i].from, &in[i].local);
        // NodeLock is free now: the batch's passes go out from this thread in one batched
        // send, without waking another thread first (bench/README.md).
        RelayFlush();
    }
}
