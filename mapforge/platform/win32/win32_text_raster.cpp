// The overlay font's text (text_raster.h) drawn by GDI: white on black into a DIB section,
// whose grey levels are the coverage that the colour is given with.
#include "platform/gl/text_raster.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

std::wstring Wide(const char *utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    // The length -1 makes the count include the ending NUL, which is cut off here: "Ab" gives 3,
    // then 2 characters.
    w.resize(static_cast<std::size_t>(n - 1));
    return w;
}

// 0xAARRGGBB to premultiplied R, G, B, A bytes.
void Premultiplied(std::uint32_t argb, unsigned coverage, unsigned char *px) {
    // The colour is scaled by the alpha already lowered by coverage. 0x80FF0000 at coverage 128
    // gives alpha 128 * 128 / 255 = 64 and red 255 * 64 / 255 = 64.
    const unsigned a = ((argb >> 24) & 0xFF) * coverage / 255;
    px[0] = static_cast<unsigned char>(((argb >> 16) & 0xFF) * a / 255);
    px[1] = static_cast<unsigned char>(((argb >> 8) & 0xFF) * a / 255);
    px[2] = static_cast<unsigned char>((argb & 0xFF) * a / 255);
    px[3] = static_cast<unsigned char>(a);
}

}  // namespace

void RasteriseText(const char *text, int pixelHeight, int weight, std::uint32_t argb,
                   std::uint32_t background, int margin, RgbaImage *out) {
    const std::wstring s = Wide(text);
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks GDI for the characters' height, without the internal leading that a
    // positive cell height includes.
    HFONT font = CreateFontW(-pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"MS Gothic");
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT box{0, 0, 4096, 4096};
    if (!s.empty())
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &box,
                  DT_LEFT | DT_TOP | DT_NOPREFIX | DT_CALCRECT);
    // Empty text still gets one pixel plus the margins, so the bitmap never has a zero side for a
    // margin of 0 or more: margin 4 gives 9 x 9.
    const int w = (s.empty() ? 1 : box.right + 1) + 2 * margin;
    const int h = (s.empty() ? 1 : box.bottom + 1) + 2 * margin;

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    if (bits) std::memset(bits, 0, static_cast<std::size_t>(w) * h * 4);
    // In the default opaque mode GDI would fill the cells behind the letters with its white
    // background colour, and that would read as full coverage.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT at{margin, margin, w - margin, h - margin};
    if (!s.empty())
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &at, DT_LEFT | DT_TOP | DT_NOPREFIX);
    // GDI may batch its drawing, so it must be finished before the bits are read directly.
    GdiFlush();

    out->Width = w;
    out->Height = h;
    out->Pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    const auto *src = static_cast<const unsigned char *>(bits);
    // Rows of 32-bit pixels have no padding, so one index serves both buffers. Without a bitmap
    // the loop is skipped and the picture stays fully transparent at its computed size.
    for (std::size_t i = 0; src && i < out->Pixels.size(); i += 4) {
        // The brightest channel is the coverage (ClearType draws the three apart).
        unsigned coverage = src[i];
        if (src[i + 1] > coverage) coverage = src[i + 1];
        if (src[i + 2] > coverage) coverage = src[i + 2];
        unsigned char fg[4], bg[4] = {0, 0, 0, 0};
        Premultiplied(argb, coverage, fg);
        // A background of 0 means no panel, leaving the text alone on transparency. Otherwise the
        // panel fills the margins too, as coverage is 0 there.
        if (background) Premultiplied(background, 255, bg);
        // The text over the panel, premultiplied: fg + bg * (1 - fg alpha).
        for (int c = 0; c < 4; c++)
            out->Pixels[i + c] = static_cast<unsigned char>(fg[c] + bg[c] * (255 - fg[3]) / 255);
    }
    // The old objects go back in first, since a bitmap or font should not be deleted while
    // selected. The bitmap's bits go with it, so this must follow the copying.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
}
