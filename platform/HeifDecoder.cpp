#include "platform/HeifDecoder.h"

#include <QFile>
#include <libheif/heif.h>
#include <mutex>

namespace kalvio
{

namespace
{

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// Plugins are loaded once for the process; libheif counts heif_init calls and
// we never deinit, as decoders may run on any thread until exit.
void initialiseLibheif()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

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

QImage toQImage(const heif_image* image, bool alpha)
{
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    if (plane == nullptr || w <= 0 || h <= 0) {
        return {};
    }
    QImage out(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) {
        return out;
    }
    const int step = alpha ? 4 : 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = plane + qsizetype(stride) * y;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x, src += step) {
            dst[x] = qRgba(src[0], src[1], src[2], alpha ? src[3] : 255);
        }
    }
    return out;
}

} // namespace

struct HeifDecoder::Impl {
    QString path;
    std::unique_ptr<heif_context, ContextDeleter> context;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle;
};

HeifDecoder::HeifDecoder(const QString& path) : mImpl(std::make_unique<Impl>())
{
    mImpl->path = path;
    initialiseLibheif();
}

HeifDecoder::~HeifDecoder() = default;

bool HeifDecoder::openPrimary(QString* error)
{
    if (mImpl->handle) {
        return true;
    }
    mImpl->context.reset(heif_context_alloc());
    const QByteArray name = QFile::encodeName(mImpl->path);
    heif_error err = heif_context_read_from_file(mImpl->context.get(), name.constData(), nullptr);
    if (err.code != heif_error_Ok) {
        return fail(error,
                    QStringLiteral("the HEIF file cannot be read (%1)").arg(heifMessage(err)));
    }
    heif_image_handle* handle = nullptr;
    err = heif_context_get_primary_image_handle(mImpl->context.get(), &handle);
    if (err.code != heif_error_Ok || handle == nullptr) {
        return fail(
            error, QStringLiteral("the HEIF file has no primary image (%1)").arg(heifMessage(err)));
    }
    mImpl->handle.reset(handle);
    return true;
}

QByteArray HeifDecoder::iccProfile() const
{
    const size_t size = heif_image_handle_get_raw_color_profile_size(mImpl->handle.get());
    if (size == 0) {
        return {};
    }
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    const heif_error err = heif_image_handle_get_raw_color_profile(mImpl->handle.get(), icc.data());
    return err.code == heif_error_Ok ? icc : QByteArray();
}

bool HeifDecoder::readHeader(ImageHeader& header, QString* error)
{
    if (!openPrimary(error)) {
        return false;
    }
    const heif_image_handle* handle = mImpl->handle.get();
    header.size = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    header.model = ColorModel::RGB;
    header.bitsPerSample = heif_image_handle_get_luma_bits_per_pixel(handle);
    header.hasAlpha = heif_image_handle_has_alpha_channel(handle) != 0;
    header.iccProfile = iccProfile();
    header.orientation = 1;
    return true;
}

bool HeifDecoder::decode(DecodedImage& out, QString* error)
{
    if (!openPrimary(error)) {
        return false;
    }
    const bool alpha = heif_image_handle_has_alpha_channel(mImpl->handle.get()) != 0;
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    const heif_error err = heif_decode_image(
        mImpl->handle.get(), &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    if (err.code != heif_error_Ok || !image) {
        return fail(error,
                    QStringLiteral("the HEIF image cannot be decoded (%1)").arg(heifMessage(err)));
    }
    QImage pixels = toQImage(image.get(), alpha);
    if (pixels.isNull()) {
        return fail(error, QStringLiteral("not enough memory for the image"));
    }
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
