// Pictures as plain pixels, and the two file formats the editor meets: image files to decode
// (textures) and PNG to write (pictures of the view). Each shell brings its own decoder and
// encoder (platform/qt/qt_image.cpp, platform/win32/win32_image.cpp); the editor sees pixels.
#pragma once

#include <cstddef>
#include <vector>

// RGBA bytes, 4 per pixel, rows top to bottom.
struct RgbaImage {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Pixels;
};

// Any format the shell's decoder knows (BMP, PNG, JPEG at least). suffix, the file's
// extension without the dot (may be empty), hints the format as a file name would; the bytes
// decide when it is wrong. False when the bytes are no picture.
bool DecodeImage(const unsigned char *bytes, std::size_t size, const char *suffix,
                 RgbaImage *out);

// A PNG file's bytes; with alpha false the alpha bytes are left out (an opaque picture).
bool EncodePng(const RgbaImage &image, bool alpha, std::vector<unsigned char> *png);
