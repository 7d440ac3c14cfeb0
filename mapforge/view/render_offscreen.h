// Drawing frames without a window: the same start-up, frames and shutdown as the window,
// on an off-screen surface, for tests and thumbnails.
#pragma once

#include <QImage>

// Holds an OpenGL context, an off-screen surface and a frame buffer of the given size. Needs
// a QGuiApplication. Open fails (false) when OpenGL or the device cannot be had; the
// failure's message box has been shown by then.
bool OffscreenOpen(int width, int height);
// Draws one frame into the frame buffer.
void OffscreenFrame();
// The frame buffer's picture, top row first.
QImage OffscreenImage();
// Replaces the context by a new one, as when the old one is lost (for tests).
void OffscreenLoseContext();
void OffscreenClose();

// --render: start-up, the map, the camera, N frames, the PNG, shutdown. Returns the exit
// code.
struct CommandLine;
int RenderMain(const CommandLine *cl);
