/*
 * Keeps the registered clients in two parallel lists, addresses in AddrList and states in
 * StateList, each behind a head node that stands for the server. Register appends to both lists or
 * to neither, and ClientRemove takes an id out of both, so ClientFind can pair nodes by position.
 * RegistryBuild has to run first, because the walks start from the heads it sets up. Register
 * leaves cur_count alone: LoginHandle raises it, ClientRemove lowers it.
 */
#include "registry.h"

#include <cstdlib>
#include <cstring>

#include "server.h"

// The heads and their payloads are static: they are there before the first client and stay
// after the last one, so a walk never meets an empty list.
static ListNode AddrHead;
static ListNode StateHead;
static SockAddr HeadAddr;
static ServerInfo HeadInfo;

void RegistryBuild(uint32_t addr_net, uint16_t port) {
    std::memset(&HeadAddr, 0, sizeof HeadAddr);
    HeadAddr.sin_family = SockFamilyInet();
    HeadAddr.sin_port = HostToNet16(port);
    HeadAddr.sin_addr = addr_net;
    HeadInfo = ServerInfo{0, MAX_CLIENTS, 0, 0, 1};
    AddrHead = ListNode{1, &HeadAddr, nullptr, nullptr};
    StateHead = ListNode{1, &HeadInfo, nullptr, nullptr};
    // The count starts at 1 because the head is counted too.
    AddrList = NodeList{&AddrHead, &AddrHead, 1};
    StateList = NodeList{&StateHead, &StateHead, 1};
}

void RegistryClear() {
    LockEnter(NodeLock);
    // Stops at the head, which is static and must not reach free.
    while (AddrList.tail != AddrList.head)
        NodeUnlink(AddrList.tail, &AddrList);
    while (StateList.tail != StateList.head)
        NodeUnlink(StateList.tail, &StateList);
    HeadInfo.cur_count = 0;
    LockLeave(NodeLock);
}

SockAddr *ServerSelf() {
    return static_cast<SockAddr *>(AddrList.head->data);
}
ServerInfo *ServerCount() {
    return static_cast<ServerInfo *>(StateList.head->data);
}

// The port counts too, so two clients behind one address stay apart.
int AddrMatch(const SockAddr *a, const SockAddr *b) {
    return a->sin_addr == b->sin_addr && a->sin_port == b->sin_port;
}

// Finds the smallest free id. The nodes are not sorted by id, so each hit raises the candidate and
// restarts the walk. The head holds 1, so clients start at 2; with 1, 2 and 4 taken the result is
// 3.
int32_t IdAssign() {
    int32_t id = 1;
    ListNode *node = AddrList.head;
    while (node) {
        if (node->id == id) {
            id++;
            node = AddrList.head;
        } else {
            node = node->next;
        }
    }
    return id;
}

// The walk includes the head, so the server's own address counts as registered; ClientFind skips
// it.
int LoginCheck(const SockAddr *from) {
    ListNode *node = AddrList.head;
    for (uint32_t i = 0; i < AddrList.count && node; i++, node = node->next)
        if (AddrMatch(static_cast<SockAddr *>(node->data), from)) return 1;
    return 0;
}

int CapacityLeft() {
    ServerInfo *info = ServerCount();
    return info->max_count > info->cur_count;
}

int ClientFind(const SockAddr *from, ListNode **addr_node, ListNode **state_node) {
    ListNode *a = AddrList.head->next;
    ListNode *s = StateList.head->next;
    for (; a && s; a = a->next, s = s->next) {
        if (AddrMatch(static_cast<SockAddr *>(a->data), from)) {
            *addr_node = a;
            *state_node = s;
            return 1;
        }
    }
    return 0;
}

int32_t Register(const SockAddr *from, const RelayPacket *packet) {
    LockEnter(NodeLock);
    int32_t id = 0;
    ListNode *a = NodeAppend(&AddrList);
    SockAddr *addr = static_cast<SockAddr *>(std::calloc(1, sizeof(SockAddr)));
    ListNode *s = nullptr;
    ClientEntry *entry = static_cast<ClientEntry *>(std::calloc(1, sizeof(ClientEntry)));
    ClientRecord *rec = entry ? &entry->record : nullptr;
    if (a && addr && rec) s = NodeAppend(&StateList);
    if (!s) {
        // All or nothing: a half-registered client would break the lists' pairing.
        std::free(entry);
        if (a) {
            // The node takes addr, even a null one, so NodeUnlink frees both.
            a->data = addr;
            NodeUnlink(a, &AddrList);
        } else {
            std::free(addr);
        }
    } else {
        a->data = addr;
        CopyAddr(addr, from);
        // The new node is already listed, but its id is still 0 and cannot match a candidate.
        a->id = IdAssign();
        s->data = entry;
        s->id = a->id;
        rec->id = a->id;
        CopyState(&rec->state, &packet->state);
        CopyTime(&entry->sent_time, &packet->sent_time);
        ClientStamp(entry);
        id = a->id;
    }
    LockLeave(NodeLock);
    return id;
}

ClientEntry *EntryOf(ListNode *state_node) {
    return static_cast<ClientEntry *>(state_node->data);
}

uint64_t ElapsedSecondsOf(const ClientEntry *e) {
    // Whole seconds, rounded down: 29999 ms gives 29.
    return (NowTick - e->arrival_tick) / 1000;
}

void ClientStamp(ClientEntry *e) {
    CopyTime(&e->record.arrival_time, &NowTime);
    e->arrival_tick = NowTick;
    // wlocal belongs to the datagram being handled, so stamp only while handling this client's
    // own.
    e->local = wlocal;
}

void NodeDelete(NodeList *list, int32_t id) {
    LockEnter(NodeLock);
    for (ListNode *node = list->head; node; node = node->next) {
        if (node->id == id) {
            // The head nodes are static and carry the server itself: never freed.
            if (node != list->head) NodeUnlink(node, list);
            break;
        }
    }
    LockLeave(NodeLock);
}

void ClientRemove(int32_t id) {
    // NodeDelete enters NodeLock again while it is held here, so the lock must be re-entrant.
    LockEnter(NodeLock);
    NodeDelete(&AddrList, id);
    NodeDelete(&StateList, id);
    // Lowered whether or not a node matched, so id must be a registered client's.
    ServerCount()->cur_count--;
    LockLeave(NodeLock);
}
