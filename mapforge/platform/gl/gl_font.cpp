// The overlay font (ID3DXFont): text rasterised by Qt into a texture, drawn as one quad.
#include "platform/gl/gl_local.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <string>

struct OverlayFont {
    GLDevice *Device;
    QFont Font;
    GLTexture *Texture;  // the rasterised text, rebuilt when text or colours change
    std::string Text;
    std::uint32_t Colour;
    std::uint32_t Background;  // 0: no panel behind the text
    int TextWidth, TextHeight;
};

// The space around the text on a panel.
constexpr int PanelMargin = 6;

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
    int w = box.width() > 0 ? box.right() + 2 : 1;
    int h = box.height() > 0 ? box.bottom() + 2 : 1;
    const int margin = font->Background ? PanelMargin : 0;
    QImage img(w + 2 * margin, h + 2 * margin, QImage::Format_RGBA8888_Premultiplied);
    img.fill(font->Background ? QColor::fromRgba(font->Background) : QColor(Qt::transparent));
    QPainter p(&img);
    p.setFont(font->Font);
    p.setPen(QColor::fromRgba(argb));
    p.drawText(QRect(margin, margin, w, h), Qt::AlignLeft | Qt::AlignTop, s);
    p.end();
    w += 2 * margin;
    h += 2 * margin;
    TextureRelease(font->Texture);
    GLDevice *dev = font->Device;
    GLTexture *keep = dev->Texture;
    font->Texture = TextureCreate(dev, img.constBits(), w, h);
    dev->Texture = keep;
    font->TextWidth = w;
    font->TextHeight = h;
    font->Text = text;
    font->Colour = argb;
}

void FontSetBackground(OverlayFont *font, std::uint32_t argb) {
    if (font->Background == argb)
        return;
    font->Background = argb;
    TextureRelease(font->Texture);
    font->Texture = nullptr;
}

void FontDrawText(OverlayFont *font, const char *text, std::uint32_t argb) {
    FontDrawTextAt(font, 0, 0, text, argb);
}

void FontDrawTextAt(OverlayFont *font, int x, int y, const char *text, std::uint32_t argb) {
    GLDevice *dev = font->Device;
    QOpenGLFunctions_2_1 *gl = dev->gl;
    if (!gl)
        return;
    if (!font->Texture || argb != font->Colour || font->Text != text)
        RasteriseText(font, text, argb);
    GLTexture *tex = font->Texture;
    if (tex->Generation != dev->Generation)
        UploadTexture(tex);

    // One textured quad in back-buffer pixels, the way the font's sprite draws its glyphs.
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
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
