// The wall clock stepped under a running hubserve (by hand, or by time sync): libfaketime
// shifts what the server reads as the time of day, and only that, while its monotonic clock
// runs on. Nobody is dropped, and the console shows the stepped time. A Windows build under
// Wine is stepped the same way: Wine reads the time of day through the C library.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "server_process.h"

namespace {

const char FAKETIME_LIB[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

void Shift(const std::string &file, const char *offset) {
    std::ofstream(file) << offset << "\n";
}

// HH:MM:SS of local time now + offset_s, as the server prints it.
std::string ClockText(int offset_s) {
    time_t t = time(nullptr) + offset_s;
    struct tm tm;
    localtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

TEST(ClockStep, SteppingTheWallClockDropsNobody) {
    if (access(FAKETIME_LIB, R_OK) != 0)
        GTEST_SKIP() << "libfaketime is not installed (scripts/setup.sh installs it)";
    char tmpl[] = "/tmp/hubserve-clock-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string offset = dir + "/offset";
    Shift(offset, "+0");
    ServerProcess s;
    const char *asan = std::getenv("ASAN_OPTIONS");
    // The preloaded library comes before the sanitizer's runtime, which then has to be told
    // that this is fine.
    s.env = {std::string("LD_PRELOAD=") + FAKETIME_LIB, "FAKETIME_TIMESTAMP_FILE=" + offset,
             "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=1",
             std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
    ASSERT_TRUE(s.Start());
    TestClient a("127.0.0.2", s.port), b("127.0.0.3", s.port);
    ASSERT_EQ(a.Login(), 2);
    ASSERT_EQ(b.Login(), 3);
    // Forward by 45 s (a scan on the seconds of the wall clock counts 45), then back by one
    // (it counts 59): a few scans after each, both clients are still there.
    for (const char *step : {"+45", "+44"}) {
        Shift(offset, step);
        EXPECT_LT(s.WaitLine("timeout$", 3000), 0) << "after the step to " << step;
    }
    RelayPacket st = MakePacket(2, 0, 0x2a);
    a.Send(st);
    RelayPacket got;
    ASSERT_EQ(b.Recv(&got), PACKET_SIZE);
    EXPECT_EQ(got.code, 2);
    // The console goes on showing the wall clock, stepped.
    // libfaketime's shifted time may lag the real clock's second by one (seen under
    // ThreadSanitizer on a busy machine), so a second of slack below; a clock the server
    // did not see stepped is 44 s away and fails.
    std::string before = ClockText(43);
    b.Send(MakePacket(203));
    int line = s.WaitLine("\tID>3\t.*logout$");
    std::string after = ClockText(44);
    ASSERT_GE(line, 0);
    std::string shown = s.lines[line].substr(0, 8);
    bool within =
        before <= after ? (shown >= before && shown <= after) : (shown >= before || shown <= after);
    EXPECT_TRUE(within) << shown << " is not within " << before << " .. " << after;
    s.Stop();
    EXPECT_EQ(s.WaitExit(5000), 0);
    EXPECT_EQ(s.CountLines("timeout$"), 0);
    std::remove(offset.c_str());
    rmdir(dir.c_str());
}

} // namespace
