// SPDX-License-Identifier: GPL-3.0-or-later
#include "quality/Report.h"

#include <cstdio>

namespace kalvio::quality
{

// Prints one table row per output and keeps running totals that a closing summary turns into
// ratios. For each display and peer, add looks up the bytes that peer needs for the same 3-norm
// and books both sides; print then reads those sums. The peer lists given to add and print must
// match the count given here and keep one order, since their positions index the same table.
Tally::Tally(QString kind, size_t peers)
    : mKind(std::move(kind)), mAgainst(kDisplayCount, std::vector<AgainstPeer>(peers))
{
}

void Tally::printHeader(const std::vector<Peer>& peers)
{
    std::printf("  %-18s %10s", "output", "bytes");
    for (const double nits : kDisplays) {
        std::printf(" | %3.0f nits %6s", nits, "");
        // Widths 13 and 6 match the cells add prints for each peer.
        for (const Peer& peer : peers) {
            std::printf(" %13s %6s", qPrintable(peer.name), "ratio");
        }
    }
    std::printf(" | %7s %7s | SSIMULACRA", "max", "SSIM");
    if (!peers.empty()) {
        std::printf(" %s at the bytes", qPrintable(peers.back().name));
    }
    std::printf("\n");
}

void Tally::add(const QString& photo, double bytes, const Score& score,
                const std::vector<Peer>& peers)
{
    std::printf("  %-18s %10.0f", qPrintable(mKind), bytes);
    for (size_t d = 0; d < kDisplayCount; ++d) {
        std::printf(" | 3-norm %6.3f", score.norm3[d]);
        for (size_t p = 0; p < peers.size(); ++p) {
            AgainstPeer& against = mAgainst[d][p];
            const std::optional<double> same = peers[p].bytesForLook(d, score.norm3[d]);
            if (!same) {
                std::printf(" %13s %6s", "off curve", "");
                // An off-curve photo enters neither sum, so the totals cover the same photos on
                // both sides.
                ++against.offCurve;
                continue;
            }
            // Below 1 Kalvio's file is the smaller: 900 bytes against 1000 gives 0.900.
            const double ratio = bytes / *same;
            std::printf(" %13.0f %6.3f", *same, ratio);
            against.kalvio += bytes;
            against.peer += *same;
            ++against.photos;
            // The highest ratio starts at 0, so the first positive one takes it; a tie keeps the
            // earlier photo.
            if (ratio > against.worst) {
                against.worst = ratio;
                against.worstPhoto = photo;
            }
        }
    }
    std::printf(" | %7.3f %7.4f |", score.max, score.ssim);
    // A negative value is treated as not measured: the column stays blank and the means are
    // untouched.
    if (score.ssimulacra >= 0) {
        std::printf(" %10.5f", score.ssimulacra);
        const std::optional<double> peer =
            peers.empty() ? std::nullopt : peers.back().ssimulacraAtBytes(bytes);
        if (peer) {
            std::printf(" %10.5f", *peer);
            mSsimulacra += score.ssimulacra;
            mPeerSsimulacra += *peer;
            ++mSsimulacraPhotos;
            // The lower value counts as closer.
            mSsimulacraCloser += score.ssimulacra < *peer ? 1 : 0;
        }
    }
    std::printf("\n");
}

void Tally::print(const std::vector<Peer>& peers) const
{
    for (size_t d = 0; d < kDisplayCount; ++d) {
        for (size_t p = 0; p < peers.size(); ++p) {
            const AgainstPeer& a = mAgainst[d][p];
            // Without a photo both sums are 0 and the ratio below would be 0 / 0.
            if (a.photos == 0) {
                std::printf("%s, %.0f nits: no photo on %s's curve\n", qPrintable(mKind),
                            kDisplays[d], qPrintable(peers[p].name));
                continue;
            }
            // The ratio is of the summed bytes, not a mean of ratios, so large files weigh more:
            // 100 against 200 and 900 against 1000 give 1000 / 1200 = 0.833, not 0.7.
            std::printf("%s, %.0f nits, against %s at equal butteraugli: %d photos, Kalvio %.0f "
                        "bytes, %s %.0f bytes, Kalvio / %s = %.3f; the highest %.3f (%s)%s\n",
                        qPrintable(mKind), kDisplays[d], qPrintable(peers[p].name), a.photos,
                        a.kalvio, qPrintable(peers[p].name), a.peer, qPrintable(peers[p].name),
                        a.kalvio / a.peer, a.worst, qPrintable(a.worstPhoto),
                        a.offCurve > 0
                            ? qPrintable(QStringLiteral("; %1 off the curve").arg(a.offCurve))
                            : "");
        }
    }
    // A count above 0 means add had a last peer to compare with, so back() is valid given the same
    // list, and the means have a divisor.
    if (mSsimulacraPhotos > 0) {
        std::printf("%s, SSIMULACRA at equal bytes: Kalvio %.5f, %s %.5f (means); Kalvio closer "
                    "on %d of %d photos\n",
                    qPrintable(mKind), mSsimulacra / mSsimulacraPhotos,
                    qPrintable(peers.back().name), mPeerSsimulacra / mSsimulacraPhotos,
                    mSsimulacraCloser, mSsimulacraPhotos);
    }
}

} // namespace kalvio::quality
