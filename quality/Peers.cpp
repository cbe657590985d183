// SPDX-License-Identifier: GPL-3.0-or-later
#include "quality/Peers.h"

#include "engine/ColourConversions.h"
#include "engine/JpegEncoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

namespace kalvio::quality
{

// Finer steps where the looks searched for lie (butteraugli 0.7 to 2).
const std::vector<int> kPeerQualities = {20, 30, 40, 50, 60, 70, 75, 80,
                                         85, 88, 90, 92, 94, 96, 98, 99};

// Encodes the picture at 16 qualities in half and then in full colour, and appends the points in
// the order of kPeerQualities, which loadPeer later insists on. An encoding or scoring that fails
// leaves its point out and the loop goes on.
Peer plainLibjpegTurbo(const Scorer& scorer, const engine::Image& pixels)
{
    Peer peer;
    peer.name = QStringLiteral("libjpeg-turbo");
    for (const bool full : {false, true}) {
        for (const int quality : kPeerQualities) {
            std::vector<uint8_t> bytes;
            if (!engine::encodeJpeg(pixels, quality, true, true, full, bytes)) {
                continue;
            }
            if (const std::optional<Score> s = scorer.scoreJpeg(bytes)) {
                (full ? peer.fullColour : peer.halfColour)
                    .push_back({double(quality), double(bytes.size()), *s});
            }
        }
    }
    return peer;
}

// Hands the raw pixels to node in one run for all qualities, then collects the JPEG files found in
// `workFolder`. `error` is set just when the returned peer has no points, so callers can test
// empty().
Peer mozjpeg(const Scorer& scorer, const engine::Image& pixels, const QString& script,
             const QString& workFolder, QString& error)
{
    Peer peer;
    peer.name = QStringLiteral("mozjpeg");
    const QDir work(workFolder);
    // clone() packs the rows, as the script reads them.
    engine::Image rgb = pixels.clone();
    // Swaps the copy, so the caller's BGR pixels stay as they are.
    engine::swapRedAndBlue(rgb);
    QFile raw(work.filePath("pixels.rgb"));
    const auto size = qint64(rgb.pixelCount() * 3);
    if (!raw.open(QIODevice::WriteOnly) ||
        raw.write(reinterpret_cast<const char*>(rgb.data()), size) != size) {
        error = QStringLiteral("cannot write the pixels for it");
        return peer;
    }
    // Closing flushes the buffered pixels before node opens the file.
    raw.close();
    // The script gets its arguments by position: pixel file, width, height, output folder, then
    // the qualities.
    QStringList arguments{script, raw.fileName(), QString::number(rgb.width()),
                          QString::number(rgb.height()), workFolder};
    for (const int quality : kPeerQualities) {
        arguments << QString::number(quality);
    }
    QProcess node;
    node.start(QStringLiteral("node"), arguments);
    // Waits up to 30 minutes (1,800,000 ms). A node that cannot be started also ends up here,
    // which is why errorString() joins the standard error text.
    if (!node.waitForFinished(1'800'000) || node.exitStatus() != QProcess::NormalExit ||
        node.exitCode() != 0) {
        error = QStringLiteral("node %1 failed: %2")
                    .arg(script, QString::fromUtf8(node.readAllStandardError()).trimmed() +
                                     node.errorString());
        return peer;
    }
    for (const bool full : {false, true}) {
        for (const int quality : kPeerQualities) {
            // The script must use these names, such as mozjpeg-420-75.jpg for half colour at
            // quality 75.
            QFile file(work.filePath(
                QStringLiteral("mozjpeg-%1-%2.jpg").arg(full ? "444" : "420").arg(quality)));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QByteArray data = file.readAll();
            file.close();
            // Removed once read, as the instrument uses the same folder for its next photo: a file
            // left behind could be scored as that photo's if node wrote none at that quality.
            file.remove();
            const std::vector<uint8_t> bytes(data.begin(), data.end());
            if (const std::optional<Score> s = scorer.scoreJpeg(bytes)) {
                (full ? peer.fullColour : peer.halfColour)
                    .push_back({double(quality), double(bytes.size()), *s});
            }
        }
    }
    if (peer.empty()) {
        error = QStringLiteral("none of its files could be scored");
    }
    return peer;
}

bool savePeer(const Peer& peer, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return false;
    }
    QTextStream out(&file);
    // Eight significant digits keep byte counts below 100,000,000 whole.
    out.setRealNumberPrecision(8);
    for (const Curve* curve : {&peer.halfColour, &peer.fullColour}) {
        for (const Point& p : *curve) {
            out << (curve == &peer.halfColour ? "half " : "full ") << p.setting << ' ' << p.bytes
                << ' ' << p.score.norm3[0] << ' ' << p.score.norm3[1] << ' ' << p.score.max << ' '
                << p.score.ssim << ' ' << p.score.ssimulacra << '\n';
        }
    }
    return out.status() == QTextStream::Ok;
}

// Rebuilds a peer from savePeer's lines. A file that cannot be opened gives nothing, which covers
// the empty path peersOf passes when there is no curves folder.
std::optional<Peer> loadPeer(const QString& name, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    Peer peer;
    peer.name = name;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (fields.size() != 8) {
            return std::nullopt;
        }
        Point p;
        p.setting = fields[1].toDouble();
        p.bytes = fields[2].toDouble();
        p.score.norm3 = {fields[3].toDouble(), fields[4].toDouble()};
        p.score.max = fields[5].toDouble();
        p.score.ssim = fields[6].toDouble();
        p.score.ssimulacra = fields[7].toDouble();
        (fields[0] == "half" ? peer.halfColour : peer.fullColour).push_back(p);
    }
    for (const Curve* curve : {&peer.halfColour, &peer.fullColour}) {
        // A curve saved with a skipped quality has fewer than 16 points, so it is refused here and
        // peersOf makes the peer again.
        if (curve->size() != kPeerQualities.size()) {
            return std::nullopt;
        }
        for (size_t i = 0; i < curve->size(); ++i) {
            // Order counts as well: the ninth point must be quality 85.
            if (int((*curve)[i].setting) != kPeerQualities[i]) {
                return std::nullopt;
            }
        }
    }
    return peer;
}

} // namespace kalvio::quality
