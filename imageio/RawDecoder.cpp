// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/RawDecoder.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <libraw/libraw.h>
#include <new>
#include <vector>

namespace kalvio
{
namespace
{

// LibRaw (with the numerics libraries it pulls in) is opened on the first raw
// file, not at every start of the programs: most batches hold none, and most
// runs of the tool are one photo. Its C interface, so that no C++ symbol of
// it is needed at link time.
#define KALVIO_LIBRAW_FUNCTIONS(X)                                                                 \
    X(libraw_init)                                                                                 \
    X(libraw_close)                                                                                \
    X(libraw_open_file)                                                                            \
    X(libraw_unpack)                                                                               \
    X(libraw_dcraw_process)                                                                        \
    X(libraw_dcraw_make_mem_image)                                                                 \
    X(libraw_dcraw_clear_mem)                                                                      \
    X(libraw_recycle)                                                                              \
    X(libraw_strerror)                                                                             \
    X(libraw_set_dataerror_handler)

struct Libraw {
#define KALVIO_LIBRAW_POINTER(name) decltype(&::name) name = nullptr;
    KALVIO_LIBRAW_FUNCTIONS(KALVIO_LIBRAW_POINTER)
#undef KALVIO_LIBRAW_POINTER
    QString error; // why LibRaw is not there; empty when every function is
};

// Loaded once for the process and never unloaded: decoders may run on any
// thread until exit.
const Libraw& api()
{
    static const Libraw loaded = [] {
        Libraw lib;
        void* handle = ::dlopen("libraw_r.so.20", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            lib.error = QStringLiteral("camera raw support is not installed (%1)")
                            .arg(QString::fromLocal8Bit(::dlerror()));
            return lib;
        }
#define KALVIO_LIBRAW_RESOLVE(name)                                                                \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                        \
    if (lib.name == nullptr && lib.error.isEmpty()) {                                              \
        lib.error = QStringLiteral("the installed LibRaw lacks " #name);                           \
    }
        KALVIO_LIBRAW_FUNCTIONS(KALVIO_LIBRAW_RESOLVE)
#undef KALVIO_LIBRAW_RESOLVE
        return lib;
    }();
    return loaded;
}

struct RawDataCloser {
    void operator()(libraw_data_t* data) const { api().libraw_close(data); }
};

} // namespace

struct RawDecoder::Impl {
    QString path;
    std::unique_ptr<libraw_data_t, RawDataCloser> raw;
    bool opened = false;
    int dataErrors = 0; // reads of the image data that failed or ran past the end
};

namespace
{

QString librawMessage(int code)
{
    return QString::fromLatin1(api().libraw_strerror(code));
}

struct MemImageDeleter {
    void operator()(libraw_processed_image_t* image) const { api().libraw_dcraw_clear_mem(image); }
};
using MemImage = std::unique_ptr<libraw_processed_image_t, MemImageDeleter>;

QImage toQImage(const libraw_processed_image_t& mem)
{
    const int w = mem.width;
    const int h = mem.height;
    const bool gray = mem.colors == 1;
    QImage image(w, h, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    const qsizetype stride = qsizetype(w) * mem.colors;
    for (int y = 0; y < h; ++y) {
        const uchar* src = mem.data + stride * y;
        if (gray) {
            std::memcpy(image.scanLine(y), src, size_t(w));
            continue;
        }
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x, src += 3) {
            dst[x] = qRgb(src[0], src[1], src[2]);
        }
    }
    return image;
}

// LibRaw fills what it cannot read with nothing and carries on; it says so
// here.
void countDataError(void* data, const char*, const int)
{
    ++*static_cast<int*>(data);
}

// Whether every pixel of `image` is the same: what a raw file without image
// data develops to.
bool isUniform(const QImage& image)
{
    if (image.isNull()) {
        return true;
    }
    const qsizetype rowBytes = qsizetype(image.width()) * image.depth() / 8;
    const uchar* first = image.constScanLine(0);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (qsizetype x = 0; x < rowBytes; ++x) {
            if (row[x] != first[x % (image.depth() / 8)]) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool RawDecoder::holdsNoPicture(const QImage& image, int dataErrors)
{
    if (isUniform(image)) {
        return true;
    }
    if (dataErrors == 0) {
        return false;
    }
    // A file whose image data could not be read develops to one colour with
    // a few stray pixels (the demosaic's edges, the reads that did land):
    // when nearly all of it is within a few levels of one colour, there was
    // nothing to show. A real photo, however dark or foggy, is never that flat.
    constexpr int kBins = 64; // levels / 4 per channel
    std::vector<quint32> histogram(size_t(kBins) * kBins * kBins, 0);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = row[x];
            ++histogram[(size_t(qRed(p) >> 2) * kBins + size_t(qGreen(p) >> 2)) * kBins +
                        size_t(qBlue(p) >> 2)];
        }
    }
    const auto peak =
        size_t(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    const int r0 = int(peak / (kBins * kBins));
    const int g0 = int(peak / kBins % kBins);
    const int b0 = int(peak % kBins);
    quint64 near = 0;
    for (int r = std::max(r0 - 1, 0); r <= std::min(r0 + 1, kBins - 1); ++r) {
        for (int g = std::max(g0 - 1, 0); g <= std::min(g0 + 1, kBins - 1); ++g) {
            for (int b = std::max(b0 - 1, 0); b <= std::min(b0 + 1, kBins - 1); ++b) {
                near += histogram[(size_t(r) * kBins + size_t(g)) * kBins + size_t(b)];
            }
        }
    }
    const quint64 pixels = quint64(rgb.width()) * quint64(rgb.height());
    return near * 100 >= pixels * 99;
}

RawDecoder::RawDecoder(const QString& path) : mImpl(std::make_unique<Impl>())
{
    mImpl->path = path;
    const Libraw& lib = api();
    if (!lib.error.isEmpty()) {
        return; // openFile says why
    }
    mImpl->raw.reset(lib.libraw_init(0));
    if (!mImpl->raw) {
        return;
    }
    lib.libraw_set_dataerror_handler(mImpl->raw.get(), countDataError, &mImpl->dataErrors);
    libraw_output_params_t& params = mImpl->raw->params;
    params.user_flip = 0;     // stored orientation; the renderer turns it
    params.use_camera_wb = 1; // as the camera saw it, not dcraw's daylight
    params.output_color = 1;  // sRGB
    params.output_bps = 8;
}

RawDecoder::~RawDecoder() = default;

int RawDecoder::orientationFromFlip(int flip)
{
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 0;
    }
}

bool RawDecoder::openFile(QString* error)
{
    if (mImpl->opened) {
        return true;
    }
    if (!api().error.isEmpty()) {
        return fail(error,
                    QStringLiteral("the camera raw file cannot be read (%1)").arg(api().error));
    }
    if (!mImpl->raw) {
        return fail(error, QStringLiteral("not enough memory for the image"));
    }
    const QByteArray name = QFile::encodeName(mImpl->path);
    const int rc = api().libraw_open_file(mImpl->raw.get(), name.constData());
    if (rc != LIBRAW_SUCCESS) {
        return fail(
            error,
            QStringLiteral("the camera raw file cannot be read (%1)").arg(librawMessage(rc)));
    }
    mImpl->opened = true;
    return true;
}

bool RawDecoder::readHeader(ImageHeader& header, QString* error)
{
    try {
        if (!openFile(error)) {
            return false;
        }
    } catch (const std::exception& e) {
        return fail(error, QStringLiteral("the camera raw file cannot be read (%1)")
                               .arg(QString::fromLocal8Bit(e.what())));
    }
    const libraw_image_sizes_t& sizes = mImpl->raw->sizes;
    header.size = QSize(sizes.width, sizes.height);
    header.model = mImpl->raw->idata.colors == 1 ? ColorModel::Gray : ColorModel::RGB;
    header.bitsPerSample = 8;
    header.orientation = orientationFromFlip(sizes.flip);
    return true;
}

bool RawDecoder::develop(QImage& image, QString* error)
{
    mImpl->dataErrors = 0;
    const Libraw& lib = api();
    int rc = lib.libraw_unpack(mImpl->raw.get());
    if (rc == LIBRAW_SUCCESS) {
        rc = lib.libraw_dcraw_process(mImpl->raw.get());
    }
    if (rc != LIBRAW_SUCCESS) {
        return fail(
            error,
            QStringLiteral("the camera raw data cannot be decoded (%1)").arg(librawMessage(rc)));
    }
    MemImage mem(lib.libraw_dcraw_make_mem_image(mImpl->raw.get(), &rc));
    if (!mem || rc != LIBRAW_SUCCESS) {
        return fail(
            error,
            QStringLiteral("the camera raw picture cannot be made (%1)").arg(librawMessage(rc)));
    }
    if (mem->type != LIBRAW_IMAGE_BITMAP || mem->bits != 8 ||
        (mem->colors != 3 && mem->colors != 1)) {
        return fail(error, QStringLiteral("the camera raw picture has an unexpected layout"));
    }
    lib.libraw_recycle(mImpl->raw.get()); // the raw data is no longer needed; lowers the peak
    mImpl->opened = false;
    image = toQImage(*mem);
    if (image.isNull()) {
        return fail(error, QStringLiteral("not enough memory for the image"));
    }
    if (holdsNoPicture(image, mImpl->dataErrors)) {
        return fail(error, QStringLiteral("the camera raw file holds no picture: its image data "
                                          "is missing"));
    }
    return true;
}

bool RawDecoder::decode(DecodedImage& out, QString* error)
{
    QImage image;
    try {
        if (!openFile(error) || !develop(image, error)) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        return fail(error, QStringLiteral("not enough memory for the image"));
    } catch (const std::exception& e) {
        return fail(error, QStringLiteral("the camera raw data cannot be decoded (%1)")
                               .arg(QString::fromLocal8Bit(e.what())));
    }
    out.model = image.format() == QImage::Format_Grayscale8 ? ColorModel::Gray : ColorModel::RGB;
    out.components = out.model == ColorModel::Gray ? 1 : 3;
    out.alphaInfo = kAlphaNone;
    out.width = image.width();
    out.height = image.height();
    out.image = std::move(image);
    if (mImpl->dataErrors > 0) {
        out.warning = QStringLiteral("the camera raw data is damaged or cut short; parts of the "
                                     "picture may be wrong");
    }
    return true;
}

} // namespace kalvio
