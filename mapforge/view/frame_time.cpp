/*
 * Scales the camera's key movement by elapsed time and can slow the frame rate on request.
 * InputKeyPaced lets InputKey move copies, then applies that movement times FrameStepScale, which
 * keeps the previous call's time; a second call in one frame would measure almost nothing.
 */
#include "view/frame_time.h"

#include "platform/system/clock_ms.h"
#include "view/camera.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

// The last call's time; from the first frame to shutdown.
static bool Started;
static std::uint32_t LastMs;

float FrameStepScale() {
    const std::uint32_t now = timeGetTime();
    if (!Started) {
        Started = true;
        LastMs = now;
        return 1.0f;
    }
    // Unsigned, so a wrap of the clock between calls still gives the right difference.
    std::uint32_t elapsed = now - LastMs;
    LastMs = now;
    if (elapsed > LongestStepMs)
        elapsed = LongestStepMs;
    // 50 ms gives 3 steps, and the 250 ms limit gives 15.
    return static_cast<float>(elapsed) * StepFramesPerSecond / 1000.0f;
}

void FrameSleep() {
    static const int ms = [] {
        const char *env = std::getenv("MAPFORGE_FRAME_SLEEP_MS");
        const int n = env ? std::atoi(env) : 0;
        return n > 0 && n <= 10000 ? n : 0;
    }();
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void InputKeyPaced(D3DXVECTOR3 *CameraPos, float *RotX, float *RotY) {
    // InputKey takes one 60-per-second frame's steps; this frame takes that many of them.
    D3DXVECTOR3 pos = *CameraPos;
    float rx = *RotX, ry = *RotY;
    InputKey(&pos, &rx, &ry);
    const float s = FrameStepScale();
    CameraPos->x += (pos.x - CameraPos->x) * s;
    CameraPos->y += (pos.y - CameraPos->y) * s;
    CameraPos->z += (pos.z - CameraPos->z) * s;
    *RotY += (ry - *RotY) * s;
    *RotX += (rx - *RotX) * s;
    if (*RotX < -80)
        *RotX = -80;
    if (*RotX > 80)
        *RotX = 80;
}
