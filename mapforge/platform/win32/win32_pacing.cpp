/*
 * Holds frames to the display's refresh in two independent ways: by asking the OpenGL driver to
 * wait at each swap, and by a performance-counter check of the time since the last frame was let
 * through.
 */
#include "platform/win32/win32_pacing.h"

#include <windows.h>

#include <cstring>

namespace {

LARGE_INTEGER LastFrame; // zero before the first frame

double RefreshHz() {
    HDC screen = GetDC(nullptr);
    const int hz = screen ? GetDeviceCaps(screen, VREFRESH) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    // 0 and 1 stand for the hardware's default rate.
    return hz > 1 ? hz : 60.0;
}

} // namespace

bool Win32UseSwapInterval() {
    using ExtensionsFn = const char *(WINAPI *)();
    using SwapIntervalFn = BOOL(WINAPI *)(int);
    const auto extensions = reinterpret_cast<ExtensionsFn>(
        reinterpret_cast<void *>(wglGetProcAddress("wglGetExtensionsStringEXT")));
    const char *names = extensions ? extensions() : nullptr;
    if (!names || !std::strstr(names, "WGL_EXT_swap_control")) return false;
    const auto swapInterval = reinterpret_cast<SwapIntervalFn>(
        reinterpret_cast<void *>(wglGetProcAddress("wglSwapIntervalEXT")));
    return swapInterval && swapInterval(1);
}

bool Win32FrameDue(unsigned *waitMs) {
    // Read once, on the first call; a refresh rate changed later is not picked up.
    static const double hz = RefreshHz();
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    const long long period = static_cast<long long>(static_cast<double>(frequency.QuadPart) / hz);
    // With no earlier frame a whole period counts as passed, so the first is due at once.
    const long long since = LastFrame.QuadPart ? now.QuadPart - LastFrame.QuadPart : period;
    if (since >= period) {
        LastFrame = now;
        return true;
    }
    *waitMs = static_cast<unsigned>(((period - since) * 1000 + frequency.QuadPart - 1) /
                                    frequency.QuadPart);
    // The wait is rounded up so that it doesn't fall short: 6.67 ms left gives 7.
    return false;
}
