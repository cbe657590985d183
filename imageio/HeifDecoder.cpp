// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/HeifDecoder.h"

#include <QFile>
#include <dlfcn.h>
#include <libheif/heif.h>
#include <mutex>

namespace kalvio
{

namespace
{

// libheif is loaded when the first HEIF file is opened, not when the program
// starts: it brings the HEVC and AV1 codec libraries with it, whose loading
// and set-up would otherwise cost every start of the command-line tool,
// HEIF or not.
#define KALVIO_HEIF_FUNCTIONS(X)                                                                   \
    X(heif_context_alloc)                                                                          \
    X(heif_context_free)                                                                           \
    X(heif_context_get_primary_image_handle)                                                       \
    X(heif_context_read_from_file)                                                                 \
    X(heif_decode_image)                                                                           \
    X(heif_decoding_options_alloc)                                                                 \
    X(heif_decoding_options_free)                                                                  \
    X(heif_image_get_height)                                                                       \
    X(heif_image_get_plane_readonly)                                                               \
    X(heif_image_get_width)                                                                        \
    X(heif_image_handle_get_height)                                                                \
    X(heif_image_handle_get_luma_bits_per_pixel)                                                   \
    X(heif_image_handle_get_raw_color_profile)                                                     \
    X(heif_image_handle_get_raw_color_profile_size)                                                \
    X(heif_image_handle_get_width)                                                                 \
    X(heif_image_handle_has_alpha_channel)                                                         \
    X(heif_image_handle_release)                                                                   \
    X(heif_image_release)                                                                          \
    X(heif_init)

// Decodes the primary image of a HEIF file to 8-bit RGB or RGBA through function pointers looked
// up in libheif at run time. Every call into the library goes through api(), whose table all
// decoders share, while the context and the image handle belong to one decoder. readHeader and
// decode both begin with openPrimary, which keeps the handle once it has one, so either may come
// first. iccProfile has no such step and needs the handle to be there. decode passes libheif's
// interleaved image to toQImage, which copies the pixels, so the result does not depend on
// libheif's memory.
struct Libheif {
// decltype takes each pointer's type from the declaration in heif.h, so the list above needs names
// only. Its operand is not evaluated, so naming the function here does not make the program link
// against libheif.
#define KALVIO_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    KALVIO_HEIF_FUNCTIONS(KALVIO_HEIF_POINTER)
#undef KALVIO_HEIF_POINTER
    QString error; // why libheif is not there; empty when every function is
};

// Loaded once for the process, on first use, and never unloaded: decoders
// may run on any thread until exit. Plugins are loaded by heif_init; libheif
// counts its calls and we never deinit.
const Libheif& api()
{
    // C++ lets one thread initialise a local static while the others wait, so first calls from
    // several threads are in order. A failure is kept as well: after one failed load the same
    // error is given until the process ends.
    static const Libheif loaded = [] {
        Libheif lib;
        // RTLD_NOW resolves the library's symbols here, so a broken installation fails at this
        // line and not in the middle of a decode. RTLD_LOCAL keeps its symbols out of the lookups
        // of libraries loaded later.
        void* handle = ::dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            lib.error = QStringLiteral("HEIF support is not installed (%1)")
                            .arg(QString::fromLocal8Bit(::dlerror()));
            return lib;
        }
// The name serves both as the member and, as a string, as the symbol to look for. When several
// functions are missing, the error names the first in list order, because later ones find the
// error already set.
#define KALVIO_HEIF_RESOLVE(name)                                                                  \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                        \
    if (lib.name == nullptr && lib.error.isEmpty()) {                                              \
        lib.error = QStringLiteral("the installed libheif lacks " #name);                          \
    }
        KALVIO_HEIF_FUNCTIONS(KALVIO_HEIF_RESOLVE)
#undef KALVIO_HEIF_RESOLVE
        if (lib.error.isEmpty()) {
            // Called only when every pointer was found, since heif_init itself could be among the
            // missing ones.
            lib.heif_init(nullptr);
        }
        return lib;
    }();
    return loaded;
}

// The deleters reach libheif through the table too. unique_ptr does not call its deleter for a
// null pointer, so a decoder that failed because libheif is absent never runs into the table's
// null entries.
struct ContextDeleter {
    void operator()(heif_context* c) const { api().heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { api().heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { api().heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { api().heif_decoding_options_free(o); }
};

// libheif's own words are kept after the added explanation, and a null message becomes "unknown
// error". The text is copied into the QString, so it does not depend on the life of the
// heif_error.
QString heifMessage(const heif_error& err)
{
    const QString message =
        QString::fromUtf8(err.message != nullptr ? err.message : "unknown error");
    // libheif finds a cut-short file when a box or an extent points past its end.
    if (err.subcode == heif_suberror_End_of_data ||
        message.contains(QLatin1String("outside of file bounds"))) {
        return QStringLiteral("the file is incomplete: it ends before its data does; ") + message;
    }
    return message;
}

// alpha must match the chroma that decode asked for, since it sets the step between pixels to 4 or
// 3 bytes. The result is a null image when there is no plane, the size is not positive or the
// allocation fails.
QImage toQImage(const heif_image* image, bool alpha)
{
    int stride = 0;
    const uint8_t* plane =
        api().heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = api().heif_image_get_width(image, heif_channel_interleaved);
    const int h = api().heif_image_get_height(image, heif_channel_interleaved);
    if (plane == nullptr || w <= 0 || h <= 0) {
        return {};
    }
    QImage out(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) {
        return out;
    }
    const int step = alpha ? 4 : 3;
    for (int y = 0; y < h; ++y) {
        // Rows lie stride bytes apart, which may be more than the pixels need. An RGB row of 5
        // pixels holds 15 bytes, but with a stride of 16 row 2 starts at byte 32, not 30. The cast
        // makes the product 64-bit on 64-bit systems, so large images do not overflow an int.
        const uint8_t* src = plane + qsizetype(stride) * y;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x, src += step) {
            // qRgba builds the native 32-bit value 0xAARRGGBB that both QImage formats use,
            // whatever the byte order of the machine. The bytes 10, 20, 30 without alpha become
            // 0xFF0A141E.
            dst[x] = qRgba(src[0], src[1], src[2], alpha ? src[3] : 255);
        }
    }
    return out;
}

} // namespace

// Members are destroyed in reverse order, so the handle is released before the context it came
// from. Keep them in this order.
struct HeifDecoder::Impl {
    QString path;
    std::unique_ptr<heif_context, ContextDeleter> context;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle;
};

// Nothing is opened here; a missing file or library shows at the first readHeader or decode.
HeifDecoder::HeifDecoder(const QString& path) : mImpl(std::make_unique<Impl>())
{
    mImpl->path = path;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
HeifDecoder::~HeifDecoder() = default;

// The handle is stored as the last step, so a handle that is set means the file was opened in
// full. After a failure it stays null and the next call starts again.
bool HeifDecoder::openPrimary(QString* error)
{
    if (mImpl->handle) {
        return true;
    }
    // This test must come before any call through the table, whose pointers may be null when error
    // is set.
    if (!api().error.isEmpty()) {
        return fail(error, api().error);
    }
    // reset also frees the context that an earlier failed attempt left behind.
    mImpl->context.reset(api().heif_context_alloc());
    const QByteArray name = QFile::encodeName(mImpl->path);
    heif_error err =
        api().heif_context_read_from_file(mImpl->context.get(), name.constData(), nullptr);
    if (err.code != heif_error_Ok) {
        return fail(error,
                    QStringLiteral("the HEIF file cannot be read (%1)").arg(heifMessage(err)));
    }
    heif_image_handle* handle = nullptr;
    err = api().heif_context_get_primary_image_handle(mImpl->context.get(), &handle);
    if (err.code != heif_error_Ok || handle == nullptr) {
        return fail(
            error, QStringLiteral("the HEIF file has no primary image (%1)").arg(heifMessage(err)));
    }
    mImpl->handle.reset(handle);
    return true;
}

// Asks for the size first, then has a buffer of that size filled. A failed read gives an empty
// array just as a missing profile does, so it does not make the header or the decode fail.
QByteArray HeifDecoder::iccProfile() const
{
    const size_t size = api().heif_image_handle_get_raw_color_profile_size(mImpl->handle.get());
    if (size == 0) {
        return {};
    }
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    const heif_error err =
        api().heif_image_handle_get_raw_color_profile(mImpl->handle.get(), icc.data());
    return err.code == heif_error_Ok ? icc : QByteArray();
}

bool HeifDecoder::readHeader(ImageHeader& header, QString* error)
{
    if (!openPrimary(error)) {
        return false;
    }
    const heif_image_handle* handle = mImpl->handle.get();
    header.size = QSize(api().heif_image_handle_get_width(handle),
                        api().heif_image_handle_get_height(handle));
    header.model = ColorModel::RGB;
    // The depth of the stored image, not of the result: a 10-bit file reports 10 here although
    // decode gives 8 bits per sample.
    header.bitsPerSample = api().heif_image_handle_get_luma_bits_per_pixel(handle);
    header.hasAlpha = api().heif_image_handle_has_alpha_channel(handle) != 0;
    header.iccProfile = iccProfile();
    // Not 0, which would leave the choice to the EXIF data: a tag of 6 there would ask for a
    // quarter turn of pixels that libheif has already turned.
    header.orientation = 1;
    return true;
}

bool HeifDecoder::decode(DecodedImage& out, QString* error)
{
    if (!openPrimary(error)) {
        return false;
    }
    const bool alpha = api().heif_image_handle_has_alpha_channel(mImpl->handle.get()) != 0;
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        api().heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    const heif_error err = api().heif_decode_image(
        mImpl->handle.get(), &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    // Takes ownership before the error check, so the image is released on every way out.
    std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    if (err.code != heif_error_Ok || !image) {
        return fail(error,
                    QStringLiteral("the HEIF image cannot be decoded (%1)").arg(heifMessage(err)));
    }
    QImage pixels = toQImage(image.get(), alpha);
    if (pixels.isNull()) {
        return fail(error, QStringLiteral("not enough memory for the image"));
    }
    // out is written only from here on, after the last step that can fail, so a failed decode
    // leaves it as it was. The width and height are read before the pixels are moved away.
    out.iccProfile = iccProfile();
    out.model = ColorModel::RGB;
    out.components = 3;
    out.alphaInfo = alpha ? kAlphaLast : kAlphaNone;
    out.width = pixels.width();
    out.height = pixels.height();
    out.image = std::move(pixels);
    return true;
}

} // namespace kalvio
