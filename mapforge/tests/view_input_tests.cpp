// The camera keys and the overlay's text and frame count; no window needed.
#include "platform/system/clock_ms.h"
#include "platform/system/keys_state.h"
#include "view/camera.h"
#include "view/device.h"
#include "view/fps.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Checks the camera movement, the key table, the overlay's text and the frame counter by calling
// them directly. Keys are put in the table with SetKeyState, and InputKey then changes the
// position and angles it is given. The key table, the frame counters and the clock source outlive
// a test, so each test sets what it relies on and clears the keys or the clock source it has
// changed.
struct KeyCase {
    const char *what;
    std::vector<int> keys;
    // Angles are in degrees: a yaw of 90 turns forward from +z to +x.
    float rotx, roty;             // before
    float dx, dy, dz;             // movement after one call
    float want_rotx, want_roty;   // after
};

// Gives the overlay text for a camera position and a cell width as a string, so that a whole text
// can be compared at once.
std::string Text(int fps, float x, float y, float z, int linew) {
    char buf[256];
    D3DXVECTOR3 p = {x, y, z};
    FormatFPSText(buf, sizeof buf, fps, &p, linew);
    return buf;
}

// The time FakeClock reports, in milliseconds; it moves only when a test assigns it.
std::uint32_t FakeNow;
std::uint32_t FakeClock() { return FakeNow; }

}  // namespace

TEST(ViewInput, InputKeyMovesAndTurnsAsTheKeysSay) {
    const KeyCase cases[] = {
        {"S forward", {'S'}, 0, 0, 0, 0, 5, 0, 0},
        {"S with yaw 90", {'S'}, 0, 90, 5, 0, 0, 0, 90},
        {"X with yaw 90", {'X'}, 0, 90, -5, 0, 0, 0, 90},
        {"C right", {'C'}, 0, 0, 5, 0, 0, 0, 0},
        {"C with yaw 90", {'C'}, 0, 90, 0, 0, -5, 0, 90},
        {"Z left", {'Z'}, 0, 0, -5, 0, 0, 0, 0},
        {"S with pitch 60 stays level", {'S'}, 60, 0, 0, 0, 5, 60, 0},
        {"A up whatever the pitch", {'A'}, -45, 30, 0, 5, 0, -45, 30},
        {"D down", {'D'}, 45, 0, 0, -5, 0, 45, 0},
        {"S and X cancel", {'S', 'X'}, 0, 37, 0, 0, 0, 0, 37},
        {"C and Z cancel", {'C', 'Z'}, 0, 0, 0, 0, 0, 0, 0},
        {"A and D cancel", {'A', 'D'}, 0, 0, 0, 0, 0, 0, 0},
        {"Up looks up", {VK_UP}, 0, 0, 0, 0, 0, -1, 0},
        {"Up stops at -80", {VK_UP}, -80, 0, 0, 0, 0, -80, 0},
        {"Up from -79.5 clamps", {VK_UP}, -79.5f, 0, 0, 0, 0, -80, 0},
        {"Down stops at 80", {VK_DOWN}, 80, 0, 0, 0, 0, 80, 0},
        {"Left turns left, unbounded", {VK_LEFT}, 0, -720, 0, 0, 0, 0, -721},
        {"Right turns right", {VK_RIGHT}, 0, 0, 0, 0, 0, 0, 1},
        {"Left and Right cancel", {VK_LEFT, VK_RIGHT}, 0, 10, 0, 0, 0, 0, 10},
        {"Up and Down cancel", {VK_UP, VK_DOWN}, 20, 0, 0, 0, 0, 20, 0},
        {"other keys do nothing", {'Q', VK_ESCAPE}, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        ClearKeyStates();
        for (int k : c.keys)
            SetKeyState(k, true);
        // Starting away from the origin shows that the movement is added to the position and does
        // not replace it.
        D3DXVECTOR3 pos = {100, 50, -200};
        float rx = c.rotx, ry = c.roty;
        InputKey(&pos, &rx, &ry);
        // A tolerance is needed because the sine and cosine of 90 degrees are not exact in
        // floating point.
        EXPECT_NEAR(pos.x - 100, c.dx, 1e-4);
        EXPECT_NEAR(pos.y - 50, c.dy, 1e-4);
        EXPECT_NEAR(pos.z + 200, c.dz, 1e-4);
        EXPECT_FLOAT_EQ(rx, c.want_rotx);
        EXPECT_FLOAT_EQ(ry, c.want_roty);
    }
    ClearKeyStates();
}

TEST(ViewInput, HoldingUpThenDownSweepsThePitchBetweenTheLimits) {
    ClearKeyStates();
    D3DXVECTOR3 pos = {0, 0, 0};
    float rx = 0, ry = 0;
    SetKeyState(VK_UP, true);
    // 80 calls reach -80; the other 20 must leave the pitch there.
    for (int i = 0; i < 100; i++)
        InputKey(&pos, &rx, &ry);
    EXPECT_FLOAT_EQ(rx, -80);
    // Up has to be released first, as Up and Down held together cancel out.
    SetKeyState(VK_UP, false);
    SetKeyState(VK_DOWN, true);
    // 160 calls go from -80 to 80, and the remaining 40 press against the upper limit.
    for (int i = 0; i < 200; i++)
        InputKey(&pos, &rx, &ry);
    EXPECT_FLOAT_EQ(rx, 80);
    ClearKeyStates();
}

TEST(ViewInput, KeyTableReportsKeysDownWithBit0x8000) {
    ClearKeyStates();
    EXPECT_EQ(GetAsyncKeyState('S') & 0x8000, 0);
    SetKeyState('S', true);
    EXPECT_NE(GetAsyncKeyState('S') & 0x8000, 0);
    SetKeyState('S', false);
    EXPECT_EQ(GetAsyncKeyState('S') & 0x8000, 0);
    // Codes just outside 0 to 255 must read as not pressed.
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST(ViewInput, OverlayTextTruncatesTheCellCoordinatesTowardZero) {
    EXPECT_EQ(Text(0, 0, 0, -200, 20), "FPS = 0\nx:0 y:0 z:-10");
    EXPECT_EQ(Text(57, -10, 0, 0, 20), "FPS = 57\nx:0 y:0 z:0");
    // -30 / 20 is -1.5 and shows as -1, where rounding down would give -2; 39.9 / 20 is 1.995 and
    // shows as 1.
    EXPECT_EQ(Text(1, -30, 39.9f, -0.5f, 20), "FPS = 1\nx:-1 y:1 z:0");
    EXPECT_EQ(Text(3, 70, -70, 140, 35), "FPS = 3\nx:2 y:-2 z:4");
    // A negative width is divided by like any other: 5 / -5 is -1.
    EXPECT_EQ(Text(3, 5, 5, 5, -5), "FPS = 3\nx:-1 y:-1 z:-1");
    // A width of 0 has no cells; far-off positions stay within the integer range.
    EXPECT_EQ(Text(0, 5, -5, 0, 0), "FPS = 0\nx:0 y:0 z:0");
    // Converting a float beyond int's range is undefined in C++, so such values have to be limited
    // to INT_MAX and INT_MIN.
    EXPECT_EQ(Text(0, 1e30f, -1e30f, 0, 1), "FPS = 0\nx:" + std::to_string(INT_MAX) +
                                               " y:" + std::to_string(INT_MIN) + " z:0");
}

// Every call counts one frame. Once 1000 ms or more have passed since SaveTime, the count moves to
// SaveFPS, FPS starts again at 0 and SaveTime becomes the current time.
TEST(ViewInput, GetFPSShowsTheCountOfTheLastWholeSecond) {
    ASSERT_EQ(lpFont, nullptr);  // no device here: the overlay is skipped, the count goes on
    SetClockSource(FakeClock);
    FPS = SaveFPS = 0;
    SaveTime = 0;
    D3DXVECTOR3 pos = {0, 0, -200};
    FakeNow = 5000;
    GetFPS(&pos);  // SaveTime 0: the first frame closes a window at once
    EXPECT_EQ(SaveFPS, 1);
    EXPECT_EQ(FPS, 0);
    EXPECT_EQ(SaveTime, 5000u);
    FakeNow = 5500;
    for (int i = 0; i < 3; i++)
        GetFPS(&pos);
    EXPECT_EQ(FPS, 3);
    EXPECT_EQ(SaveFPS, 1);
    // 999 ms after SaveTime: one short of closing the second.
    FakeNow = 5999;
    GetFPS(&pos);
    EXPECT_EQ(FPS, 4);
    FakeNow = 6000;
    GetFPS(&pos);
    // The frame that closes the second is counted in it: 3 + 1 + 1 = 5.
    EXPECT_EQ(SaveFPS, 5);
    EXPECT_EQ(FPS, 0);
    // Across the clock's wrap the unsigned difference stays small.
    SaveTime = 0xFFFFFF00u;
    // 0x100 - 0xFFFFFF00 is 512 in 32-bit unsigned arithmetic, so the second is still open.
    FakeNow = 0x100;
    GetFPS(&pos);
    EXPECT_EQ(FPS, 1);
    // The sum wraps to 744, exactly 1000 ms after SaveTime, and this second frame closes the
    // window.
    FakeNow = 0xFFFFFF00u + 1000;
    GetFPS(&pos);
    EXPECT_EQ(FPS, 0);
    EXPECT_EQ(SaveFPS, 2);
    SetClockSource(nullptr);
}
