// SPDX-License-Identifier: GPL-3.0-or-later
// kalvio-quality: how each photo looks after Kalvio and after plain
// libjpeg-turbo, measured against the photo's own upright sRGB pixels.
//
// For every photo named: Kalvio's default output (the block filter at quality
// 75), the "same look, smallest file" encoding at the target look, and plain
// progressive, Huffman-optimized JPEGs of the same pixels at qualities 20 to
// 99, each decoded and scored with butteraugli (libjxl: the 3-norm and the
// maximum; lower is closer) and SSIM on luma (higher is closer). Then, for
// each of Kalvio's outputs, the bytes plain JPEG needs for its 3-norm,
// interpolated on plain JPEG's quality curve, against Kalvio's bytes.
//
// --sweep: the look encoder at fixed strengths instead of its search, and the
// bytes it saves over plain JPEG at equal 3-norms; for tuning the encoder.
#include "engine/Butteraugli.h"
#include "engine/JpegEncoder.h"
#include "engine/LookEncoder.h"
#include "engine/look/TileSample.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/SourceRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <vector>

using namespace kalvio;
using namespace kalvio::engine;

namespace
{

struct Score {
    double norm3 = 0;
    double max = 0;
    double ssim = 0;
};

struct Point {
    double setting = 0; // quality, or the look encoder's strength
    double bytes = 0;
    Score score;
};

cv::Mat bgrOf(const QImage& image)
{
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    cv::Mat out(bgr.height(), bgr.width(), CV_8UC3);
    for (int y = 0; y < bgr.height(); ++y) {
        std::memcpy(out.ptr(y), bgr.constScanLine(y), size_t(bgr.width()) * 3);
    }
    return out;
}

cv::Mat luma(const cv::Mat& bgr)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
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
    const cv::Mat numerator = (2 * muAB + c1).mul(2 * (ab - muAB) + c2);
    const cv::Mat denominator = (muAA + muBB + c1).mul((aa - muAA) + (bb - muBB) + c2);
    cv::Mat map;
    cv::divide(numerator, denominator, map);
    return cv::mean(map)[0];
}

class Scorer
{
public:
    Scorer() : mButteraugli(2) {}

    void setReference(const cv::Mat& reference)
    {
        mReference = reference;
        mReferenceLuma = luma(reference);
    }

    std::optional<Score> score(const cv::Mat& distorted) const
    {
        const std::optional<ButteraugliScore> b = mButteraugli.score(mReference, distorted);
        if (!b) {
            return std::nullopt;
        }
        return Score{b->norm3, b->max, ssim(mReferenceLuma, luma(distorted))};
    }

    std::optional<Score> scoreJpeg(const std::vector<uint8_t>& bytes) const
    {
        cv::Mat decoded;
        if (!decodeJpeg(bytes, decoded)) {
            return std::nullopt;
        }
        return score(decoded);
    }

private:
    ButteraugliScorer mButteraugli;
    cv::Mat mReference;
    cv::Mat mReferenceLuma;
};

// Bytes a curve needs for the 3-norm `target`, from its two points around it
// (points in order of falling 3-norm); nothing outside the curve.
std::optional<double> bytesForScore(const std::vector<Point>& curve, double target)
{
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const Point& worse = curve[i];
        const Point& better = curve[i + 1];
        const double hi = worse.score.norm3;
        const double lo = better.score.norm3;
        if (target <= hi && target >= lo && hi > lo) {
            const double t = (hi - target) / (hi - lo);
            return worse.bytes + t * (better.bytes - worse.bytes);
        }
    }
    return std::nullopt;
}

// Plain libjpeg-turbo's curve, progressive and Huffman-optimized, with
// colour at half resolution (its default, and what the common tools write)
// or at full resolution.
std::vector<Point> plainCurve(const Scorer& scorer, const cv::Mat& pixels, bool fullColour)
{
    std::vector<Point> curve;
    for (int quality : {20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 97, 99}) {
        std::vector<uint8_t> bytes;
        if (!encodeJpeg(pixels, quality, true, true, fullColour, bytes)) {
            continue;
        }
        if (const std::optional<Score> s = scorer.scoreJpeg(bytes)) {
            curve.push_back({double(quality), double(bytes.size()), *s});
        }
    }
    return curve;
}

// Against the fewer bytes of plain JPEG's two curves, and against its 4:2:0
// curve alone, which is what the common tools write.
struct Totals {
    double kalvio = 0;
    double plain = 0;
    int photos = 0;
    int offCurve = 0;
    double kalvioHalf = 0;
    double plainHalf = 0;
    int photosHalf = 0;
};

// Plain JPEG's two curves: half and full colour resolution.
struct Plain {
    std::vector<Point> halfColour;
    std::vector<Point> fullColour;
};

// The fewer bytes of either curve.
std::optional<double> bytesForScore(const Plain& plain, double target)
{
    const std::optional<double> half = bytesForScore(plain.halfColour, target);
    const std::optional<double> full = bytesForScore(plain.fullColour, target);
    if (half && full) {
        return std::min(*half, *full);
    }
    return half ? half : full;
}

void printRow(const char* what, double bytes, const Score& s, const Plain& plain, Totals& totals)
{
    const std::optional<double> same = bytesForScore(plain, s.norm3);
    const std::optional<double> half = bytesForScore(plain.halfColour, s.norm3);
    std::printf("  %-22s %10.0f %7.3f %7.3f %7.4f | ", what, bytes, s.norm3, s.max, s.ssim);
    if (same) {
        std::printf("%12.0f %7.3f", *same, bytes / *same);
        totals.kalvio += bytes;
        totals.plain += *same;
        ++totals.photos;
    } else {
        std::printf("%12s %7s", "off curves", "");
        ++totals.offCurve;
    }
    if (half) {
        std::printf(" | %12.0f %7.3f\n", *half, bytes / *half);
        totals.kalvioHalf += bytes;
        totals.plainHalf += *half;
        ++totals.photosHalf;
    } else {
        std::printf(" | %12s\n", "off the curve");
    }
}

void printTotal(const char* what, const Totals& t)
{
    if (t.photos == 0) {
        std::printf("%s: no photo on plain JPEG's curve\n", what);
        return;
    }
    std::printf("%-22s against plain JPEG, best of 4:2:0 and 4:4:4, at the same 3-norms: %d "
                "photos, Kalvio %.0f bytes, plain %.0f bytes, Kalvio / plain = %.3f (%+.1f %%)%s\n",
                what, t.photos, t.kalvio, t.plain, t.kalvio / t.plain,
                100.0 * (t.kalvio / t.plain - 1.0), t.offCurve > 0 ? "; some off the curves" : "");
    if (t.photosHalf > 0) {
        std::printf("%-22s against plain JPEG 4:2:0 (what the common tools write), at the same "
                    "3-norms: %d photos, Kalvio %.0f bytes, plain %.0f bytes, Kalvio / plain = "
                    "%.3f (%+.1f %%)\n",
                    what, t.photosHalf, t.kalvioHalf, t.plainHalf, t.kalvioHalf / t.plainHalf,
                    100.0 * (t.kalvioHalf / t.plainHalf - 1.0));
    }
}

// The look encoder at fixed settings over a range of strengths, against plain
// JPEG at the 3-norms it reaches.
void sweep(const Scorer& scorer, const cv::Mat& pixels, const Plain& plain,
           const LookSettings& base, Totals& totals)
{
    for (double strength : {0.15, 0.2, 0.27, 0.35, 0.45, 0.6}) {
        LookSettings settings = base;
        settings.strength = strength;
        std::vector<uint8_t> bytes;
        if (!encodeLookJpeg(pixels, settings, bytes)) {
            std::printf("  strength %.2f: cannot encode\n", strength);
            continue;
        }
        if (const std::optional<Score> s = scorer.scoreJpeg(bytes)) {
            char what[32];
            std::snprintf(what, sizeof what, "look s=%.2f", strength);
            printRow(what, double(bytes.size()), *s, plain, totals);
        }
    }
}

// What a sample of tiles predicts for the picture's look at `settings`, as
// the look encoder's search sees it; nothing for a picture it scores whole.
std::optional<double> tileEstimate(const look::TileSample& sample, const LookSettings& settings)
{
    std::vector<uint8_t> bytes;
    cv::Mat decoded;
    if (sample.cores.empty() || !encodeLookJpeg(sample.picture, settings, bytes) ||
        !decodeJpeg(bytes, decoded)) {
        return std::nullopt;
    }
    const std::optional<ButteraugliScore> score =
        ButteraugliScorer(2).score(sample.picture, decoded, sample.cores, sample.weights);
    return score ? std::optional(score->norm3) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList photos;
    bool sweeping = false;
    bool lookOnly = false; // the look encoder's search only: no curves, no default mode
    LookSettings sweepSettings;
    double target = kDefaultTargetLook;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--sweep") {
            sweeping = true;
        } else if (a == "--look-only") {
            lookOnly = true;
        } else if (a == "--full-colour") {
            sweepSettings.fullColour = true;
        } else if (a == "--target-look" && i + 1 < arguments.size()) {
            target = arguments[++i].toDouble();
        } else {
            photos << a;
        }
    }
    if (photos.isEmpty()) {
        std::fprintf(stderr, "Usage: kalvio-quality [--target-look D] [--sweep [--full-colour]] "
                             "PHOTO...\n");
        return 2;
    }
    QTemporaryDir work;
    Scorer scorer;
    Totals defaults;
    Totals looks;
    Totals sweeps;
    int overTarget = 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("  %-22s %10s %7s %7s %7s | %12s %7s | %12s %7s\n", "output", "bytes", "3-norm",
                "max", "SSIM", "plain best", "ratio", "plain 4:2:0", "ratio");
    for (const QString& photo : photos) {
        const QString name = QFileInfo(photo).fileName();
        const std::filesystem::path path = QFile::encodeName(photo).toStdString();
        const RenderResult render = SourceRenderer::render(path, false);
        if (render.bitmap.isNull()) {
            std::printf("%s cannot be read: %s\n", qPrintable(name), qPrintable(render.error));
            continue;
        }
        const cv::Mat pixels = bgrOf(render.bitmap);
        scorer.setReference(pixels);
        std::printf("%s (%dx%d)\n", qPrintable(name), pixels.cols, pixels.rows);
        const Plain plain =
            lookOnly ? Plain{}
                     : Plain{plainCurve(scorer, pixels, false), plainCurve(scorer, pixels, true)};

        if (sweeping) {
            sweep(scorer, pixels, plain, sweepSettings, sweeps);
            continue;
        }

        OptimizeSettings settings;
        settings.outputFolder = QFile::encodeName(work.path()).toStdString();
        QElapsedTimer clock;
        clock.start();
        const PhotoOutcome outcome =
            lookOnly ? PhotoOutcome{} : BatchRunner::optimizePhoto(path, settings);
        const double defaultSeconds = double(clock.nsecsElapsed()) / 1e9;
        std::optional<Score> kalvio;
        if (!outcome.failed()) {
            kalvio = scorer.score(bgrOf(SourceRenderer::decodeUpright(outcome.output)));
            std::error_code ignored;
            std::filesystem::remove(outcome.output, ignored);
        }
        if (kalvio) {
            printRow("Kalvio default", double(outcome.after), *kalvio, plain, defaults);
        } else if (!lookOnly) {
            std::printf("  Kalvio default: no output to score\n");
        }

        clock.restart();
        const std::optional<LookEncoding> look = encodeForLook(pixels, target);
        const double lookSeconds = double(clock.nsecsElapsed()) / 1e9;
        const std::optional<Score> lookScore =
            look ? scorer.scoreJpeg(look->bytes) : std::optional<Score>();
        if (lookScore) {
            char what[40];
            std::snprintf(what, sizeof what, "same look %.2f", target);
            printRow(what, double(look->bytes.size()), *lookScore, plain, looks);
            std::printf("  %-22s searched look %.3f (%s, %d probes), strength %.3f, %s colour; "
                        "%.2f s",
                        "", look->look, look->wholePictureScored ? "whole photo" : "tiles",
                        look->probes, look->settings.strength,
                        look->settings.fullColour ? "full" : "4:2:0", lookSeconds);
            if (!lookOnly) {
                std::printf(" (default mode %.2f s, %.2fx)", defaultSeconds,
                            lookSeconds / defaultSeconds);
            }
            std::printf("%s\n", lookScore->norm3 > target ? "  ABOVE THE TARGET" : "");
            if (!look->wholePictureScored) {
                // The same encoding as tiles spread evenly and as the tiles
                // the search chooses would each have predicted it.
                const std::optional<double> even =
                    tileEstimate(look::evenTiles(pixels), look->settings);
                const std::optional<double> chosen =
                    tileEstimate(look::lookTiles(pixels), look->settings);
                std::printf("  %-22s its look predicted by even tiles %.3f, by the search's "
                            "tiles %.3f\n",
                            "", even.value_or(-1), chosen.value_or(-1));
            }
            overTarget += lookScore->norm3 > target ? 1 : 0;
        } else {
            std::printf("  same look: no output to score\n");
        }
        for (const auto* curve : {&plain.halfColour, &plain.fullColour}) {
            for (const Point& p : *curve) {
                std::printf("    plain %s q%-3.0f %10.0f %7.3f %7.3f %7.4f\n",
                            curve == &plain.halfColour ? "4:2:0" : "4:4:4", p.setting, p.bytes,
                            p.score.norm3, p.score.max, p.score.ssim);
            }
        }
    }
    if (sweeping) {
        printTotal("look encoder, sweep", sweeps);
        return 0;
    }
    printTotal("default mode", defaults);
    printTotal("same look", looks);
    std::printf("same look: %d photos above the target %.2f\n", overTarget, target);
    return 0;
}
