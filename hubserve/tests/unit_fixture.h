// A server without sockets: the registry and the handlings with recorders in place of the
// socket and the relay queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "receive.h"
#include "registry.h"
#include "server.h"

struct Sent {
    RelayPacket packet;
    SockAddr to;
};

inline std::vector<Sent> Replies;       // log-in replies, in order
inline std::vector<RelayPacket> Relays; // relay passes started, in order

inline void RecordReply(const RelayPacket *p, const SockAddr *to) {
    Replies.push_back({*p, *to});
}

// The monotonic clock the handlings read (MonoClock), stepped by the tests.
inline uint32_t FakeMonoMs = 0;
inline uint32_t FakeMono() {
    return FakeMonoMs;
}
inline void RecordRelay(const RelayPacket *p) {
    Relays.push_back(*p);
}

inline SockAddr Addr(const char *ip, uint16_t port) {
    SockAddr a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = SockFamilyInet();
    a.sin_port = HostToNet16(port);
    AddrFromText(ip, &a.sin_addr);
    return a;
}

inline RelayPacket Packet(int32_t code, int32_t ch_no = 0, uint8_t fill = 0x5a) {
    RelayPacket p;
    std::memset(&p, fill, sizeof p);
    p.code = code;
    p.state.ch_no = ch_no;
    return p;
}

class Unit : public ::testing::Test {
  protected:
    std::string log_path;

    void SetUp() override {
        if (!NodeLock) NodeLock = LockCreate();
        RegistryBuild(HostToNet32(0x7f000001), 2006);
        Replies.clear();
        Relays.clear();
        ReplyOut = RecordReply;
        RelayOut = RecordRelay;
        std::memset(&RecvPacket, 0, sizeof RecvPacket);
        std::memset(&LastAccepted, 0, sizeof LastAccepted);
        FakeMonoMs = 1000000;
        MonoClock = FakeMono;
        NowTick = 5007; // the same moment as NowTime below, on the monotonic clock
        std::memset(&NowTime, 0, sizeof NowTime);
        NowTime.wHour = 12;
        NowTime.wMinute = 34;
        NowTime.wSecond = 5;
        NowTime.wMilliseconds = 7;
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char &c : name)
            if (c == '/') c = '_';
        // A random part keeps two builds' runs of the same test apart.
        log_path = ::testing::TempDir() + "hub_unit_" + name + "_" +
                   std::to_string(std::random_device{}()) + ".txt";
        std::remove(log_path.c_str());
        LogFile = log_path.c_str();
    }

    void TearDown() override {
        RegistryClear();
        std::remove(log_path.c_str());
    }

    // Sends a log-in from ip:port and returns the id the reply gives, or 0 without a reply.
    int32_t Login(const char *ip, uint16_t port, int32_t ch_no = 0) {
        size_t before = Replies.size();
        RelayPacket p = Packet(0, ch_no);
        SockAddr from = Addr(ip, port);
        DatagramHandle(&p, sizeof p, &from);
        if (Replies.size() == before) return 0;
        return Replies.back().packet.code - 100;
    }

    void Send(const char *ip, uint16_t port, const RelayPacket &p, int len = PACKET_SIZE) {
        SockAddr from = Addr(ip, port);
        DatagramHandle(&p, len, &from);
    }
};
