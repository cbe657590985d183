// SPDX-License-Identifier: GPL-3.0-or-later
// The quality instrument's table: a row per output, with what each peer needs
// for its look on each display, and the totals of a kind of output.
#pragma once

#include "quality/Scoring.h"

#include <QString>
#include <vector>

namespace kalvio::quality
{

// One kind of output (the default mode, Same look at a target, ...) over the
// photos: Kalvio's bytes against each peer's at equal looks.
class Tally
{
public:
    explicit Tally(QString kind, size_t peers);

    // Prints the row of one photo's output and counts it.
    void add(const QString& photo, double bytes, const Score& score,
             const std::vector<Peer>& peers);
    void print(const std::vector<Peer>& peers) const;

    static void printHeader(const std::vector<Peer>& peers);

private:
    struct AgainstPeer {
        double kalvio = 0;
        double peer = 0;
        int photos = 0;
        int offCurve = 0;
        double worst = 0;
        QString worstPhoto;
    };
    QString mKind;
    // [display][peer]
    std::vector<std::vector<AgainstPeer>> mAgainst;
    // SSIMULACRA at equal bytes against the last peer.
    double mSsimulacra = 0;
    double mPeerSsimulacra = 0;
    int mSsimulacraPhotos = 0;
    int mSsimulacraCloser = 0;
};

} // namespace kalvio::quality
