// Why one worker and a queue, and not a thread per pass: a thread start costs more than
// the pass it runs (a few sends on loopback), so under load the server spends its time
// creating threads, and the passes still run one at a time because each holds NodeLock for
// its whole walk. One worker that takes queued passes in arrival order keeps every rule of
// the thread-per-pass design (a pass reads the registry under NodeLock, so it reaches
// exactly the clients registered when it took the lock; the receive loop sends only log-in
// replies) and lets the passes waiting at that moment go out in one batched send (sendmmsg
// on Linux), made after the lock is released.
// Measured with bench/relay_bench.sh (8 clients on loopback, saturation) against
// bench/reflector in mmsg mode on a busy 2-core machine: 1.1 to 1.5 times the reflector's
// rate (the receive loop and the worker use both cores, the reflector one), where sending
// under the lock and one receive call per datagram gave about half of the reflector's.
// A thread per pass (std::thread, detached, one sendto per client under NodeLock), in the
// same rounds: 4.0k relayed/s at saturation against the worker's 37k and the reflector's
// 32k, and at the game's load a median latency of 222 us against 96 (p99 4.6 ms against
// 2.1 ms).
//
// The queue lives under NodeLock, like the rest of the server's state: its producers (the
// receive loop and the time-out scan) already hold the lock when they start a pass, so the
// order of the queue is the order in which the handlings ran. When it is full a pass is
// dropped rather than waited for: the producer holds NodeLock, and blocking it would stall
// the receive loop and the time-out thread behind a slow network; UDP loses datagrams under
// overload in any case.
#include "relay.h"

#include <cstdio>

#include "server.h"

enum { BATCH = 64 };

static RelayPacket Queue[RELAY_QUEUE_SIZE];  // ring of queued passes, under NodeLock
static int QueueFirst = 0;                   // index of the oldest queued pass
static int QueueCount = 0;                   // passes waiting
static long Dropped = 0;                     // passes lost to a full queue, since start
static int Stopping = 0;                     // set at shutdown: drain, then end
static Event* Wake = nullptr;                // created with the worker, deleted after it
static Thread* Worker = nullptr;             // the relay worker while the server runs
// Per thread: 1 once it has asked to wake the worker itself (RelayWakeLater); then 1 in
// WakeOwed while it owes the worker a wake-up.
static thread_local int WakeDeferred = 0;
static thread_local int WakeOwed = 0;

void RelayStart(const RelayPacket* packet) {
  LockEnter(NodeLock);
  if (QueueCount == RELAY_QUEUE_SIZE) {
    Dropped++;
  } else {
    Queue[(QueueFirst + QueueCount) % RELAY_QUEUE_SIZE] = *packet;
    QueueCount++;
    // The caller holds NodeLock, so a worker woken now would at once go back to sleep on
    // the lock and need a second wake-up when it is released. The receive loop therefore
    // wakes the worker after it has released the lock, once per batch of datagrams; the
    // time-out thread's rare passes still wake it here. Measured against waking it here
    // (bench/relay_bench.sh --other, 5 rounds): median latency at the game's load 105 us
    // against 132, saturation 37k against 33k relayed/s; the p99 did not move, because on
    // this machine it follows the machine's load (the reflector's moves with it).
    if (WakeDeferred)
      WakeOwed = 1;
    else if (QueueCount == 1 && Wake)
      EventSignal(Wake);
  }
  LockLeave(NodeLock);
}

void RelayWakeLater() { WakeDeferred = 1; }

void RelayWake() {
  if (!WakeOwed) return;
  WakeOwed = 0;
  if (Wake) EventSignal(Wake);
}

long RelayDropped() {
  LockEnter(NodeLock);
  long n = Dropped;
  LockLeave(NodeLock);
  return n;
}

// A batch of passes, taken from the queue with the addresses of the clients registered at
// that moment. Only the worker touches it.
static RelayPacket Batch[BATCH];
static SockAddr BatchAddr[MAX_CLIENTS + 1];
static int32_t BatchId[MAX_CLIENTS + 1];
static UdpOut Out[BATCH * (MAX_CLIENTS + 1)];
static uint8_t Failed[BATCH * (MAX_CLIENTS + 1)];

// Takes up to BATCH queued passes, the oldest first, and the clients they go to; returns how
// many it took. The caller holds NodeLock.
static int RelayTake(int* clients) {
  int passes = QueueCount < BATCH ? QueueCount : BATCH;
  for (int p = 0; p < passes; p++) Batch[p] = Queue[(QueueFirst + p) % RELAY_QUEUE_SIZE];
  QueueFirst = (QueueFirst + passes) % RELAY_QUEUE_SIZE;
  QueueCount -= passes;
  int n = 0;
  // The head is the server itself and is never sent to.
  for (ListNode* node = AddrList.head->next; node && n <= MAX_CLIENTS; node = node->next) {
    BatchAddr[n] = *static_cast<SockAddr*>(node->data);
    BatchId[n] = node->id;
    n++;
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
    for (int c = 0; c < clients; c++) Out[n++] = UdpOut{&Batch[p], PACKET_SIZE, &BatchAddr[c]};
  if (n == 0) return;
  UdpSendMany(sock, Out, n, Failed);
  // The error lines are written under NodeLock, like every other line, so they never land
  // inside an event line.
  LockEnter(NodeLock);
  for (int i = 0; i < n; i++) {
    if (!Failed[i]) continue;
    char text[16];
    int c = i % clients;
    AddrToText(BatchAddr[c].sin_addr, text);
    std::printf("error sendto()  ID>%d, addrs>%s PORT>%hu\n", BatchId[c], text, NetToHost16(BatchAddr[c].sin_port));
  }
  LockLeave(NodeLock);
}

void RelayProgram(void* arg) {
  Socket sock = *static_cast<Socket*>(arg);
  for (;;) {
    int clients = 0;
    LockEnter(NodeLock);
    int passes = RelayTake(&clients);
    int stop = Stopping && QueueCount == 0;
    LockLeave(NodeLock);
    RelaySend(sock, passes, clients);
    if (stop) break;
    if (passes == 0) EventWait(Wake, 100);
  }
}

static Socket WorkerSock = NO_SOCKET;  // the server socket, for the worker's whole life

int RelayWorkerStart(Socket sock) {
  WorkerSock = sock;
  Stopping = 0;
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
}
