// The registry on its own and through the log-in handling, without sockets.
#include "unit_fixture.h"

// Checks the bookkeeping of two parallel lists, AddrList for addresses and StateList for client
// records, in which a client is one node in each under the same id. Most tests log clients in
// through the fixture and then compare the ids from head to tail with the counts. ExpectConsistent
// holds the rules that must be true again after every change. The last test works on a list of its
// own instead of the shared registry.
static std::vector<int32_t> Ids(const NodeList &list) {
    std::vector<int32_t> ids;
    for (ListNode *n = list.head; n; n = n->next)
        ids.push_back(n->id);
    return ids;
}

// Both lists in step, counts consistent, tail and back links right.
static void ExpectConsistent() {
    // The order counts as well as the ids, so the nodes at one position in the two lists belong to
    // the same client.
    EXPECT_EQ(Ids(AddrList), Ids(StateList));
    EXPECT_EQ(AddrList.count, Ids(AddrList).size());
    EXPECT_EQ(StateList.count, AddrList.count);
    // The head, id 1, is a node but not a client: with eight clients logged in, count is 9 and
    // cur_count is 8.
    EXPECT_EQ(static_cast<uint32_t>(ServerCount()->cur_count), AddrList.count - 1);
    for (const NodeList *l : {&AddrList, &StateList}) {
        // Reading last->next needs at least one node, which holds because the head stays in the
        // list even with no clients.
        ListNode *last = l->head;
        while (last->next) {
            EXPECT_EQ(last->next->prev, last);
            last = last->next;
        }
        EXPECT_EQ(l->tail, last);
    }
    // Starts after the head, so only client nodes are read as a ClientRecord.
    for (ListNode *s = StateList.head->next; s; s = s->next)
        EXPECT_EQ(static_cast<ClientRecord *>(s->data)->id, s->id);
}

TEST_F(Unit, FreshRegistryHoldsOnlyTheHeads) {
    EXPECT_EQ(Ids(AddrList), std::vector<int32_t>{1});
    EXPECT_EQ(AddrList.head, AddrList.tail);
    ServerInfo *info = ServerCount();
    EXPECT_EQ(info->cur_count, 0);
    EXPECT_EQ(info->max_count, 8);
    EXPECT_EQ(info->b4, 1);
    EXPECT_EQ(NetToHost16(ServerSelf()->sin_port), 2006);
}

TEST_F(Unit, IdsAreSmallestFreeAndFreedIdsComeBack) {
    EXPECT_EQ(Login("127.0.0.2", 5000), 2);
    EXPECT_EQ(Login("127.0.0.3", 5000), 3);
    // A log-out carries 200 plus the sender's id, so 202 is client 2 leaving.
    RelayPacket out = Packet(202);
    Send("127.0.0.2", 5000, out);
    EXPECT_EQ(Ids(AddrList), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(Login("127.0.0.4", 5000), 2);
    EXPECT_EQ(Login("127.0.0.5", 5000), 4);
    // The lists keep the order of arrival, not of ids: the newcomer that got the freed id 2 stands
    // behind 3.
    EXPECT_EQ(Ids(AddrList), (std::vector<int32_t>{1, 3, 2, 4}));
    ExpectConsistent();
}

TEST_F(Unit, SamePortOtherAddressAndSameAddressOtherPortAreOtherClients) {
    EXPECT_EQ(Login("127.0.0.2", 5000), 2);
    EXPECT_EQ(Login("127.0.0.2", 5001), 3);
    EXPECT_EQ(Login("127.0.0.3", 5000), 4);
    EXPECT_EQ(Login("127.0.0.2", 5000), 0); // repeat: no answer
    EXPECT_EQ(AddrList.count, 4u);
    ExpectConsistent();
}

TEST_F(Unit, NinthClientIsRefusedAndNothingChanges) {
    for (int i = 0; i < 8; i++) {
        std::string ip = "127.0.0." + std::to_string(2 + i);
        EXPECT_EQ(Login(ip.c_str(), 6000), 2 + i);
    }
    EXPECT_EQ(AddrList.count, 9u);
    EXPECT_EQ(ServerCount()->cur_count, 8);
    // Login giving 0 shows only that no id came back; the unchanged number of replies shows that
    // no refusal was sent either.
    size_t replies = Replies.size();
    EXPECT_EQ(Login("127.0.0.20", 6000), 0);
    EXPECT_EQ(Replies.size(), replies);
    EXPECT_EQ(AddrList.count, 9u);
    EXPECT_EQ(ServerCount()->cur_count, 8);
    ExpectConsistent();
}

TEST_F(Unit, LoginFromTheServersOwnAddressCountsAsRegistered) {
    EXPECT_EQ(Login("127.0.0.1", 2006), 0);
    EXPECT_EQ(AddrList.count, 1u);
    EXPECT_EQ(Login("127.0.0.1", 2007), 2); // another port of the same host is a client
}

TEST_F(Unit, RemovingAnAbsentIdChangesNothing) {
    Login("127.0.0.2", 5000);
    Login("127.0.0.3", 5000);
    NodeDelete(&AddrList, 7);
    NodeDelete(&StateList, 7);
    NodeDelete(&AddrList, 1); // the head is never freed
    EXPECT_EQ(Ids(AddrList), (std::vector<int32_t>{1, 2, 3}));
    ExpectConsistent();
}

TEST_F(Unit, AfterEveryClientLeftOnlyTheHeadsRemain) {
    // Leaving from the middle, the tail and the front of the list.
    Login("127.0.0.2", 5000);
    Login("127.0.0.3", 5000);
    Login("127.0.0.4", 5000);
    // With ids 2, 3 and 4 logged in, this removes 3, then 4, then 2, checking both lists and the
    // client count after each step.
    for (const char *ip : {"127.0.0.3", "127.0.0.4", "127.0.0.2"}) {
        ListNode *a;
        ListNode *s;
        SockAddr from = Addr(ip, 5000);
        ASSERT_TRUE(ClientFind(&from, &a, &s));
        ClientRemove(a->id);
        ExpectConsistent();
    }
    EXPECT_EQ(AddrList.count, 1u);
    EXPECT_EQ(AddrList.head, AddrList.tail);
    EXPECT_EQ(StateList.head, StateList.tail);
    EXPECT_EQ(ServerCount()->cur_count, 0);
}

TEST_F(Unit, RegisterStoresAddressStateAndArrivalTime) {
    RelayPacket p = Packet(0, 1, 0x33);
    // One byte differs from the 0x33 filling, so the check below shows that this packet's own
    // bytes were stored.
    p.state.bytes[10] = 0x99;
    SockAddr from = Addr("127.0.0.9", 4321);
    // Register is called directly here, so the test holds NodeLock around it.
    LockEnter(NodeLock);
    int32_t id = Register(&from, &p);
    LockLeave(NodeLock);
    ASSERT_EQ(id, 2);
    ListNode *a;
    ListNode *s;
    ASSERT_TRUE(ClientFind(&from, &a, &s));
    EXPECT_EQ(0, std::memcmp(a->data, &from, sizeof from));
    ClientRecord *rec = static_cast<ClientRecord *>(s->data);
    EXPECT_EQ(rec->id, 2);
    EXPECT_EQ(rec->state.bytes[10], 0x99);
    EXPECT_EQ(rec->state.ch_no, 1);
    EXPECT_EQ(0, std::memcmp(rec->state.pos, p.state.pos, sizeof p.state.pos));
    EXPECT_EQ(0, std::memcmp(&rec->arrival_time, &NowTime, sizeof NowTime));
}

TEST(List, AppendAndUnlinkKeepLinksAndCount) {
    NodeList l = {nullptr, nullptr, 0};
    ListNode *a = NodeAppend(&l);
    ListNode *b = NodeAppend(&l);
    ListNode *c = NodeAppend(&l);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(l.count, 3u);
    // A new node comes with id 0 and no data; filling them in is left to the caller.
    EXPECT_EQ(b->id, 0);
    EXPECT_EQ(b->data, nullptr);
    NodeUnlink(b, &l); // middle
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    NodeUnlink(c, &l); // tail
    EXPECT_EQ(l.tail, a);
    EXPECT_EQ(a->next, nullptr);
    // Both ends must become null, or a later append would link to a node no longer in the list.
    NodeUnlink(a, &l); // the only node
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
    EXPECT_EQ(l.count, 0u);
}
