// SPDX-License-Identifier: GPL-3.0-or-later
// kalvio-quality: how each photo looks after Kalvio and after the encoders
// people already use, measured against the photo's own upright sRGB pixels.
//
// For every photo named: Kalvio's default output (the block filter at quality
// 75) and the "same look, smallest file" encoding at each target look; and
// plain libjpeg-turbo and mozjpeg at qualities 20 to 99, at half and at full
// colour resolution. Each is decoded as a viewer decodes it and scored with
// butteraugli (libjxl's 3-norm: lower is closer) for a display of 255 nits,
// Kalvio's scale, and of 80 nits, butteraugli_main's; with SSIM on luma; and
// with SSIMULACRA when its program is given. Then, for each of Kalvio's
// outputs, the bytes each peer needs for the same 3-norm (the fewer of its two
// colour resolutions, interpolated on its quality curve) against Kalvio's, and
// mozjpeg's SSIMULACRA at Kalvio's bytes.
//
// --sweep: the look encoder at fixed strengths instead of its search; for
// tuning the encoder.
#include "engine/Butteraugli.h"
#include "engine/LookEncoder.h"
#include "engine/look/ScanScripts.h"
#include "engine/look/TileSample.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/SourceRenderer.h"
#include "quality/Peers.h"
#include "quality/Report.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

using namespace kalvio;
using namespace kalvio::engine;
using namespace kalvio::quality;

namespace
{

Image bgrOf(const QImage& image)
{
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    Image out(bgr.width(), bgr.height(), 3);
    for (int y = 0; y < bgr.height(); ++y) {
        std::memcpy(out.row(y), bgr.constScanLine(y), size_t(bgr.width()) * 3);
    }
    return out;
}

// What a sample of tiles predicts for the picture's look at `settings`, as
// the look encoder's search sees it; nothing for a picture it scores whole.
std::optional<double> tileEstimate(const look::TileSample& sample, const LookSettings& settings)
{
    std::vector<uint8_t> bytes;
    Image decoded;
    if (sample.cores.empty() || !encodeLookJpeg(sample.picture, settings, bytes) ||
        !decodeJpeg(bytes, decoded)) {
        return std::nullopt;
    }
    const std::optional<ButteraugliScore> score =
        ButteraugliScorer(2).score(sample.picture, decoded, sample.cores, sample.weights);
    return score ? std::optional(score->norm3) : std::nullopt;
}

struct Options {
    QStringList photos;
    bool sweeping = false;
    bool lookOnly = false; // the look encoder's search only: no peers, no default mode
    LookSettings sweepSettings;
    std::vector<double> targets;
    QString mozjpegScript;
    QString ssimulacra;
    QString curvesFolder; // where the peers' curves are kept between runs
};

std::optional<Options> parse(const QStringList& arguments)
{
    Options o;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--sweep") {
            o.sweeping = true;
        } else if (a == "--look-only") {
            o.lookOnly = true;
        } else if (a == "--full-colour") {
            o.sweepSettings.fullColour = true;
        } else if (a == "--target-look" && hasValue) {
            o.targets.push_back(arguments[++i].toDouble());
        } else if (a == "--mozjpeg" && hasValue) {
            o.mozjpegScript = arguments[++i];
        } else if (a == "--curves" && hasValue) {
            o.curvesFolder = arguments[++i];
        } else if (a == "--ssimulacra" && hasValue) {
            o.ssimulacra = arguments[++i];
        } else if (a.startsWith("--")) {
            return std::nullopt;
        } else {
            o.photos << a;
        }
    }
    if (o.targets.empty()) {
        o.targets = {1.0, 2.0};
    }
    if (o.photos.isEmpty()) {
        return std::nullopt;
    }
    return o;
}

// The look encoder's search at `target`: its row, how it searched and how
// long it took, and what tiles would have predicted.
void sameLook(const Options& options, const QString& name, const Image& pixels, double target,
              double defaultSeconds, const Scorer& scorer, const std::vector<Peer>& peers,
              Tally& tally, int& overTarget)
{
    QElapsedTimer clock;
    clock.start();
    const std::optional<LookEncoding> look = encodeForLook(pixels, target);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const std::optional<Score> score = look ? scorer.scoreJpeg(look->bytes) : std::nullopt;
    if (!score) {
        std::printf("  same look %.2f: no output to score\n", target);
        return;
    }
    tally.add(name, double(look->bytes.size()), *score, peers);
    std::printf("  %-18s searched look %.3f (%s, %d probes), strength %.3f, %s colour; %.2f s", "",
                look->look, look->wholePictureScored ? "whole photo" : "tiles", look->probes,
                look->settings.strength, look->settings.fullColour ? "full" : "4:2:0", seconds);
    if (!options.lookOnly) {
        std::printf(" (default mode %.2f s, %.2fx)", defaultSeconds, seconds / defaultSeconds);
    }
    const bool above = score->norm3[0] > target;
    std::printf("%s\n", above ? "  ABOVE THE TARGET" : "");
    overTarget += above ? 1 : 0;
    if (!look->wholePictureScored) {
        // The same encoding as tiles spread evenly and as the tiles the
        // search chooses would each have predicted it.
        const std::optional<double> even = tileEstimate(look::evenTiles(pixels), look->settings);
        const std::optional<double> chosen = tileEstimate(look::lookTiles(pixels), look->settings);
        std::printf("  %-18s its look predicted by even tiles %.3f, by the search's tiles %.3f\n",
                    "", even.value_or(-1), chosen.value_or(-1));
    }
}

// The peers' curves for a photo: kept in the curves folder when one is given,
// else made. Nothing, saying why, when mozjpeg cannot be run.
std::optional<std::vector<Peer>> peersOf(const Options& options, const Scorer& scorer,
                                         const QString& name, const Image& pixels,
                                         const QString& workFolder)
{
    const auto keptAt = [&](const char* peer) {
        if (options.curvesFolder.isEmpty()) {
            return QString();
        }
        return QDir(options.curvesFolder)
            .filePath(QStringLiteral("%1-%2x%3-%4%5.txt")
                          .arg(name)
                          .arg(pixels.width())
                          .arg(pixels.height())
                          .arg(peer, scorer.hasSsimulacra() ? "-ssimulacra" : ""));
    };
    const auto keptOrMade = [&](const char* peer, const auto& make) {
        if (std::optional<Peer> loaded = loadPeer(peer, keptAt(peer))) {
            return *loaded;
        }
        Peer made = make();
        if (!options.curvesFolder.isEmpty() && !made.empty()) {
            savePeer(made, keptAt(peer));
        }
        return made;
    };
    std::vector<Peer> peers;
    peers.push_back(keptOrMade("libjpeg-turbo", [&] { return plainLibjpegTurbo(scorer, pixels); }));
    if (!options.mozjpegScript.isEmpty()) {
        QString error;
        peers.push_back(keptOrMade("mozjpeg", [&] {
            return mozjpeg(scorer, pixels, options.mozjpegScript, workFolder, error);
        }));
        if (peers.back().empty()) {
            std::fprintf(stderr, "mozjpeg: %s\n", qPrintable(error));
            return std::nullopt;
        }
    }
    return peers;
}

// The look encoder at fixed strengths, each written in the scans its search
// would choose.
void sweep(const LookSettings& base, const QString& name, const Image& pixels, const Scorer& scorer,
           const std::vector<Peer>& peers, Tally& tally)
{
    for (const double strength : {0.3, 0.4, 0.5, 0.65, 0.8, 1.0, 1.25}) {
        LookSettings settings = base;
        settings.strength = strength;
        std::vector<uint8_t> encoded;
        if (!encodeLookJpeg(pixels, settings, encoded)) {
            std::printf("  strength %.2f: cannot encode\n", strength);
            continue;
        }
        std::vector<uint8_t> bytes;
        look::smallestScanScript(encoded, bytes);
        if (const std::optional<Score> s = scorer.scoreJpeg(bytes)) {
            tally.add(name + QStringLiteral(" s=%1").arg(strength), double(bytes.size()), *s,
                      peers);
        }
    }
}

void printCurves(const std::vector<Peer>& peers)
{
    for (const Peer& peer : peers) {
        for (const Curve* curve : {&peer.halfColour, &peer.fullColour}) {
            for (const Point& p : *curve) {
                std::printf("    %s %s q%-3.0f %10.0f %7.3f %7.3f %7.4f %9.5f\n",
                            qPrintable(peer.name), curve == &peer.halfColour ? "4:2:0" : "4:4:4",
                            p.setting, p.bytes, p.score.norm3[0], p.score.norm3[1], p.score.ssim,
                            p.score.ssimulacra);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = parse(app.arguments().mid(1));
    if (!parsed) {
        std::fprintf(
            stderr,
            "Usage: kalvio-quality [--target-look D]... [--mozjpeg SCRIPT.js] "
            "[--ssimulacra PROGRAM] [--curves FOLDER] [--look-only] [--sweep [--full-colour]] "
            "PHOTO...\n");
        return 2;
    }
    const Options& options = *parsed;
    QTemporaryDir work;
    Scorer scorer(options.ssimulacra, work.path());
    std::vector<Tally> tallies;
    const size_t peerCount = options.lookOnly ? 0 : (options.mozjpegScript.isEmpty() ? 1 : 2);
    tallies.emplace_back(QStringLiteral("Kalvio default"), peerCount);
    for (const double target : options.targets) {
        tallies.emplace_back(QStringLiteral("same look %1").arg(target, 0, 'f', 2), peerCount);
    }
    Tally sweeps(QStringLiteral("look encoder"), peerCount);
    int overTarget = 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool headerPrinted = false;
    std::vector<Peer> peers;
    for (const QString& photo : options.photos) {
        const QString name = QFileInfo(photo).fileName();
        const std::filesystem::path path = QFile::encodeName(photo).toStdString();
        const RenderResult render = SourceRenderer::render(path, false);
        if (render.bitmap.isNull()) {
            std::printf("%s cannot be read: %s\n", qPrintable(name), qPrintable(render.error));
            continue;
        }
        const Image pixels = bgrOf(render.bitmap);
        if (!scorer.setReference(pixels)) {
            std::printf("%s: cannot write its reference for SSIMULACRA\n", qPrintable(name));
            continue;
        }
        std::optional<std::vector<Peer>> made =
            options.lookOnly ? std::vector<Peer>{}
                             : peersOf(options, scorer, name, pixels, work.path());
        if (!made) {
            return 1;
        }
        peers = std::move(*made);
        if (!headerPrinted) {
            Tally::printHeader(peers);
            headerPrinted = true;
        }
        std::printf("%s (%dx%d)\n", qPrintable(name), pixels.width(), pixels.height());

        if (options.sweeping) {
            sweep(options.sweepSettings, name, pixels, scorer, peers, sweeps);
            continue;
        }

        OptimizeSettings settings;
        settings.outputFolder = QFile::encodeName(work.path()).toStdString();
        QElapsedTimer clock;
        clock.start();
        const PhotoOutcome outcome =
            options.lookOnly ? PhotoOutcome{} : BatchRunner::optimizePhoto(path, settings);
        const double defaultSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (!options.lookOnly) {
            std::optional<Score> kalvio;
            if (!outcome.failed()) {
                kalvio = scorer.score(bgrOf(SourceRenderer::decodeUpright(outcome.output)));
                std::error_code ignored;
                std::filesystem::remove(outcome.output, ignored);
            }
            if (kalvio) {
                tallies[0].add(name, double(outcome.after), *kalvio, peers);
            } else {
                std::printf("  Kalvio default: no output to score\n");
            }
        }
        for (size_t t = 0; t < options.targets.size(); ++t) {
            sameLook(options, name, pixels, options.targets[t], defaultSeconds, scorer, peers,
                     tallies[t + 1], overTarget);
        }
        printCurves(peers);
    }
    if (options.sweeping) {
        sweeps.print(peers);
        return 0;
    }
    for (size_t t = options.lookOnly ? 1 : 0; t < tallies.size(); ++t) {
        tallies[t].print(peers);
    }
    std::printf("same look: %d outputs above their target on Kalvio's scale (255 nits)\n",
                overTarget);
    return 0;
}
