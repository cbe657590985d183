// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/JpegDecoder.h"

#include <QSysInfo>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <jpeglib.h>

#include <jerror.h>

namespace kalvio
{

namespace
{

// libjpeg reports fatal errors through error_exit, which must not return; we
// jump back to the decoding function. A truncated file is only a warning to
// libjpeg, but decoding it would hand on a picture whose lower part is grey,
// so that warning ends decoding too.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The first warning of damaged data libjpeg got past, and how many.
    char warning[JMSG_LENGTH_MAX];
    int warnings;
};

void errorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level)
{
    if (level != -1) {
        return; // trace messages
    }
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
        errorExit(cinfo);
    }
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (manager->warnings++ == 0) {
        (*cinfo->err->format_message)(cinfo, manager->warning);
    }
}

void outputMessage(j_common_ptr) {}

// Each scan of a progressive JPEG is a pass over the whole picture, and the
// format allows thousands of them in a small file: minutes of work for
// nothing. Encoders write a handful (libjpeg's most thorough script has 10,
// optimized scripts a few dozen); beyond this the file is refused.
constexpr int kMaxScans = 500;

void limitScans(j_common_ptr cinfo)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number <= kMaxScans) {
        return;
    }
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(manager->message, sizeof manager->message,
                  "it has more than %d progressive scans, far more than an encoder writes; "
                  "it is not decoded",
                  kMaxScans);
    std::longjmp(manager->jump, 1);
}

// One decompressor with its error manager, destroyed on every way out.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager error{};
    jpeg_progress_mgr progress{};

    Decompressor()
    {
        cinfo.err = jpeg_std_error(&error.pub);
        progress.progress_monitor = limitScans;
        error.pub.error_exit = errorExit;
        error.pub.emit_message = emitMessage;
        error.pub.output_message = outputMessage;
        error.message[0] = '\0';
        error.warning[0] = '\0';
        error.warnings = 0;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

ColorModel modelOf(const jpeg_decompress_struct& cinfo)
{
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        return ColorModel::Gray;
    case JCS_CMYK:
    case JCS_YCCK:
        return ColorModel::CMYK;
    default:
        return ColorModel::RGB;
    }
}

// Everything between setjmp and the end of decoding lives in cinfo or in
// `out`, which outlive the jump, so no destructor is skipped.
bool readHeaderInto(Decompressor& d, const uchar* data, qint64 size, ImageHeader& header)
{
    if (setjmp(d.error.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.progress = &d.progress; // creating the decompressor clears it
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d.cinfo, TRUE);
    header.size = QSize(int(d.cinfo.image_width), int(d.cinfo.image_height));
    header.model = modelOf(d.cinfo);
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&d.cinfo, &icc, &iccLength) && icc != nullptr) {
        header.iccProfile = QByteArray(reinterpret_cast<const char*>(icc), int(iccLength));
        std::free(icc);
    }
    return true;
}

J_COLOR_SPACE outputSpace(ColorModel model)
{
    if (model == ColorModel::Gray) {
        return JCS_GRAYSCALE;
    }
    if (model == ColorModel::CMYK) {
        return JCS_CMYK;
    }
    // Straight into QImage::Format_RGB32's memory order, alpha 0xFF.
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
}

QImage::Format imageFormat(ColorModel model)
{
    if (model == ColorModel::Gray) {
        return QImage::Format_Grayscale8;
    }
    return model == ColorModel::CMYK ? QImage::Format_RGBA8888 : QImage::Format_RGB32;
}

bool decodeInto(Decompressor& d, const uchar* data, qint64 size, QImage& image)
{
    if (setjmp(d.error.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.progress = &d.progress; // creating the decompressor clears it
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    const ColorModel model = modelOf(d.cinfo);
    d.cinfo.out_color_space = outputSpace(model);
    d.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d.cinfo);
    image = QImage(int(d.cinfo.output_width), int(d.cinfo.output_height), imageFormat(model));
    if (image.isNull()) {
        std::snprintf(d.error.message, sizeof d.error.message, "not enough memory for the image");
        return false;
    }
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = image.scanLine(int(d.cinfo.output_scanline));
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// Photoshop writes CMYK JPEGs with inverted samples and marks them with its
// APP14 marker; keep one convention (0 = no ink) for everyone downstream.
void normaliseCmyk(QImage& image, bool adobeInverted)
{
    if (!adobeInverted) {
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (qsizetype i = 0, n = qsizetype(image.width()) * 4; i < n; ++i) {
            row[i] = uchar(255 - row[i]);
        }
    }
}

} // namespace

JpegDecoder::JpegDecoder(const QString& path) : mFile(path) {}

JpegDecoder::~JpegDecoder() = default;

bool JpegDecoder::readFile(QString* error)
{
    if (mData != nullptr) {
        return true;
    }
    if (!mFile.open(QIODevice::ReadOnly)) {
        return fail(error,
                    QStringLiteral("the file cannot be opened: %1").arg(mFile.errorString()));
    }
    // Mapped only when no one can shorten it (the source's sealed copy):
    // a mapped file that another program shortens meanwhile kills the process
    // (SIGBUS) on the first access past its new end. Anything else is read.
    const int seals = ::fcntl(mFile.handle(), F_GET_SEALS);
    if (seals != -1 && (seals & F_SEAL_SHRINK) != 0 && mFile.size() > 0) {
        if (const uchar* mapped = mFile.map(0, mFile.size())) {
            mData = mapped;
            mSize = mFile.size();
            return true;
        }
    }
    mBuffer = mFile.readAll();
    if (mFile.error() != QFileDevice::NoError) {
        return fail(error, QStringLiteral("the file cannot be read: %1").arg(mFile.errorString()));
    }
    mData = reinterpret_cast<const uchar*>(mBuffer.constData());
    mSize = mBuffer.size();
    return true;
}

bool JpegDecoder::readHeader(ImageHeader& header, QString* error)
{
    if (!readFile(error)) {
        return false;
    }
    Decompressor d;
    if (!readHeaderInto(d, mData, mSize, header)) {
        return fail(error, QStringLiteral("the JPEG header cannot be read (%1)")
                               .arg(QString::fromLocal8Bit(d.error.message)));
    }
    return true;
}

bool JpegDecoder::decode(DecodedImage& out, QString* error)
{
    if (!readFile(error)) {
        return false;
    }
    Decompressor d;
    QImage image;
    if (!decodeInto(d, mData, mSize, image)) {
        const bool truncated = d.error.pub.msg_code == JWRN_JPEG_EOF;
        // libjpeg's own words for a cut-short file ("Premature end of JPEG
        // file") would only say the same again.
        return fail(error, truncated ? QStringLiteral("the JPEG file is incomplete: it ends "
                                                      "before its picture does")
                                     : QStringLiteral("the JPEG data cannot be decoded (%1)")
                                           .arg(QString::fromLocal8Bit(d.error.message)));
    }
    out.model = modelOf(d.cinfo);
    if (out.model == ColorModel::CMYK) {
        normaliseCmyk(image, d.cinfo.saw_Adobe_marker);
    }
    out.components = out.model == ColorModel::Gray ? 1 : (out.model == ColorModel::CMYK ? 4 : 3);
    out.alphaInfo = kAlphaNone;
    out.width = image.width();
    out.height = image.height();
    out.image = std::move(image);
    if (d.error.warnings > 0) {
        out.warning = QStringLiteral("the JPEG data is damaged (%1); parts of the picture may "
                                     "be wrong")
                          .arg(QString::fromLocal8Bit(d.error.warning));
    }
    return true;
}

} // namespace kalvio
