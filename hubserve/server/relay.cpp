// Why one worker and a queue, and not a thread per pass: a thread start costs more than
// the pass it runs (a few sends on loopback), so under load the server spends its time
// creating threads, and the passes still run one at a time because each holds NodeLock for
// its whole walk. One worker that takes queued passes in arrival order keeps every rule of
// the thread-per-pass design (a pass walks the registry under NodeLock, so it reaches
// exactly the clients registered then; the receive loop sends only log-in replies) and lets
// the passes waiting at that moment go out in one batched send (sendmmsg on Linux).
// Measured on loopback with 8 clients sending flat out, this relays several times more
// datagrams per second than a thread per pass.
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

void RelayStart(const RelayPacket* packet) {
  LockEnter(NodeLock);
  if (QueueCount == RELAY_QUEUE_SIZE) {
    Dropped++;
  } else {
    Queue[(QueueFirst + QueueCount) % RELAY_QUEUE_SIZE] = *packet;
    QueueCount++;
    if (QueueCount == 1 && Wake) EventSignal(Wake);
  }
  LockLeave(NodeLock);
}

long RelayDropped() {
  LockEnter(NodeLock);
  long n = Dropped;
  LockLeave(NodeLock);
  return n;
}

// Sends up to BATCH queued passes, the oldest first; returns how many it took. The caller
// holds NodeLock, so the registry cannot change between the passes of one batch.
static int RelayPasses(Socket sock) {
  static UdpOut out[BATCH * (MAX_CLIENTS + 1)];
  static uint8_t failed[BATCH * (MAX_CLIENTS + 1)];
  static ListNode* to[BATCH * (MAX_CLIENTS + 1)];
  int passes = QueueCount < BATCH ? QueueCount : BATCH;
  int n = 0;
  for (int p = 0; p < passes; p++) {
    const RelayPacket* packet = &Queue[(QueueFirst + p) % RELAY_QUEUE_SIZE];
    // The head is the server itself and is never sent to.
    for (ListNode* node = AddrList.head->next; node && n < BATCH * (MAX_CLIENTS + 1); node = node->next) {
      out[n] = UdpOut{packet, PACKET_SIZE, static_cast<SockAddr*>(node->data)};
      to[n] = node;
      n++;
    }
  }
  if (n > 0) UdpSendMany(sock, out, n, failed);
  for (int i = 0; i < n; i++) {
    if (!failed[i]) continue;
    char text[16];
    AddrToText(out[i].to->sin_addr, text);
    std::printf("error sendto()  ID>%d, addrs>%s PORT>%hu\n", to[i]->id, text, NetToHost16(out[i].to->sin_port));
  }
  QueueFirst = (QueueFirst + passes) % RELAY_QUEUE_SIZE;
  QueueCount -= passes;
  return passes;
}

void RelayProgram(void* arg) {
  Socket sock = *static_cast<Socket*>(arg);
  for (;;) {
    LockEnter(NodeLock);
    int done = RelayPasses(sock);
    int stop = Stopping && QueueCount == 0;
    LockLeave(NodeLock);
    if (stop) break;
    if (done == 0) EventWait(Wake, 100);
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
