// Pictures (image_codec.h) on Windows: decoded by the system's Windows Imaging Component
// (BMP, PNG, JPEG, GIF, TIFF, ICO), written as PNG with zlib, which the X reader links anyway.
#include "platform/image/image_codec.h"

#include <windows.h>
#include <wincodec.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

// Takes the pointer by reference: a null one is skipped, and a released one is left null so it
// can't be released twice.
template <class T> void Release(T *&p) {
    if (p) p->Release();
    p = nullptr;
}

// PNG stores its numbers high byte first: 258 is appended as 00 00 01 02, whatever the machine's
// byte order.
void PutBig32(std::vector<unsigned char> *out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<unsigned char>(v >> shift));
}

// Appends one PNG chunk: length, four-letter type, data, checksum. The length counts the data
// alone, while the CRC covers type and data, so an empty chunk such as IEND has length 0 and a CRC
// over its four type bytes.
void PutChunk(std::vector<unsigned char> *out, const char *type, const unsigned char *data,
              std::size_t size) {
    PutBig32(out, static_cast<std::uint32_t>(size));
    // Kept as an offset, since the inserts below may move the vector's storage.
    const std::size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    if (size) out->insert(out->end(), data, data + size);
    const uLong crc = crc32(0, out->data() + start, static_cast<uInt>(size + 4));
    PutBig32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool DecodeImage(const unsigned char *bytes, std::size_t size, const char *, RgbaImage *out) {
    // WIC reads the format from the bytes; the name's suffix is not needed.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory *factory = nullptr;
    IWICStream *stream = nullptr;
    IWICBitmapDecoder *decoder = nullptr;
    IWICBitmapFrameDecode *frame = nullptr;
    IWICFormatConverter *converter = nullptr;
    UINT w = 0, h = 0;
    // The chain stops at the first step that fails, leaving the later pointers null for the
    // releases below. The stream reads the caller's bytes in place, so they must outlive it; it is
    // released before the return. Only the first frame of a picture with several is decoded.
    bool ok = size <= 0x7FFFFFFF &&
              SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IWICImagingFactory,
                                         reinterpret_cast<void **>(&factory))) &&
              SUCCEEDED(factory->CreateStream(&stream)) &&
              SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE *>(bytes),
                                                     static_cast<DWORD>(size))) &&
              SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr,
                                                         WICDecodeMetadataCacheOnDemand,
                                                         &decoder)) &&
              SUCCEEDED(decoder->GetFrame(0, &frame)) &&
              SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
              SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA,
                                              WICBitmapDitherTypeNone, nullptr, 0,
                                              WICBitmapPaletteTypeCustom)) &&
              SUCCEEDED(converter->GetSize(&w, &h)) && w > 0 && h > 0 && w < 65536 && h < 65536;
    if (ok) {
        // Up to here a failure leaves out untouched; once CopyPixels has been tried, its size and
        // pixels are changed even when false is returned.
        out->Width = static_cast<int>(w);
        out->Height = static_cast<int>(h);
        out->Pixels.resize(static_cast<std::size_t>(w) * h * 4);
        // Rows are packed without padding: a width of 100 gives a stride of 400 bytes.
        ok = SUCCEEDED(converter->CopyPixels(nullptr, w * 4,
                                             static_cast<UINT>(out->Pixels.size()),
                                             out->Pixels.data()));
        // BGRA to RGBA.
        for (std::size_t i = 0; ok && i < out->Pixels.size(); i += 4)
            std::swap(out->Pixels[i], out->Pixels[i + 2]);
    }
    Release(converter);
    Release(frame);
    Release(decoder);
    Release(stream);
    Release(factory);
    // An already initialised thread gives S_FALSE, which counts as success and must be balanced
    // too; a failed call must not be. The WIC objects go first, while COM is still up.
    if (SUCCEEDED(init)) CoUninitialize();
    return ok;
}

// Expects Pixels to hold Width * Height * 4 bytes in RGBA order; without alpha each fourth byte is
// dropped. png is replaced only once compression has succeeded.
bool EncodePng(const RgbaImage &image, bool alpha, std::vector<unsigned char> *png) {
    if (image.Width <= 0 || image.Height <= 0) return false;
    const std::size_t channels = alpha ? 4 : 3;
    // Each row is led by its filter byte: 2 pixels of RGB take 2 * 3 + 1 = 7 bytes.
    const std::size_t row = static_cast<std::size_t>(image.Width) * channels + 1;
    std::vector<unsigned char> raw(row * static_cast<std::size_t>(image.Height));
    for (int y = 0; y < image.Height; y++) {
        unsigned char *dst = raw.data() + row * static_cast<std::size_t>(y);
        const unsigned char *src = image.Pixels.data() + static_cast<std::size_t>(y) * image.Width * 4;
        *dst++ = 0;  // no filter
        for (int x = 0; x < image.Width; x++, src += 4) {
            std::memcpy(dst, src, channels);
            dst += channels;
        }
    }
    // Goes in as the buffer's capacity and comes back as the compressed length, which is what IDAT
    // is written with.
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> idat(packed);
    if (compress2(idat.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->assign(signature, signature + 8);
    std::vector<unsigned char> header;
    PutBig32(&header, static_cast<std::uint32_t>(image.Width));
    PutBig32(&header, static_cast<std::uint32_t>(image.Height));
    // 8 bits per channel, RGBA (6) or RGB (2), deflate, adaptive filtering, no interlace.
    const unsigned char rest[5] = {8, static_cast<unsigned char>(alpha ? 6 : 2), 0, 0, 0};
    header.insert(header.end(), rest, rest + 5);
    PutChunk(png, "IHDR", header.data(), header.size());
    PutChunk(png, "IDAT", idat.data(), packed);
    PutChunk(png, "IEND", nullptr, 0);
    return true;
}
