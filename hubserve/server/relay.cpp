// Passes are queued under NodeLock and sent after it is released, not by a thread per pass:
// starting a thread costs more than the few loopback sends of a pass, and the passes
// serialise on NodeLock anyway. A pass still reaches exactly the clients registered when it
// is taken from the queue, and the passes waiting then go out in one batched send.
//
// The receive loop sends the passes of its own batch itself, right after releasing
// NodeLock: handing them to a worker thread put a second thread wake-up on every relay's
// path, which on a busy machine was where hubserve's latency tail beyond the batched
// reflector's came from (bench/README.md). The worker is left for the passes the time-out
// thread starts. Whoever sends holds SendLock from taking the passes until they are sent,
// so passes of the two threads go out in the order they were queued.
//
// The queue lives under NodeLock, like the rest of the server's state: its producers (the
// receive loop and the time-out scan) already hold the lock when they start a pass, so the
// order of the queue is the order in which the handlings ran. When it is full a pass is
// dropped rather than waited for: the producer holds NodeLock, and blocking it would stall
// the receive loop and the time-out thread behind a slow network; UDP loses datagrams under
// overload in any case.
#include "relay.h"

#include "output.h"
#include "registry.h"
#include "server.h"

enum { BATCH = 64 };

static RelayPacket Queue[RELAY_QUEUE_SIZE]; // ring of queued passes, under NodeLock
static int QueueFirst = 0;                  // index of the oldest queued pass
static int QueueCount = 0;                  // passes waiting
static long Dropped = 0;                    // passes lost to a full queue, since start
static int Stopping = 0;                    // set at shutdown: drain, then end
static Event *Wake = nullptr;               // created with the worker, deleted after it
static Thread *Worker = nullptr;            // the relay worker while the server runs
static Lock *SendLock = nullptr;            // held from taking passes until they are sent
// Per thread: 1 once it sends its own passes (RelaySendLater); then 1 in SendOwed while it
// has queued a pass since its last flush.
static thread_local int SendDeferred = 0;
static thread_local int SendOwed = 0;

void RelayStart(const RelayPacket *packet) {
    LockEnter(NodeLock);
    if (QueueCount == RELAY_QUEUE_SIZE) {
        Dropped++;
    } else {
        Queue[(QueueFirst + QueueCount) % RELAY_QUEUE_SIZE] = *packet;
        QueueCount++;
        // Passes of the time-out thread wake the worker; whoever sends next takes every pass
        // queued before, so none waits behind another thread's.
        if (SendDeferred)
            SendOwed = 1;
        else if (Wake)
            EventSignal(Wake);
    }
    LockLeave(NodeLock);
}

void RelaySendLater() {
    SendDeferred = 1;
}

long RelayDropped() {
    LockEnter(NodeLock);
    long n = Dropped;
    LockLeave(NodeLock);
    return n;
}

// A batch of passes, taken from the queue with the addresses of the clients registered at
// that moment. Only the holder of SendLock touches it.
static RelayPacket Batch[BATCH];
static SockAddr BatchAddr[MAX_CLIENTS + 1];
static LocalEnd BatchLocal[MAX_CLIENTS + 1];
static int32_t BatchId[MAX_CLIENTS + 1];
static UdpOut Out[BATCH * (MAX_CLIENTS + 1)];
static uint8_t Failed[BATCH * (MAX_CLIENTS + 1)];

// Takes up to BATCH queued passes, the oldest first, and the clients they go to; returns how
// many it took. The caller holds NodeLock.
static int RelayTake(int *clients) {
    int passes = QueueCount < BATCH ? QueueCount : BATCH;
    for (int p = 0; p < passes; p++)
        Batch[p] = Queue[(QueueFirst + p) % RELAY_QUEUE_SIZE];
    QueueFirst = (QueueFirst + passes) % RELAY_QUEUE_SIZE;
    QueueCount -= passes;
    int n = 0;
    // The head is the server itself and is never sent to.
    ListNode *state = StateList.head->next;
    for (ListNode *node = AddrList.head->next; node && state && n <= MAX_CLIENTS;
         node = node->next) {
        BatchAddr[n] = *static_cast<SockAddr *>(node->data);
        BatchLocal[n] = EntryOf(state)->local;
        BatchId[n] = node->id;
        n++;
        state = state->next;
    }
    *clients = n;
    return passes;
}

// The sends of a batch, after NodeLock is released: the clients were fixed when the passes
// were taken, which is what a pass promises; holding the lock through the system calls would
// only stop the receive loop from taking in the next datagrams meanwhile.
static void RelaySend(Socket sock, int passes, int clients) {
    int n = 0;
    for (int p = 0; p < passes; p++)
        for (int c = 0; c < clients; c++)
            Out[n++] = UdpOut{&Batch[p], PACKET_SIZE, &BatchAddr[c], &BatchLocal[c]};
    if (n == 0) return;
    UdpSendMany(sock, Out, n, Failed);
    // Under NodeLock, like the event lines, so they keep their place among them.
    LockEnter(NodeLock);
    for (int i = 0; i < n; i++) {
        if (!Failed[i]) continue;
        char text[16];
        int c = i % clients;
        AddrToText(BatchAddr[c].sin_addr, text);
        ConsoleLine("error sendto()  ID>%d, addrs>%s PORT>%hu\n", BatchId[c], text,
                    NetToHost16(BatchAddr[c].sin_port));
    }
    LockLeave(NodeLock);
}

static Socket WorkerSock = NO_SOCKET; // the server socket, for the worker's whole life

// Takes and sends batches until the queue is empty; returns 1 when the worker is to end.
static int RelayDrain(Socket sock, int *sent) {
    LockEnter(SendLock);
    int stop = 0;
    *sent = 0;
    for (;;) {
        int clients = 0;
        LockEnter(NodeLock);
        int passes = RelayTake(&clients);
        int more = QueueCount > 0;
        stop = Stopping && !more;
        LockLeave(NodeLock);
        RelaySend(sock, passes, clients);
        *sent += passes;
        if (!more) break;
    }
    LockLeave(SendLock);
    return stop;
}

void RelayFlush() {
    if (!SendOwed) return;
    SendOwed = 0;
    int sent;
    RelayDrain(WorkerSock, &sent);
}

void RelayProgram(void *arg) {
    Socket sock = *static_cast<Socket *>(arg);
    for (;;) {
        int sent;
        if (RelayDrain(sock, &sent)) break;
        // Every pass queued for the worker and the stop signal Wake, so the wait needs no
        // short bound: a timed wake-up ten times a second was a fixed share of the relay's
        // CPU at the game's rate (bench/README.md).
        if (sent == 0) EventWait(Wake, 1000);
    }
}

int RelayWorkerStart(Socket sock) {
    WorkerSock = sock;
    Stopping = 0;
    SendLock = LockCreate();
    Wake = EventCreate();
    Worker = ThreadStart(RelayProgram, &WorkerSock);
    return Worker ? 0 : -1;
}

void RelayWorkerStop() {
    LockEnter(NodeLock);
    Stopping = 1;
    LockLeave(NodeLock);
    EventSignal(Wake);
    ThreadJoin(Worker);
    Worker = nullptr;
    EventDelete(Wake);
    Wake = nullptr;
    LockDelete(SendLock);
    SendLock = nullptr;
}
