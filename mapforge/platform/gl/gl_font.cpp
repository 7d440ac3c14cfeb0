// The overlay font (ID3DXFont): text rasterised by the shell (text_raster.h) into a texture,
// drawn as one quad.
#include "platform/gl/gl_local.h"
#include "platform/gl/text_raster.h"

#include <string>

// A font object holds one rasterised string at a time and draws it as a single textured quad over
// the finished scene. FontDrawTextAt compares the requested text and colour with those stored here
// and calls Rasterise only when they differ or no texture exists, so repeating the same text costs
// just the quad. Device is borrowed, while Texture belongs to the font.
struct OverlayFont {
    GLDevice *Device;
    int Height, Weight;
    GLTexture *Texture;  // the rasterised text, rebuilt when text or colours change
    std::string Text;
    std::uint32_t Colour;
    std::uint32_t Background;  // 0: no panel behind the text
    int TextWidth, TextHeight;
};

// The space around the text on a panel.
constexpr int PanelMargin = 6;

// The empty braces zero every field, so Texture starts null and the first draw must rasterise, and
// Background starts at 0, meaning no panel.
OverlayFont *FontCreate(GLDevice *dev, int height, int weight) {
    OverlayFont *font = new OverlayFont{};
    font->Device = dev;
    font->Height = height;
    font->Weight = weight;
    return font;
}

static void Rasterise(OverlayFont *font, const char *text, std::uint32_t argb) {
    const int margin = font->Background ? PanelMargin : 0;
    RgbaImage img;
    RasteriseText(text, font->Height, font->Weight, argb, font->Background, margin, &img);
    TextureRelease(font->Texture);
    GLDevice *dev = font->Device;
    // The device's current texture is put back after TextureCreate, so refreshing the text does
    // not change which texture the caller has selected.
    GLTexture *keep = dev->Texture;
    font->Texture = TextureCreate(dev, img.Pixels.data(), img.Width, img.Height);
    dev->Texture = keep;
    font->TextWidth = img.Width;
    font->TextHeight = img.Height;
    font->Text = text;
    font->Colour = argb;
}

void FontSetBackground(OverlayFont *font, std::uint32_t argb) {
    if (font->Background == argb)
        return;
    font->Background = argb;
    // FontDrawTextAt does not compare the background, so dropping the texture is what makes the
    // next draw rasterise again with the new panel.
    TextureRelease(font->Texture);
    font->Texture = nullptr;
}

void FontDrawText(OverlayFont *font, const char *text, std::uint32_t argb) {
    FontDrawTextAt(font, 0, 0, text, argb);
}

void FontDrawTextAt(OverlayFont *font, int x, int y, const char *text, std::uint32_t argb) {
    GLDevice *dev = font->Device;
    GLFunctions *gl = dev->gl;
    if (!gl)
        return;
    // The comparison with a std::string needs text to be non-null; an empty string is allowed.
    if (!font->Texture || argb != font->Colour || font->Text != text)
        Rasterise(font, text, argb);
    GLTexture *tex = font->Texture;
    if (tex->Generation != dev->Generation)
        UploadTexture(tex);

    // One textured quad in back-buffer pixels, the way the font's sprite draws its glyphs.
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    // Bottom is the buffer height and top is 0, so y grows downward: text of 100 by 30 at (10, 20)
    // covers x 10 to 110 and y 20 to 50.
    gl->glOrtho(0, dev->Param.BackBufferWidth, dev->Param.BackBufferHeight, 0, -1, 1);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the raster is premultiplied
    gl->glBindTexture(GL_TEXTURE_2D, tex->Name);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glEnable(GL_TEXTURE_2D);
    gl->glColor4f(1, 1, 1, 1);
    float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    float x1 = x0 + static_cast<float>(font->TextWidth);
    float y1 = y0 + static_cast<float>(font->TextHeight);
    gl->glBegin(GL_QUADS);
    gl->glTexCoord2f(0, 0), gl->glVertex2f(x0, y0);
    gl->glTexCoord2f(1, 0), gl->glVertex2f(x1, y0);
    gl->glTexCoord2f(1, 1), gl->glVertex2f(x1, y1);
    gl->glTexCoord2f(0, 1), gl->glVertex2f(x0, y1);
    gl->glEnd();
    ApplyAll(dev);
}

void FontRelease(OverlayFont *font) {
    if (!font)
        return;
    TextureRelease(font->Texture);
    delete font;
}
