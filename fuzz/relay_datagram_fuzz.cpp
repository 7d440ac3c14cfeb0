// A run of datagrams of any length from a handful of source addresses, and jumps of the
// server's clocks with the time-out scan, fed to the very handling the receive loop calls
// (DatagramHandle) and the scan the time-out thread runs (TimeOutScan). After every step
// the registry must hold its invariants and agree with a small model of who is logged in:
// ids unique in 2..9, AddrList and StateList in step with the same ids, each record's id
// its node's, cur_count = count - 1 <= 8, and every reply and relay the model expects. The
// wall clock jumps by other amounts than the monotonic one, which alone times clients out.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "receive.h"
#include "registry.h"
#include "server.h"
#include "timeout.h"

namespace {

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "relay datagram fuzz: %s\n", what);
        std::abort();
    }
}

// Where the handling's datagrams went during one step.
struct Reply {
    RelayPacket packet;
    SockAddr to;
};
std::vector<Reply> Replies;
std::vector<RelayPacket> Relays;

void RecordReply(const RelayPacket *p, const SockAddr *to) { Replies.push_back({*p, *to}); }
void RecordRelay(const RelayPacket *p) { Relays.push_back(*p); }

// Source 0 is the server's own bound address, which counts as registered for a log-in.
// The others share addresses in pairs with different ports: a client is its address AND port.
constexpr int SOURCES = 13;
std::array<SockAddr, SOURCES> Source;

SockAddr MakeAddr(const char *ip, uint16_t port) {
    SockAddr a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = SockFamilyInet();
    a.sin_port = HostToNet16(port);
    Check(AddrFromText(ip, &a.sin_addr) == 0, "bad address text");
    return a;
}

// The model: clients in registry order, with what the server should know of them.
struct ModelClient {
    int source;
    int32_t id;
    uint16_t arrival_second; // of the wall clock
    uint64_t arrival_tick;   // of the monotonic clock
    uint32_t reply_ms;       // when its last log-in reply went out
    RelayPacket last;        // its last accepted datagram: a time-out relays it as its log-out
    RelayPacket relayed{};   // its last state relayed
    bool relayed_any = false;
};
std::vector<ModelClient> Model;
RelayPacket ModelRecv;     // what RecvPacket should hold
RelayPacket ModelAccepted; // what LastAccepted should hold

// The monotonic clock the log-in handling reads: NowTick's low 32 bits.
uint32_t FuzzMono() { return static_cast<uint32_t>(NowTick); }

int ModelFind(int source) {
    for (size_t i = 0; i < Model.size(); ++i)
        if (Model[i].source == source) return static_cast<int>(i);
    return -1;
}

int32_t ModelFreeId() {
    for (int32_t id = 2;; ++id) {
        bool used = false;
        for (const ModelClient &c : Model)
            used = used || c.id == id;
        if (!used) return id;
    }
}

bool SameState(const ClientState &a, const ClientState &b) {
    // The three padding bytes after b1 are not state and need not be copied.
    const auto *pa = reinterpret_cast<const uint8_t *>(&a);
    const auto *pb = reinterpret_cast<const uint8_t *>(&b);
    const size_t pad = offsetof(ClientState, pad);
    const size_t after = offsetof(ClientState, ch_no);
    return std::memcmp(pa, pb, pad) == 0 &&
           std::memcmp(pa + after, pb + after, sizeof(ClientState) - after) == 0;
}

bool SamePacket(const RelayPacket &a, const RelayPacket &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckRegistry() {
    Check(AddrList.head != nullptr && StateList.head != nullptr, "a list lost its head");
    Check(AddrList.head->id == 1 && StateList.head->id == 1, "head node id is not 1");
    Check(AddrList.head->prev == nullptr && StateList.head->prev == nullptr,
          "head node has a predecessor");
    Check(AddrList.count == StateList.count, "AddrList and StateList differ in count");
    Check(AddrList.count >= 1 && AddrList.count <= 1 + MAX_CLIENTS, "count outside 1..9");
    const ServerInfo *info = ServerCount();
    Check(info->max_count == MAX_CLIENTS, "max_count changed");
    Check(info->cur_count == static_cast<int>(AddrList.count) - 1, "cur_count != count - 1");
    Check(info->cur_count <= info->max_count, "cur_count above max_count");

    Check(Model.size() == AddrList.count - 1, "registry and model differ in client count");
    ListNode *a = AddrList.head;
    ListNode *s = StateList.head;
    uint32_t seen = 1;
    bool used[10] = {};
    for (size_t i = 0; a->next || s->next; ++i, ++seen) {
        Check(a->next != nullptr && s->next != nullptr, "lists out of step");
        Check(a->next->prev == a && s->next->prev == s, "next/prev disagree");
        a = a->next;
        s = s->next;
        Check(seen < AddrList.count, "more nodes than count");
        Check(a->id >= 2 && a->id <= 9, "client id outside 2..9");
        Check(!used[a->id], "client id used twice");
        used[a->id] = true;
        Check(s->id == a->id, "address node and state node carry different ids");
        Check(a->data != nullptr && s->data != nullptr, "client node without payload");
        const auto *rec = static_cast<const ClientRecord *>(s->data);
        Check(rec->id == a->id, "record id differs from its node's id");
        const ModelClient &m = Model[i];
        Check(a->id == m.id, "registry order or ids differ from the model");
        Check(AddrMatch(static_cast<const SockAddr *>(a->data), &Source[m.source]),
              "client address differs from the model");
        Check(rec->arrival_time.wSecond == m.arrival_second, "arrival time differs from the model");
        Check(static_cast<const ClientEntry *>(s->data)->arrival_tick == m.arrival_tick,
              "monotonic arrival differs from the model");
    }
    Check(seen == AddrList.count, "fewer nodes than count");
    Check(AddrList.tail == a && StateList.tail == s, "tail is not the last node");
    Check(SamePacket(RecvPacket, ModelRecv), "RecvPacket differs from the model");
    Check(SamePacket(LastAccepted, ModelAccepted), "LastAccepted differs from the model");
}

// Reads the fuzzer's bytes; past the end everything reads as zero.
struct Input {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool More() const { return pos < size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    void Bytes(void *out, size_t n) {
        auto *o = static_cast<uint8_t *>(out);
        for (size_t i = 0; i < n; ++i)
            o[i] = Byte();
    }
};

// One datagram as the receive loop would take it in, with the model's expectations checked.
void Datagram(int source, const uint8_t *bytes, int len) {
    Replies.clear();
    Relays.clear();
    size_t expect_replies = 0;
    size_t expect_relays = 0;
    RelayPacket p;
    if (len == PACKET_SIZE) std::memcpy(&p, bytes, sizeof p);
    const int at = ModelFind(source);
    const uint16_t now = NowTime.wSecond;
    const uint32_t mono = FuzzMono();
    int32_t reply_id = 0;

    // The model. Only whole 296-byte datagrams are taken in at all.
    if (len == PACKET_SIZE) {
        ModelRecv = p;
        if (p.code == 0) {
            if (source != 0 && at < 0 && Model.size() < MAX_CLIENTS) {
                reply_id = ModelFreeId();
                Model.push_back({source, reply_id, now, NowTick, mono, p});
            } else if (at >= 0 && mono - Model[at].reply_ms >= LOGIN_REPEAT_MS) {
                // A registered client asking again after its reply may have been lost.
                // Nothing of it is refreshed: only the reply goes out again.
                reply_id = Model[at].id;
                Model[at].reply_ms = mono;
            }
            if (reply_id != 0) {
                ModelRecv.code = reply_id + 100;
                ModelAccepted = ModelRecv;
                expect_replies = 1;
            }
        } else if (p.code >= 201 && p.code <= 299) {
            if (at >= 0 && p.code - 200 == Model[at].id) {
                Model.erase(Model.begin() + at);
                ModelAccepted = p;
                expect_relays = 1;
            }
        } else if (p.code >= 2 && p.code <= MAX_CLIENTS + 1) {
            // The same bytes as its last relayed state again: a loop, dropped.
            if (at >= 0 && p.code == Model[at].id &&
                !(Model[at].relayed_any && SamePacket(Model[at].relayed, p))) {
                Model[at].relayed = p;
                Model[at].relayed_any = true;
                Model[at].arrival_second = now;
                Model[at].arrival_tick = NowTick;
                Model[at].last = p;
                ModelAccepted = p;
                expect_relays = 1;
            }
        }
    }

    DatagramHandle(bytes, len, &Source[source]);

    Check(Replies.size() == expect_replies, "log-in replies differ from the model");
    Check(Relays.size() == expect_relays, "relay passes differ from the model");
    if (expect_replies) {
        const Reply &r = Replies[0];
        Check(AddrMatch(&r.to, &Source[source]), "log-in reply not sent to the sender");
        Check(r.packet.code == reply_id + 100, "log-in reply code is not id + 100");
        Check(std::memcmp(reinterpret_cast<const uint8_t *>(&r.packet) + 4, bytes + 4,
                          PACKET_SIZE - 4) == 0,
              "log-in reply is not the request past its code");
    }
    if (expect_relays)
        Check(std::memcmp(&Relays[0], bytes, PACKET_SIZE) == 0, "relay is not the datagram as received");
    if (len == PACKET_SIZE && p.code >= 2 && p.code <= MAX_CLIENTS + 1 && expect_relays) {
        ListNode *a;
        ListNode *s;
        Check(ClientFind(&Source[source], &a, &s) == 1, "relayed sender not found");
        Check(SameState(static_cast<ClientRecord *>(s->data)->state, p.state),
              "stored state differs from the datagram's");
    }
    CheckRegistry();
}

// The monotonic clock moves ahead by some milliseconds, the wall clock by another amount,
// forward or back (a step of the system time), and the time-out thread's cycle runs.
void ClockStep(uint8_t step, uint8_t fraction) {
    Replies.clear();
    Relays.clear();
    const uint64_t before = NowTick / 1000;
    NowTick += (step % 61) * 1000u + fraction * 4u;
    const int wall = NowTime.wSecond + (step * 7) % 60;
    NowTime.wSecond = static_cast<uint16_t>(wall % 60);
    const uint64_t now = NowTick / 1000;

    size_t expect_relays = 0;
    std::vector<ModelClient> gone;
    // The cycle scans only when someone is registered and the second has moved on.
    if (!Model.empty() && now != before) {
        for (size_t i = 0; i < Model.size();) {
            if (now - Model[i].arrival_tick / 1000 >= TIMEOUT_SECONDS) {
                gone.push_back(Model[i]);
                Model.erase(Model.begin() + static_cast<long>(i));
                ++expect_relays;
            } else {
                ++i;
            }
        }
    }
    uint64_t scanned = before;
    TimeOutCycle(&scanned);

    Check(Relays.size() == expect_relays, "time-out relays differ from the model");
    for (size_t k = 0; k < Relays.size() && k < gone.size(); ++k) {
        const RelayPacket &r = Relays[k];
        Check(r.code == 200 + gone[k].id, "time-out relay is not the client's log-out");
        Check(std::memcmp(&r.sent_time, &gone[k].last.sent_time, sizeof r.sent_time) == 0 &&
                  SameState(r.state, gone[k].last.state),
              "time-out relay does not carry the client's last datagram");
    }
    CheckRegistry();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Event lines are not under test here; the console and the log would only fill up.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    LogFile = nullptr;
    NodeLock = LockCreate();
    MonoClock = FuzzMono;
    ReplyOut = RecordReply;
    RelayOut = RecordRelay;
    Source[0] = MakeAddr("127.0.0.1", 2006);
    for (int i = 1; i < SOURCES; ++i) {
        char ip[16];
        std::snprintf(ip, sizeof ip, "127.0.0.%d", 2 + (i - 1) / 2);
        Source[i] = MakeAddr(ip, static_cast<uint16_t>(7000 + (i - 1) % 2));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RegistryClear();
    RegistryBuild(HostToNet32(0x7f000001), 2006);
    std::memset(&RecvPacket, 0, sizeof RecvPacket);
    ModelRecv = RecvPacket;
    std::memset(&LastAccepted, 0, sizeof LastAccepted);
    ModelAccepted = LastAccepted;
    Model.clear();
    std::memset(&NowTime, 0, sizeof NowTime);
    NowTime.wHour = 12;
    NowTick = 1000000;

    Input in{data, size};
    std::vector<uint8_t> buf;
    while (in.More()) {
        const uint8_t op = in.Byte();
        const int source = (op & 0x0f) % SOURCES;
        switch ((op >> 4) & 3) {
        case 0: {
            // Raw bytes of any length, short and oversized ones included.
            const int len = (in.Byte() | in.Byte() << 8) % 600;
            buf.assign(static_cast<size_t>(len), 0);
            in.Bytes(buf.data(), buf.size());
            Datagram(source, buf.data(), len);
            break;
        }
        case 1:
        case 3: {
            // A whole datagram whose code is likely to mean something to the server.
            const uint8_t c = in.Byte();
            const int at = ModelFind(source);
            const int32_t own = at >= 0 ? Model[at].id : 2 + (c >> 2) % 8;
            RelayPacket p;
            std::memset(&p, in.Byte(), sizeof p);
            switch (c & 3) {
            case 0: p.code = 0; break;
            case 1: p.code = (c & 0x80) ? own : 2 + (c >> 2) % 8; break;
            case 2: p.code = 200 + ((c & 0x80) ? own : (c >> 2) % 32); break;
            default: in.Bytes(&p.code, sizeof p.code); break;
            }
            p.state.ch_no = static_cast<int8_t>(in.Byte());
            in.Bytes(&p.state.bytes, 8);
            Datagram(source, reinterpret_cast<const uint8_t *>(&p), PACKET_SIZE);
            break;
        }
        default: {
            const uint8_t step = in.Byte();
            ClockStep(step, in.Byte());
            break;
        }
        }
    }
    return 0;
}
