// Pictures (image_codec.h) through Qt's image readers and its PNG writer.
#include "platform/image/image_codec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

bool DecodeImage(const unsigned char *bytes, std::size_t size, const char *suffix,
                 RgbaImage *out) {
    QByteArray data(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImage img = QImageReader(&buffer, QByteArray(suffix ? suffix : "")).read();
    // The suffix only leads the first read; if that gives nothing, the bytes are read again from
    // their start with no format named.
    if (img.isNull())
        img = QImage::fromData(data);
    if (img.isNull())
        return false;
    // Fixes the memory order at R, G, B, A on every machine, four bytes a pixel.
    img.convertTo(QImage::Format_RGBA8888);
    out->Width = img.width();
    out->Height = img.height();
    const std::size_t row = static_cast<std::size_t>(img.width()) * 4;
    out->Pixels.resize(row * static_cast<std::size_t>(img.height()));
    // Rows are packed without gaps: at width 3 a row is 12 bytes and row 2 starts at byte 24.
    for (int y = 0; y < img.height(); y++)
        std::memcpy(out->Pixels.data() + row * static_cast<std::size_t>(y), img.constScanLine(y),
                    row);
    return true;
}

bool EncodePng(const RgbaImage &image, bool alpha, std::vector<unsigned char> *png) {
    // The QImage borrows the pixels without copying them, so they must outlive it; RGBX leaves the
    // alpha out of the PNG.
    const QImage img(image.Pixels.data(), image.Width, image.Height, image.Width * 4,
                     alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, "PNG"))
        return false;
    png->assign(bytes.constBegin(), bytes.constEnd());
    return true;
}
