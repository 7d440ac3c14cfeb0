// Relay passes: each sends one packet to every client registered when the pass runs.
#pragma once

#include "packet.h"

constexpr int RELAY_QUEUE_SIZE = 1024;

// Queues a pass with its own copy of the packet. The caller holds NodeLock. When the queue
// is full the packet is not relayed (as when a pass thread cannot be started).
void RelayStart(const RelayPacket *packet);
// For the calling thread from now on: passes it queues are not handed to the worker; it sends
// them itself with RelayFlush once it has released NodeLock. The receive loop does this.
void RelaySendLater();
// Sends every queued pass, in order, if the calling thread has queued one since its last
// flush. Needs the worker started (RelayWorkerStart); never called with NodeLock held.
void RelayFlush();
// Starts the relay worker for the server socket; 0 on success.
int RelayWorkerStart(Socket sock);
// Lets the worker finish every queued pass, then ends it.
void RelayWorkerStop();
// The worker's thread entry.
void RelayProgram(void *arg);
// Passes dropped because the queue was full, since start.
long RelayDropped();
