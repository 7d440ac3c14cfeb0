// The OpenGL surfaces the view draws on, which belong to the shell: the window's (for F12's
// picture) and an off-screen one (for --render and tests). Each shell defines these
// (platform/qt/qt_surfaces.cpp, platform/win32/win32_surfaces.cpp).
#pragma once

#include "platform/dialogs/dialogs.h"
#include "platform/image/image_codec.h"

// Draws one frame of the window view into a picture, with PictureFrame set by the caller;
// alpha tells whether the picture's alpha bytes mean anything.
bool GrabViewPicture(HWND view, RgbaImage *picture, bool *alpha);

// An OpenGL context current on an off-screen surface with a frame buffer of this size and a
// depth buffer. False when either cannot be had; OffscreenSurfaceClose then frees what was.
bool OffscreenSurfaceOpen(int width, int height);
// Makes the context and its frame buffer current again.
void OffscreenSurfaceMakeCurrent();
// The frame buffer's picture, opaque, top row first.
bool OffscreenSurfaceRead(RgbaImage *picture);
// Replaces the context by a new one, as when the old one is lost.
void OffscreenSurfaceRenew();
void OffscreenSurfaceClose();
