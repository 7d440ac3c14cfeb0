// Drawing frames without a window: the same start-up, frames and shutdown as the window,
// on an off-screen surface, for tests and thumbnails.
#pragma once

#include "platform/image/image_codec.h"

// Holds an OpenGL context, an off-screen surface and a frame buffer of the given size (the
// shell's: view/surfaces.h; with Qt it needs a QGuiApplication). Open fails (false) when
// OpenGL or the device cannot be had; the failure's message box has been shown by then.
bool OffscreenOpen(int width, int height);
// Draws one frame into the frame buffer.
void OffscreenFrame();
// The frame buffer's picture, opaque, top row first. (The Qt shell's OffscreenImage in
// platform/qt/qt_surfaces.h gives it as a QImage.)
RgbaImage OffscreenPicture();
// Replaces the context by a new one, as when the old one is lost (for tests).
void OffscreenLoseContext();
void OffscreenClose();

// --render: start-up, the map, the camera, N frames, the PNG, shutdown. Returns the exit
// code.
struct CommandLine;
int RenderMain(const CommandLine *cl);
