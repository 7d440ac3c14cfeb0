// Text for the overlay font, rasterised by the shell's own font machinery (Qt's painter on
// Linux, GDI on Windows) into premultiplied RGBA pixels that the device draws as one quad.
#pragma once

#include "platform/image/image_codec.h"

#include <cstdint>

// text is UTF-8 ('\n' breaks lines), in a font of this pixel height and Win32 weight (100 ..
// 1000), left and top aligned, in colour argb (0xAARRGGBB). background (0xAARRGGBB) fills the
// whole raster, 0 leaves it transparent; margin pixels of it surround the text on each side.
// The raster is never empty (at least 1 x 1 plus the margins).
void RasteriseText(const char *text, int pixelHeight, int weight, std::uint32_t argb,
                   std::uint32_t background, int margin, RgbaImage *out);
