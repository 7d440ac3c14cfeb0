// The registry of logged-in clients: AddrList and StateList in step, under NodeLock.
#pragma once

#include "list.h"
#include "packet.h"

// A client as the registry keeps it on its StateList node: the record first (so the node's
// data is also its ClientRecord), then what the server keeps beside the record.
struct ClientEntry {
    ClientRecord record;
    uint64_t arrival_tick;    // NowTick when record.arrival_time was stamped
    uint32_t reply_ms;        // MonoClock() when the last log-in reply went to it
    LocalEnd local;           // where it sends to: its replies and relays go out from there
    SysTime sent_time;        // its last accepted datagram's sent_time, for the log-out a
                              // time-out relays in its name
    RelayPacket last_relayed; // its last state relayed, byte for byte (when relayed_any)
    int relayed_any;
    long relayed; // states relayed from it, for the client list
};

// Builds both lists with only their head nodes; the AddrList head holds the server's own
// address (network order) and port (host order).
void RegistryBuild(uint32_t addr_net, uint16_t port);
// Unlinks every client node of both lists; the heads remain.
void RegistryClear();

SockAddr *ServerSelf();    // the AddrList head's payload
ServerInfo *ServerCount(); // the StateList head's payload

// The IPv4 address and port of two socket addresses are equal (family and padding ignored).
int AddrMatch(const SockAddr *a, const SockAddr *b);
// The smallest positive id that no AddrList node carries.
int32_t IdAssign();
// 1 if from is in AddrList, its head (the server's own address) included.
int LoginCheck(const SockAddr *from);
// 1 while max_count > cur_count.
int CapacityLeft();
// The client nodes of a source address; 1 when found.
int ClientFind(const SockAddr *from, ListNode **addr_node, ListNode **state_node);
// Registers a client from its log-in request, stamped as ClientStamp does; returns its id,
// or 0 when memory ran out (then both lists are as they were).
int32_t Register(const SockAddr *from, const RelayPacket *packet);
ClientEntry *EntryOf(ListNode *state_node);
// Whole seconds since the client's last datagram, on NowTick.
uint64_t ElapsedSecondsOf(const ClientEntry *e);
// A datagram of the client's was taken in: arrival time (wall and monotonic) and local end
// from NowTime, NowTick and wlocal.
void ClientStamp(ClientEntry *e);
// Removes the node with this id from the list, if there is one.
void NodeDelete(NodeList *list, int32_t id);
// Removes a client from both lists and lowers cur_count.
void ClientRemove(int32_t id);
