// The overlay font's text (text_raster.h) drawn by Qt's painter.
#include "platform/gl/text_raster.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstring>

void RasteriseText(const char *text, int pixelHeight, int weight, std::uint32_t argb,
                   std::uint32_t background, int margin, RgbaImage *out) {
    QFont font;
    // A size in pixels, not points, keeps the text independent of the screen's resolution.
    font.setPixelSize(pixelHeight);
    // Win32 weights run 100..1000 in steps of 100 as Qt's do; 1000 is clamped to Black.
    font.setWeight(static_cast<QFont::Weight>(weight > 900 ? 900 : (weight < 100 ? 100 : weight)));
    const QString s = QString::fromUtf8(text);
    const QFontMetrics fm(font);
    // Measured with the same alignment flags as the drawing below, so both lay the text out alike.
    const QRect box = fm.boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop, s);
    // QRect's right() is left + width - 1, so a box from 0 that is 30 wide gives 29 + 2 = 31, one
    // column spare. Empty text still gets one pixel.
    const int w = box.width() > 0 ? box.right() + 2 : 1;
    const int h = box.height() > 0 ? box.bottom() + 2 : 1;
    // The colours handed out stay multiplied by their alpha, since the rows are copied
    // unconverted.
    QImage img(w + 2 * margin, h + 2 * margin, QImage::Format_RGBA8888_Premultiplied);
    // A background of 0 means none.
    img.fill(background ? QColor::fromRgba(background) : QColor(Qt::transparent));
    QPainter p(&img);
    p.setFont(font);
    p.setPen(QColor::fromRgba(argb));
    p.drawText(QRect(margin, margin, w, h), Qt::AlignLeft | Qt::AlignTop, s);
    p.end();
    out->Width = img.width();
    out->Height = img.height();
    const std::size_t row = static_cast<std::size_t>(img.width()) * 4;
    out->Pixels.resize(row * static_cast<std::size_t>(img.height()));
    for (int y = 0; y < img.height(); y++)
        std::memcpy(out->Pixels.data() + row * static_cast<std::size_t>(y), img.constScanLine(y),
                    row);
}
