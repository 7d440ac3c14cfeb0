// The overlay font (ID3DXFont): text rasterised by Qt into a texture, drawn as one quad.
#include "platform/gl_local.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstring>

struct OverlayFont {
    GLDevice *Device;
    QFont Font;
    GLTexture *Texture;  // the rasterised text, rebuilt when text or colour change
    char Text[256];
    std::uint32_t Colour;
    int TextWidth, TextHeight;
};

// Value-initialisation leaves Texture null, so the first FontDrawText rasterises whatever its text
// is, and it zeroes Text, whose last byte RasteriseText never writes. The caller ends the font
// with FontRelease.
OverlayFont *FontCreate(GLDevice *dev, int height, int weight) {
    OverlayFont *font = new OverlayFont{};
    font->Device = dev;
    font->Font.setPixelSize(height);
    // Win32 weights run 100..1000 in steps of 100 as Qt's do; 1000 is clamped to Black.
    font->Font.setWeight(static_cast<QFont::Weight>(weight > 900 ? 900 : (weight < 100 ? 100 : weight)));
    return font;
}

static void RasteriseText(OverlayFont *font, const char *text, std::uint32_t argb) {
    QString s = QString::fromUtf8(text);
    QFontMetrics fm(font->Font);
    QRect box = fm.boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop, s);
    // right() is x + width - 1, so + 2 leaves a spare column: a box at x 0 with width 10 gives w =
    // 11. An empty box still gives a 1 x 1 image.
    int w = box.width() > 0 ? box.right() + 2 : 1;
    int h = box.height() > 0 ? box.bottom() + 2 : 1;
    QImage img(w, h, QImage::Format_RGBA8888_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(font->Font);
    // argb is 0xAARRGGBB; the premultiplied image holds 0x80FF0000 as about (128, 0, 0, 128), the
    // form the GL_ONE blend in FontDrawText needs.
    p.setPen(QColor::fromRgba(argb));
    p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop, s);
    p.end();
    TextureRelease(font->Texture);
    GLDevice *dev = font->Device;
    // The device's current texture is put back after TextureCreate, so rebuilding the text does
    // not change the caller's selection.
    GLTexture *keep = dev->Texture;
    font->Texture = TextureCreate(dev, img.constBits(), w, h);
    dev->Texture = keep;
    font->TextWidth = w;
    font->TextHeight = h;
    std::strncpy(font->Text, text, sizeof font->Text - 1);
    font->Colour = argb;
}

void FontDrawText(OverlayFont *font, const char *text, std::uint32_t argb) {
    GLDevice *dev = font->Device;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    if (!gl)
        return;
    if (!font->Texture || argb != font->Colour ||
        std::strncmp(text, font->Text, sizeof font->Text - 1) != 0)
        RasteriseText(font, text, argb);
    GLTexture *tex = font->Texture;
    // A texture stamped with another generation than the device's is uploaded again before its
    // Name is bound.
    if (tex->Generation != dev->Generation)
        UploadTexture(tex);

    // One textured quad in back-buffer pixels, the way the font's sprite draws its glyphs.
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    // Bottom is the height and top is 0, so y grows downwards and the image's first row lands at
    // the top.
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
    float w = static_cast<float>(font->TextWidth), h = static_cast<float>(font->TextHeight);
    gl->glBegin(GL_QUADS);
    gl->glTexCoord2f(0, 0), gl->glVertex2f(0, 0);
    gl->glTexCoord2f(1, 0), gl->glVertex2f(w, 0);
    gl->glTexCoord2f(1, 1), gl->glVertex2f(w, h);
    gl->glTexCoord2f(0, 1), gl->glVertex2f(0, h);
    gl->glEnd();
    // The calls above changed matrices, blending and texture state directly in GL, so the device's
    // state is applied again for later drawing.
    ApplyAll(dev);
}

void FontRelease(OverlayFont *font) {
    if (!font)
        return;
    TextureRelease(font->Texture);
    delete font;
}
