#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat.h"
#include "chat_lines.h"

const char CHAT_GREETING[] =
    "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xed,\x83T\x81[\x83o\x82\xc5\x82\xb7."
    "bye\x82\xc5\x82\xa8\x82\xed\x82\xe8\x82\xdc\x82\xb7\n";
const char CHAT_GREETING_UTF8[] = "こんにちわ,サーバです.byeでおわります\n";
const char CHAT_NOTICE[] = "bey! \x83T\x81[\x83o\x8b\xad\x90\xa7\x8fI\x97\xb9\x92\xca\x92m\x81I";
const char CHAT_NOTICE_UTF8[] = "bey! サーバ強制終了通知！";
static_assert(sizeof CHAT_GREETING - 1 == CHAT_GREETING_LEN);
static_assert(sizeof CHAT_NOTICE - 1 == CHAT_NOTICE_LEN);

ChatSettings ChatConfig = {CHAT_PORT, nullptr, nullptr};
MemberSet ChatMembers;

void MemberClear(MemberSet *set) {
    set->count = 0;
}

void MemberAdd(Socket s, MemberSet *set) {
    if (set->count >= CHAT_SET_SIZE) return;
    set->sock[set->count++] = s;
}

void MemberDelete(Socket s, MemberSet *set) {
    for (uint32_t i = 0; i < set->count; i++) {
        if (set->sock[i] != s) continue;
        for (uint32_t j = i + 1; j < set->count; j++)
            set->sock[j - 1] = set->sock[j];
        set->count--;
        return;
    }
}

// What the server still has to send to a member that could not take a text at once: a ring
// of CHAT_QUEUE_SIZE bytes, allocated while it holds something. Found by socket; an entry
// is in use only while a member has bytes waiting or is leaving.
struct MemberQueue {
    int used;
    Socket s;
    char *buf;
    int head;            // where the oldest waiting byte is
    int len;             // bytes waiting
    int high;            // 1 while len is above CHAT_QUEUE_HIGH...
    uint32_t high_since; // ...since this TickMs()
    int leaving;         // said "bye": gets no more texts, closed once its queue is out
};
static MemberQueue Queues[CHAT_SET_SIZE]; // the server's; its thread only

static MemberQueue *QueueOf(Socket s, bool create) {
    MemberQueue *free_entry = nullptr;
    for (MemberQueue &q : Queues) {
        if (q.used && q.s == s) return &q;
        if (!q.used && !free_entry) free_entry = &q;
    }
    if (!create || !free_entry) return nullptr;
    *free_entry = MemberQueue{1, s, nullptr, 0, 0, 0, 0, 0};
    return free_entry;
}

static void QueueRelease(Socket s) {
    MemberQueue *q = QueueOf(s, false);
    if (!q) return;
    std::free(q->buf);
    *q = MemberQueue{};
}

// Adds bytes behind what is waiting; -1 when they would overflow the queue.
static int QueuePut(MemberQueue *q, const char *data, int len) {
    if (len > CHAT_QUEUE_SIZE - q->len) return -1;
    if (!q->buf) {
        q->buf = static_cast<char *>(std::malloc(CHAT_QUEUE_SIZE));
        if (!q->buf) return -1;
        q->head = 0;
    }
    int tail = (q->head + q->len) % CHAT_QUEUE_SIZE;
    int first = len < CHAT_QUEUE_SIZE - tail ? len : CHAT_QUEUE_SIZE - tail;
    std::memcpy(q->buf + tail, data, first);
    std::memcpy(q->buf, data + first, len - first);
    q->len += len;
    if (q->len > CHAT_QUEUE_HIGH && !q->high) {
        q->high = 1;
        q->high_since = TickMs();
    }
    return 0;
}

// Sends what the member can take now; -1 when it is gone.
static int QueueFlush(MemberQueue *q) {
    while (q->len > 0) {
        int chunk = q->len < CHAT_QUEUE_SIZE - q->head ? q->len : CHAT_QUEUE_SIZE - q->head;
        int n = TcpSendNow(q->s, q->buf + q->head, chunk);
        if (n < 0) return -1;
        q->head = (q->head + n) % CHAT_QUEUE_SIZE;
        q->len -= n;
        if (n < chunk) break;
    }
    if (q->len <= CHAT_QUEUE_HIGH) q->high = 0;
    if (q->len == 0) {
        std::free(q->buf);
        q->buf = nullptr;
        q->head = 0;
    }
    return 0;
}

// The source address of each member's connection, for the per-address limit; the server's
// thread only, entries in use while their socket is a member.
struct Peer {
    Socket s;
    uint32_t addr;
};
static Peer Peers[CHAT_SET_SIZE];
static int PeerCount = 0;

static int PeersFrom(uint32_t addr) {
    int n = 0;
    for (int i = 0; i < PeerCount; i++)
        n += Peers[i].addr == addr;
    return n;
}

static void PeerForget(Socket s) {
    for (int i = 0; i < PeerCount; i++) {
        if (Peers[i].s != s) continue;
        Peers[i] = Peers[--PeerCount];
        return;
    }
}

static void MemberDrop(Socket s) {
    PeerForget(s);
    ChatLineRelease(s);
    QueueRelease(s);
    SockClose(s);
    MemberDelete(s, &ChatMembers);
}

// For a member that is gone, or whose queue would overflow. What the system still holds for
// it is dropped too, so a member that stopped reading learns of it at once, by a reset.
static void MemberAbort(Socket s) {
    PeerForget(s);
    ChatLineRelease(s);
    QueueRelease(s);
    SockAbort(s);
    MemberDelete(s, &ChatMembers);
}

// A text for one member: sent now as far as it goes, the rest queued behind what already
// waits. -1 when the member is gone or its queue would overflow.
static int MemberSend(Socket s, const char *data, int len) {
    MemberQueue *q = QueueOf(s, false);
    if (!q || q->len == 0) {
        int n = TcpSendNow(s, data, len);
        if (n < 0) return -1;
        data += n;
        len -= n;
        if (len == 0) return 0;
        if (!q) q = QueueOf(s, true);
        if (!q) return -1; // cannot happen: an entry for each of the set's sockets
    }
    return QueuePut(q, data, len);
}

static int SendWhole(Socket s, const char *buf, int len) {
    return TcpSendNow(s, buf, len) == len ? 0 : -1;
}

static int InSet(Socket s) {
    for (uint32_t i = 0; i < ChatMembers.count; i++)
        if (ChatMembers.sock[i] == s) return 1;
    return 0;
}

static void ChatAccept(Socket listener) {
    SockAddr from;
    Socket s = TcpAccept(listener, &from);
    if (s == NO_SOCKET) return;
    if (ChatMembers.count >= CHAT_SET_SIZE || PeersFrom(from.sin_addr) >= CHAT_PER_ADDRESS) {
        // No room to watch it, or its host holds its share of the seats already: greet it, then
        // close it rather than leave it open and unheard.
        SendWhole(s, CHAT_GREETING, CHAT_GREETING_LEN);
        SockClose(s);
        return;
    }
    MemberAdd(s, &ChatMembers);
    Peers[PeerCount++] = Peer{s, from.sin_addr};
    if (MemberSend(s, CHAT_GREETING, CHAT_GREETING_LEN) != 0) MemberAbort(s);
}

// One piece of a member's text to every member but those leaving, the sender included.
static void RelayToAll(const char *text, int len) {
    for (uint32_t i = 1; i < ChatMembers.count;) {
        Socket m = ChatMembers.sock[i];
        MemberQueue *q = QueueOf(m, false);
        if (q && q->leaving) {
            i++;
        } else if (MemberSend(m, text, len) != 0) {
            MemberAbort(m); // the next member moves into slot i
        } else {
            i++;
        }
    }
}

// Relays what of the sender's text may go out now (see chat_lines.h); `ending`: the sender
// has gone, and what cannot go out is dropped with it.
static void LineRelay(Socket sender, ChatLine *l, bool ending) {
    static char piece[2 * CHAT_TEXT_MAX];
    uint32_t now = TickMs();
    for (;;) {
        bool farewell = false;
        int n = ChatLineNext(l, now, ending, &farewell);
        if (n == 0) return;
        // A copy: the relay may drop the sender (its own queue full), and its line with it.
        std::memcpy(piece, l->buf, static_cast<size_t>(n));
        ChatLineTake(l, n);
        RelayToAll(piece, n);
        if (!InSet(sender)) return;
        if (farewell) {
            l->len = 0; // nothing said after the farewell goes out
            // Closed once what waits for it, its own "bye" included, has gone out.
            MemberQueue *q = QueueOf(sender, false);
            if (q && q->len > 0)
                q->leaving = 1;
            else
                MemberDrop(sender);
            return;
        }
    }
}

static void ChatRelay(Socket sender) {
    ChatLine *l = ChatLineOf(sender);
    if (!l) { // cannot happen: an entry for each of the set's sockets
        MemberAbort(sender);
        return;
    }
    int room = static_cast<int>(sizeof l->buf) - l->len;
    int n = TcpRecv(sender, l->buf + l->len, room < CHAT_TEXT_MAX ? room : CHAT_TEXT_MAX);
    if (n <= 0) {
        LineRelay(sender, l, true);
        if (InSet(sender)) MemberDrop(sender);
        return;
    }
    // A receive's text ends at its first NUL.
    l->len += static_cast<int>(strnlen(l->buf + l->len, static_cast<size_t>(n)));
    l->last_ms = TickMs();
    LineRelay(sender, l, false);
}

// Held texts whose member has been quiet long enough go out.
static void RelayHeld() {
    Socket socks[CHAT_SET_SIZE];
    uint32_t n = ChatMembers.count;
    std::memcpy(socks, ChatMembers.sock, sizeof(Socket) * n);
    for (uint32_t i = 1; i < n; i++) {
        if (!InSet(socks[i])) continue;
        MemberQueue *q = QueueOf(socks[i], false);
        if (q && q->leaving) continue;
        ChatLine *l = ChatLineOf(socks[i]);
        if (l && l->len > 0) LineRelay(socks[i], l, false);
    }
}

// Whether new texts wait: some member's queue is above the mark, for less than
// CHAT_PAUSE_MS so far. *wait_ms: how long the pass may wait before it must look again.
static int ReadingPaused(int *wait_ms) {
    uint32_t now = TickMs();
    int paused = 0;
    for (const MemberQueue &q : Queues) {
        if (!q.used || !q.high || q.leaving) continue;
        uint32_t spent = now - q.high_since;
        if (spent >= static_cast<uint32_t>(CHAT_PAUSE_MS)) continue;
        paused = 1;
        int left = CHAT_PAUSE_MS - static_cast<int>(spent);
        if (left < *wait_ms) *wait_ms = left;
    }
    return paused;
}

int ChatServerPass() {
    for (int key = ConsoleKeyRead(); key != KEY_NONE; key = ConsoleKeyRead())
        if (key == KEY_ESCAPE) return 0;
    if (StopSignalSeen()) return 0;
    Socket socks[CHAT_SET_SIZE];
    uint8_t want[CHAT_SET_SIZE];
    uint8_t ready[CHAT_SET_SIZE];
    int n = static_cast<int>(ChatMembers.count);
    std::memcpy(socks, ChatMembers.sock, sizeof(Socket) * n);
    int wait_ms = 1000;
    int paused = ReadingPaused(&wait_ms);
    wait_ms = ChatLinesWait(TickMs(), wait_ms);
    for (int i = 0; i < n; i++) {
        MemberQueue *q = i == 0 ? nullptr : QueueOf(socks[i], false);
        want[i] = 0;
        if (i == 0 || (!paused && !(q && q->leaving))) want[i] |= SOCK_READ;
        if (q && q->len > 0) want[i] |= SOCK_WRITE;
    }
    int r = SockWait(socks, n, want, ready, wait_ms);
    if (r < 0) ChatAbend();
    if (r == 0) {
        RelayHeld();
        return 1;
    }
    // What waits goes out first, so that the relays of this pass find the room it leaves.
    for (int i = 1; i < n; i++) {
        if (!(ready[i] & SOCK_WRITE) || !InSet(socks[i])) continue;
        MemberQueue *q = QueueOf(socks[i], false);
        if (!q) continue;
        if (QueueFlush(q) != 0)
            MemberAbort(socks[i]);
        else if (q->len == 0 && q->leaving)
            MemberDrop(socks[i]);
        else if (q->len == 0)
            QueueRelease(socks[i]);
    }
    // Walk the sockets that were ready, in the order they were in; one that has left since
    // (dropped by a relay) is passed over, and removals never make the walk skip one.
    for (int i = 0; i < n; i++) {
        if (!(ready[i] & SOCK_READ) || !InSet(socks[i])) continue;
        if (i == 0)
            ChatAccept(socks[0]);
        else
            ChatRelay(socks[i]);
    }
    RelayHeld();
    return 1;
}

void ChatServerProgram() {
    if (NetStartup() != 0) ProcessExit(1);
    SockAddr any;
    std::memset(&any, 0, sizeof any);
    any.sin_family = SockFamilyInet();
    any.sin_port = HostToNet16(ChatConfig.port);
    if (ChatConfig.bind) AddrFromText(ChatConfig.bind, &any.sin_addr);
    Socket listener = TcpListen(&any, 5);
    if (listener == NO_SOCKET) {
        char text[16], why[128];
        AddrToText(any.sin_addr, text);
        ErrorText(SockLastError(), why, sizeof why);
        std::fprintf(stderr, "cannot listen on %s:%hu: %s\n", text, ChatConfig.port, why);
        NetCleanup();
        ProcessExit(1);
    }
    MemberClear(&ChatMembers);
    PeerCount = 0;
    MemberAdd(listener, &ChatMembers);
    while (ChatServerPass()) {
    }
    ChatAbend();
}

void ChatAbend() {
    for (uint32_t i = 0; i < ChatMembers.count; i++) {
        if (i != 0) TcpSendNow(ChatMembers.sock[i], CHAT_NOTICE, CHAT_NOTICE_LEN);
        SockClose(ChatMembers.sock[i]);
    }
    NetCleanup();
    ProcessExit(1);
}
