// Frames paced to the display on Win32, as the Qt shell paces them (platform/qt/qt_window.cpp).
#pragma once

// With the window's context current: presenting waits for the display's refresh where the
// driver can (WGL_EXT_swap_control's wglSwapIntervalEXT(1)). False when it has no such call.
bool Win32UseSwapInterval();
// Whether the next frame may begin now: no sooner than one refresh of the display after the
// last one began. Where the driver does not wait for the display (none of the extension, or
// one that does not wait, as under Xvfb or some remote displays) frames would run back to back
// and an idle editor would hold a core drawing pictures nobody sees. When it may not, *waitMs
// is how long until it may; when it may, its time is taken as the frame's start.
bool Win32FrameDue(unsigned *waitMs);
