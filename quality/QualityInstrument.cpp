// SPDX-License-Identifier: GPL-3.0-or-later
// kalvio-quality: how each photo looks after Kalvio and after plain
// libjpeg-turbo, measured against the photo's own upright sRGB pixels.
//
// For every photo named: Kalvio's default output (the block filter at quality
// 75), and plain progressive, Huffman-optimized JPEGs of the same pixels at
// qualities 20 to 95, each decoded and scored with butteraugli (libjxl: the
// 3-norm and the maximum; lower is closer) and SSIM on luma (higher is
// closer). Then the bytes plain JPEG needs for Kalvio's 3-norm, interpolated
// on its quality curve, against Kalvio's bytes.
#include "engine/JpegEncoder.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/SourceRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <jxl/butteraugli.h>
#include <jxl/thread_parallel_runner.h>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <vector>

using namespace kalvio;

namespace
{

struct Score {
    double norm3 = 0;
    double max = 0;
    double ssim = 0;
};

struct Point {
    int quality = 0;
    qint64 bytes = 0;
    Score score;
};

// Packed 8-bit RGB rows, the layout butteraugli takes.
std::vector<uint8_t> packedRgb(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> out(size_t(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(out.data() + size_t(y) * rgb.width() * 3, rgb.constScanLine(y),
                    size_t(rgb.width()) * 3);
    }
    return out;
}

cv::Mat luma(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat out(rgb.height(), rgb.width(), CV_32F);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        auto* row = out.ptr<float>(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3) {
            row[x] = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        }
    }
    return out;
}

// SSIM of two luma planes: Gaussian window of 11 with sigma 1.5, the usual
// constants for 8-bit values.
double ssim(const cv::Mat& a, const cv::Mat& b)
{
    constexpr double c1 = (0.01 * 255) * (0.01 * 255);
    constexpr double c2 = (0.03 * 255) * (0.03 * 255);
    const cv::Size window(11, 11);
    cv::Mat muA, muB, aa, bb, ab;
    cv::GaussianBlur(a, muA, window, 1.5);
    cv::GaussianBlur(b, muB, window, 1.5);
    cv::GaussianBlur(a.mul(a), aa, window, 1.5);
    cv::GaussianBlur(b.mul(b), bb, window, 1.5);
    cv::GaussianBlur(a.mul(b), ab, window, 1.5);
    const cv::Mat muAA = muA.mul(muA);
    const cv::Mat muBB = muB.mul(muB);
    const cv::Mat muAB = muA.mul(muB);
    const cv::Mat numerator = (2 * muAB + c1).mul(2 * (ab - muAB) + c2);
    const cv::Mat denominator = (muAA + muBB + c1).mul((aa - muAA) + (bb - muBB) + c2);
    cv::Mat map;
    cv::divide(numerator, denominator, map);
    return cv::mean(map)[0];
}

class Scorer
{
public:
    Scorer()
        : mRunner(JxlThreadParallelRunnerCreate(nullptr,
                                                JxlThreadParallelRunnerDefaultNumWorkerThreads())),
          mApi(JxlButteraugliApiCreate(nullptr))
    {
        JxlButteraugliApiSetParallelRunner(mApi, JxlThreadParallelRunner, mRunner);
    }
    ~Scorer()
    {
        JxlButteraugliApiDestroy(mApi);
        JxlThreadParallelRunnerDestroy(mRunner);
    }
    Scorer(const Scorer&) = delete;
    Scorer& operator=(const Scorer&) = delete;

    void setReference(const QImage& reference)
    {
        mSize = reference.size();
        mReference = packedRgb(reference);
        mReferenceLuma = luma(reference);
    }

    std::optional<Score> score(const QImage& distorted) const
    {
        if (distorted.size() != mSize) {
            return std::nullopt;
        }
        const std::vector<uint8_t> pixels = packedRgb(distorted);
        const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        JxlButteraugliResult* result = JxlButteraugliCompute(
            mApi, uint32_t(mSize.width()), uint32_t(mSize.height()), &format, mReference.data(),
            mReference.size(), &format, pixels.data(), pixels.size());
        if (result == nullptr) {
            return std::nullopt;
        }
        Score s;
        s.norm3 = JxlButteraugliResultGetDistance(result, 3.0f);
        s.max = JxlButteraugliResultGetMaxDistance(result);
        JxlButteraugliResultDestroy(result);
        s.ssim = ssim(mReferenceLuma, luma(distorted));
        return s;
    }

private:
    void* mRunner;
    JxlButteraugliApi* mApi;
    QSize mSize;
    std::vector<uint8_t> mReference;
    cv::Mat mReferenceLuma;
};

// Bytes plain JPEG needs for the 3-norm `target`, from the curve's two points
// around it; nothing outside the curve.
std::optional<double> bytesForScore(const std::vector<Point>& curve, double target)
{
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const Point& worse = curve[i]; // lower quality, higher distance
        const Point& better = curve[i + 1];
        const double hi = worse.score.norm3;
        const double lo = better.score.norm3;
        if (target <= hi && target >= lo && hi > lo) {
            const double t = (hi - target) / (hi - lo);
            return double(worse.bytes) + t * double(better.bytes - worse.bytes);
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList photos = app.arguments().mid(1);
    if (photos.isEmpty()) {
        std::fprintf(stderr, "Usage: kalvio-quality PHOTO...\n");
        return 2;
    }
    QTemporaryDir work;
    Scorer scorer;
    double kalvioTotal = 0;
    double plainTotal = 0;
    int compared = 0;
    std::printf("%-34s %10s %7s %7s %7s | %12s %8s\n", "photo", "Kalvio B", "3-norm", "max", "SSIM",
                "plain B same", "ratio");
    for (const QString& photo : photos) {
        const RenderResult render = SourceRenderer::render(photo, false);
        if (render.bitmap.isNull()) {
            std::printf("%-34s cannot be read: %s\n", qPrintable(QFileInfo(photo).fileName()),
                        qPrintable(render.error));
            continue;
        }
        const QImage reference = render.bitmap.convertToFormat(QImage::Format_RGB888);
        scorer.setReference(reference);

        OptimizeSettings settings;
        settings.outputFolder = work.path();
        const PhotoOutcome outcome = BatchRunner::optimizePhoto(photo, settings);
        const std::optional<Score> kalvio =
            outcome.failed() ? std::nullopt
                             : scorer.score(SourceRenderer::decodeUpright(outcome.output));
        if (!kalvio) {
            std::printf("%-34s no output to score\n", qPrintable(QFileInfo(photo).fileName()));
            continue;
        }
        QFile::remove(outcome.output);

        std::vector<Point> curve;
        const QImage bgr = reference.rgbSwapped();
        const cv::Mat pixels(bgr.height(), bgr.width(), CV_8UC3,
                             const_cast<uchar*>(bgr.constBits()), size_t(bgr.bytesPerLine()));
        for (int quality = 20; quality <= 95; quality += 5) {
            std::vector<uint8_t> bytes;
            if (!encodeJpeg(pixels, quality, true, true, bytes)) {
                continue;
            }
            QImage decoded;
            decoded.loadFromData(bytes.data(), int(bytes.size()), "JPEG");
            if (const std::optional<Score> s = scorer.score(decoded)) {
                curve.push_back({quality, qint64(bytes.size()), *s});
            }
        }
        const std::optional<double> plain = bytesForScore(curve, kalvio->norm3);
        std::printf("%-34s %10lld %7.3f %7.3f %7.4f | ", qPrintable(QFileInfo(photo).fileName()),
                    static_cast<long long>(outcome.after), kalvio->norm3, kalvio->max,
                    kalvio->ssim);
        if (plain) {
            std::printf("%12.0f %8.3f\n", *plain, double(outcome.after) / *plain);
            kalvioTotal += double(outcome.after);
            plainTotal += *plain;
            ++compared;
        } else {
            std::printf("%12s\n", "off the curve");
        }
        for (const Point& p : curve) {
            std::printf("    plain q%-3d %10lld %7.3f %7.3f %7.4f\n", p.quality,
                        static_cast<long long>(p.bytes), p.score.norm3, p.score.max, p.score.ssim);
        }
    }
    if (compared > 0) {
        std::printf("total over %d photos: Kalvio %.0f bytes, plain JPEG at the same 3-norm %.0f "
                    "bytes, Kalvio / plain = %.3f\n",
                    compared, kalvioTotal, plainTotal, kalvioTotal / plainTotal);
    }
    return 0;
}
