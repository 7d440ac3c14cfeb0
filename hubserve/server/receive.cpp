#include "receive.h"

#include <cstring>

#include "eventlog.h"
#include "registry.h"
#include "relay.h"
#include "server.h"

void LoginHandle() {
  if (LoginCheck(&wadd)) return;  // repeats of a request that was already answered
  if (!CapacityLeft()) return;
  int32_t id = Register(&wadd, &RecvPacket);
  if (id == 0) return;  // out of memory: nothing registered, so no answer either
  WriteLog("login", wadd, id);
  RecvPacket.code = id + 100;
  ServerCount()->cur_count++;
  ReplyOut(&RecvPacket, &wadd);
}

void StateHandle() {
  ListNode* a;
  ListNode* s;
  if (!ClientFind(&wadd, &a, &s)) return;
  // A client speaks only for itself: a state carrying another id would be relayed to
  // everyone as that other client's.
  if (RecvPacket.code != a->id) return;
  ClientRecord* rec = static_cast<ClientRecord*>(s->data);
  CopyState(&rec->state, &RecvPacket.state);
  CopyTime(&rec->arrival_time, &NowTime);
  RelayOut(&RecvPacket);
}

void LogoutHandle() {
  ListNode* a;
  ListNode* s;
  if (!ClientFind(&wadd, &a, &s)) return;
  if (RecvPacket.code - 200 != a->id) return;  // nobody logs another client out
  ClientRecord* rec = static_cast<ClientRecord*>(s->data);
  int32_t id = rec->id;
  WriteLog("logout", *static_cast<SockAddr*>(a->data), id);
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

void DatagramHandle(const void* bytes, int len, const SockAddr* from) {
  // A shorter datagram would leave the tail of the previous one, often another client's,
  // in RecvPacket, to be stored and relayed as this sender's.
  if (len != PACKET_SIZE) return;
  LockEnter(NodeLock);
  std::memcpy(&RecvPacket, bytes, PACKET_SIZE);
  CopyAddr(&wadd, from);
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

void ReceiveLoop(Socket sock) {
  enum { BATCH = 32 };
  // One byte more than a packet, so an oversized datagram cannot pass for a whole one even
  // where the platform truncates silently.
  static unsigned char bufs[BATCH][PACKET_SIZE + 1];
  static UdpIn in[BATCH];
  for (int i = 0; i < BATCH; i++) in[i] = UdpIn{bufs[i], PACKET_SIZE + 1, 0, {}};
  RelayWakeLater();
  while (EndFlag.load() != 1) {
    // The time-out bounds how long a set EndFlag goes unnoticed when nobody sends. Taking
    // what has queued up in one call costs one system call per batch instead of one per
    // datagram; each datagram is still handled whole and in order.
    int n = UdpRecvMany(sock, in, BATCH, 100);
    for (int i = 0; i < n; i++)
      if (in[i].got >= 0) DatagramHandle(in[i].buf, in[i].got, &in[i].from);
    // NodeLock is free now: the worker can take the whole batch's passes at once.
    RelayWake();
  }
}
