// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/HeifEncoder.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace kalvio
{

namespace
{

// Every libheif object an encode makes belongs to a unique_ptr with one of these deleters, so an
// early return in any step frees what the earlier steps made. An encode copies the picture into a
// heif_image, compresses it into the context, attaches the EXIF block to the resulting handle and
// then has the context written into a byte array. The raw pointers libheif fills in are wrapped as
// soon as the call that made them succeeds.
struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct OptionsDeleter {
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextDeleter>;
using ImagePtr = std::unique_ptr<heif_image, ImageDeleter>;

// Plugins (the x265 encoder among them) load once for the process; libheif
// counts heif_init calls and we never deinit, as other threads may still
// decode or encode until exit.
void initialiseLibheif()
{
    // A function-local static runs its initialiser once even when several threads arrive together,
    // and latecomers wait for it to end. The value itself is not used.
    [[maybe_unused]] static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
}

// True means the step failed, and *error then reads "<step>: <message>". On success *error is left
// as it was, so calls can be chained with one error string.
bool failed(const heif_error& err, const char* step, QString* error)
{
    if (err.code == heif_error_Ok) {
        return false;
    }
    *error = QStringLiteral("%1: %2").arg(QLatin1String(step),
                                          QString::fromUtf8(err.message ? err.message : "?"));
    return true;
}

// The picture as premultiplied RGBA bytes in memory order; the renderer's
// bitmaps already are, so they are not copied.
QImage asPremultipliedRgba(const QImage& picture)
{
    return picture.format() == QImage::Format_RGBA8888_Premultiplied
               ? picture
               : picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// One row into the interleaved plane: RGB, or RGBA no longer premultiplied.
void copyRow(const uint8_t* src, uint8_t* dst, int width, bool alpha)
{
    // dst moves on by three bytes a pixel without alpha and by four with it, while src always
    // moves by four.
    for (int x = 0; x < width; ++x, src += 4) {
        const unsigned a = src[3];
        // Dividing by alpha undoes the premultiplying, and adding a / 2 rounds to nearest: a
        // stored 64 at alpha 128 gives (16320 + 64) / 128 = 128. A stored colour above its alpha
        // would come out over 255, hence the min. Alpha 0 is handled apart, as it would divide by
        // zero.
        for (int c = 0; c < 3; ++c) {
            *dst++ = !alpha || a == 255 ? src[c]
                     : a == 0           ? 0
                                        : uint8_t(std::min(255u, (src[c] * 255u + a / 2) / a));
        }
        if (alpha) {
            *dst++ = uint8_t(a);
        }
    }
}

ImagePtr toHeifImage(const QImage& picture, QString* error)
{
    const QImage rgba = asPremultipliedRgba(picture);
    // Decides the layout for the whole image: the chroma given to libheif and the bytes copyRow
    // writes per pixel must both follow this one flag.
    const bool alpha = HeifEncoder::hasTransparency(rgba);
    const int w = rgba.width();
    const int h = rgba.height();
    heif_image* raw = nullptr;
    if (failed(heif_image_create(w, h, heif_colorspace_RGB,
                                 alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                 &raw),
               "heif_image_create", error)) {
        return nullptr;
    }
    // Owned from here on; raw stays in use below only as a plain pointer to the same image.
    ImagePtr image(raw);
    if (failed(heif_image_add_plane(raw, heif_channel_interleaved, w, h, 8), "heif_image_add_plane",
               error)) {
        return nullptr;
    }
    // libheif may pad its rows, so each row starts at a multiple of the stride it reports, not of
    // w * 3 or w * 4. The product is taken in qsizetype because it can pass the range of int for a
    // very large picture.
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y) {
        copyRow(rgba.constScanLine(y), plane + qsizetype(stride) * y, w, alpha);
    }
    return image;
}

// The caller owns the returned encoder. Until then no smart pointer holds it, so the preset's
// failure path releases it by hand.
heif_encoder* makeEncoder(heif_context* context, QString* error)
{
    heif_encoder* encoder = nullptr;
    if (failed(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder),
               "no HEVC encoder", error)) {
        return nullptr;
    }
    if (failed(heif_encoder_set_parameter_string(encoder, "preset", HeifEncoder::kX265Preset),
               "x265 preset", error)) {
        heif_encoder_release(encoder);
        return nullptr;
    }
    return encoder;
}

bool encodeInto(heif_context* context, const heif_image* image, const QByteArray& exif,
                QString* error)
{
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(makeEncoder(context, error));
    if (!encoder) {
        return false;
    }
    std::unique_ptr<heif_encoding_options, OptionsDeleter> options(heif_encoding_options_alloc());
    // The handle names the image just encoded in the context; the EXIF call needs it to know which
    // image the block describes, so that step can only follow the encode.
    heif_image_handle* rawHandle = nullptr;
    if (failed(heif_context_encode_image(context, image, encoder.get(), options.get(), &rawHandle),
               "heif_context_encode_image", error)) {
        return false;
    }
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    // An empty block counts as success and attaches nothing.
    return exif.isEmpty() || !failed(heif_context_add_exif_metadata(
                                         context, handle.get(), exif.constData(), int(exif.size())),
                                     "heif_context_add_exif_metadata", error);
}

// libheif calls this from heif_context_write with the QByteArray passed there as userdata. It
// appends, so the output is complete even if it arrives in several pieces.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

QByteArray HeifEncoder::encode(const QImage& picture, const QByteArray& exif, QString* error)
{
    if (picture.isNull()) {
        *error = QStringLiteral("no picture");
        return {};
    }
    initialiseLibheif();
    ContextPtr context(heif_context_alloc());
    ImagePtr image = toHeifImage(picture, error);
    if (!context || !image || !encodeInto(context.get(), image.get(), exif, error)) {
        return {};
    }
    QByteArray bytes;
    // The 1 is the version of the writer interface, which has just the write callback.
    heif_writer writer{1, &appendBytes};
    // Bytes already appended are dropped on failure, since callers tell failure by an empty
    // result.
    if (failed(heif_context_write(context.get(), &writer, &bytes), "heif_context_write", error)) {
        return {};
    }
    return bytes;
}

bool HeifEncoder::hasTransparency(const QImage& picture)
{
    // Formats without an alpha channel are answered without converting or scanning.
    if (!picture.hasAlphaChannel()) {
        return false;
    }
    const QImage rgba = asPremultipliedRgba(picture);
    for (int y = 0; y < rgba.height(); ++y) {
        const uint8_t* line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            // Alpha is the fourth byte of each pixel. The first value under 255 settles it, so
            // only a fully opaque picture is scanned to the end.
            if (line[4 * x + 3] != 255) {
                return true;
            }
        }
    }
    return false;
}

} // namespace kalvio
