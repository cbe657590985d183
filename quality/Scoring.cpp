// SPDX-License-Identifier: GPL-3.0-or-later
#include "quality/Scoring.h"

#include "engine/LookEncoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <opencv2/imgproc.hpp>

namespace kalvio::quality
{
namespace
{

// Measures how far a picture is from a reference with butteraugli, SSIM and, when a program is
// given, SSIMULACRA, then reads values between measured points off curves. A Scorer keeps the
// reference and its luma plane, so setReference has to come before score or scoreJpeg. scoreJpeg
// decodes, hands the pixels to score and adds the outside program's figure. The curve functions
// share interpolate, and Peer asks them about both of its curves and keeps the lower answer.
cv::Mat luma(const engine::Image& bgr)
{
    // The Mat wraps the image's own pixels without copying, stride included; the const_cast is
    // only for the constructor, as cvtColor just reads them.
    const cv::Mat pixels(bgr.height(), bgr.width(), CV_8UC3, const_cast<uint8_t*>(bgr.data()),
                         size_t(bgr.stride()));
    cv::Mat grey;
    cv::cvtColor(pixels, grey, cv::COLOR_BGR2GRAY);
    cv::Mat out;
    grey.convertTo(out, CV_32F);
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
    // Blurred squares and products minus the products of the blurred means give the local
    // variances and covariance. Two equal planes make numerator and denominator the same, so the
    // mean is 1.
    const cv::Mat numerator = (2 * muAB + c1).mul(2 * (ab - muAB) + c2);
    const cv::Mat denominator = (muAA + muBB + c1).mul((aa - muAA) + (bb - muBB) + c2);
    cv::Mat map;
    cv::divide(numerator, denominator, map);
    return cv::mean(map)[0];
}

// Linear between the two points of `curve` whose `x` lie around `at`.
template <typename X, typename Y>
std::optional<double> interpolate(const Curve& curve, double at, X x, Y y)
{
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const double a = x(curve[i]);
        const double b = x(curve[i + 1]);
        // Curves may rise or fall along x. A flat pair is skipped, as it would divide by zero.
        // With 3-norms 2.0 and 1.0 at 100000 and 200000 bytes, a target of 1.5 gives (1.5 - 2.0) /
        // (1.0 - 2.0) = 0.5, so 150000 bytes.
        if (a == b || at < std::min(a, b) || at > std::max(a, b)) {
            continue;
        }
        const double ya = y(curve[i]);
        const double yb = y(curve[i + 1]);
        // A negative value is the -1 of a score that was not obtained; blending it in would give a
        // false figure.
        if (ya < 0 || yb < 0) {
            return std::nullopt;
        }
        return ya + (at - a) / (b - a) * (yb - ya);
    }
    return std::nullopt;
}

template <typename Pick>
std::optional<double> bestOf(std::optional<double> a, std::optional<double> b, Pick pick)
{
    if (a && b) {
        return pick(*a, *b);
    }
    return a ? a : b;
}

} // namespace

Scorer::Scorer(QString ssimulacra, QString workFolder)
    : mButteraugli{engine::ButteraugliScorer(2, kDisplays[0]),
                   engine::ButteraugliScorer(2, kDisplays[1])},
      mSsimulacra(std::move(ssimulacra)), mWorkFolder(std::move(workFolder))
{
}

bool Scorer::setReference(const engine::Image& reference)
{
    mReference = reference;
    mReferenceLuma = luma(reference);
    if (mSsimulacra.isEmpty()) {
        return true;
    }
    const QImage image(reference.data(), reference.width(), reference.height(),
                       qsizetype(reference.stride()), QImage::Format_BGR888);
    return image.save(QDir(mWorkFolder).filePath("reference.png"));
}

std::optional<Score> Scorer::score(const engine::Image& distorted) const
{
    Score out;
    for (size_t d = 0; d < kDisplayCount; ++d) {
        const std::optional<engine::ButteraugliScore> b =
            mButteraugli[d].score(mReference, distorted);
        // One failed display voids the whole score, so a caller gets no half-filled norm3.
        if (!b) {
            return std::nullopt;
        }
        out.norm3[d] = b->norm3;
        if (d == 0) {
            out.max = b->max;
        }
    }
    out.ssim = ssim(mReferenceLuma, luma(distorted));
    return out;
}

std::optional<Score> Scorer::scoreJpeg(const std::vector<uint8_t>& bytes) const
{
    engine::Image decoded;
    if (!engine::decodeJpeg(bytes, decoded)) {
        return std::nullopt;
    }
    std::optional<Score> out = score(decoded);
    if (out && hasSsimulacra()) {
        out->ssimulacra = ssimulacraOf(bytes);
    }
    return out;
}

// Writes to one fixed file name that each call overwrites, so calls sharing a work folder must not
// overlap.
double Scorer::ssimulacraOf(const std::vector<uint8_t>& jpeg) const
{
    const QString path = QDir(mWorkFolder).filePath("scored.jpg");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size())) !=
            qint64(jpeg.size())) {
        return -1;
    }
    // Closing flushes the buffered bytes before the other process opens the file.
    file.close();
    QProcess run;
    run.start(mSsimulacra, {QDir(mWorkFolder).filePath("reference.png"), path});
    // Waits up to ten minutes; a program that cannot start also ends here. The exit code means
    // something only after a normal exit, hence the order.
    if (!run.waitForFinished(600'000) || run.exitStatus() != QProcess::NormalExit ||
        run.exitCode() != 0) {
        return -1;
    }
    bool ok = false;
    const double value = QString::fromUtf8(run.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? value : -1;
}

std::optional<double> bytesForLook(const Curve& curve, size_t display, double target)
{
    return interpolate(
        curve, target, [display](const Point& p) { return p.score.norm3[display]; },
        [](const Point& p) { return p.bytes; });
}

std::optional<double> ssimulacraAtBytes(const Curve& curve, double bytes)
{
    return interpolate(
        curve, bytes, [](const Point& p) { return p.bytes; },
        [](const Point& p) { return p.score.ssimulacra; });
}

std::optional<double> Peer::bytesForLook(size_t display, double target) const
{
    // The qualifier is needed: inside Peer the member of the same name hides the free function.
    return bestOf(quality::bytesForLook(halfColour, display, target),
                  quality::bytesForLook(fullColour, display, target),
                  [](double a, double b) { return std::min(a, b); });
}

std::optional<double> Peer::ssimulacraAtBytes(double bytes) const
{
    return bestOf(quality::ssimulacraAtBytes(halfColour, bytes),
                  quality::ssimulacraAtBytes(fullColour, bytes),
                  [](double a, double b) { return std::min(a, b); });
}

} // namespace kalvio::quality
