// SPDX-License-Identifier: GPL-3.0-or-later
// How the quality instrument scores a picture against its source, and the
// curves of bytes against score it compares encoders on.
#pragma once

#include "engine/Butteraugli.h"
#include "engine/Image.h"

#include <QString>
#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace kalvio::quality
{

// The displays butteraugli is asked about: Kalvio's own scale first, then the
// one butteraugli_main and most published figures use.
constexpr std::array<double, 2> kDisplays = {engine::kLookDisplayNits, 80.0};
constexpr size_t kDisplayCount = kDisplays.size();

struct Score {
    std::array<double, kDisplayCount> norm3{}; // butteraugli 3-norm per display
    double max = 0;                            // butteraugli's worst place, Kalvio's display
    double ssim = 0;                           // SSIM on luma, higher is closer
    double ssimulacra = -1;                    // SSIMULACRA, lower is closer; -1 when not run
};

// Scores pictures against one reference.
class Scorer
{
public:
    // `ssimulacra`: the ssimulacra_main program, empty to go without; its
    // files are written in `workFolder`.
    Scorer(QString ssimulacra, QString workFolder);

    // False when the reference cannot be written for SSIMULACRA.
    bool setReference(const engine::Image& reference);
    std::optional<Score> score(const engine::Image& distorted) const;
    // Decodes the JPEG as a viewer does and scores it; SSIMULACRA is run on
    // the JPEG file itself.
    std::optional<Score> scoreJpeg(const std::vector<uint8_t>& bytes) const;
    bool hasSsimulacra() const { return !mSsimulacra.isEmpty(); }

private:
    double ssimulacraOf(const std::vector<uint8_t>& jpeg) const;

    std::array<engine::ButteraugliScorer, kDisplayCount> mButteraugli;
    QString mSsimulacra;
    QString mWorkFolder;
    engine::Image mReference;
    cv::Mat mReferenceLuma;
};

struct Point {
    double setting = 0; // a quality, or the look encoder's strength
    double bytes = 0;
    Score score;
};

// An encoder's points, in the order they were made (finer settings later).
using Curve = std::vector<Point>;

// The bytes `curve` needs for the 3-norm `target` on display `display`, from
// its two points around it; nothing outside the curve.
std::optional<double> bytesForLook(const Curve& curve, size_t display, double target);
// The SSIMULACRA `curve` reaches with `bytes`; nothing outside it or unscored.
std::optional<double> ssimulacraAtBytes(const Curve& curve, double bytes);

// An encoder at half and at full colour resolution; compared at whichever
// needs fewer bytes.
struct Peer {
    QString name;
    Curve halfColour;
    Curve fullColour;

    bool empty() const { return halfColour.empty() && fullColour.empty(); }
    std::optional<double> bytesForLook(size_t display, double target) const;
    std::optional<double> ssimulacraAtBytes(double bytes) const;
};

} // namespace kalvio::quality
