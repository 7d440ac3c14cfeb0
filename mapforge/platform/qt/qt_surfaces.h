// The Qt shell's off-screen surface (view/surfaces.h) seen as Qt pictures, for the tests and
// benchmarks that compare them.
#pragma once

#include <QImage>

// The off-screen frame buffer's picture (view/render_offscreen.h), top row first.
QImage OffscreenImage();
