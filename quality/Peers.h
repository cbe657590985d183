// SPDX-License-Identifier: GPL-3.0-or-later
// The encoders Kalvio's outputs are compared with: plain libjpeg-turbo, as
// the common tools write, and mozjpeg, as the popular web compressors and
// desktop optimizers ship it.
#pragma once

#include "quality/Scoring.h"

#include <QString>

namespace kalvio::quality
{

// The qualities each peer is encoded at, coarse to fine.
extern const std::vector<int> kPeerQualities;

// libjpeg-turbo, progressive with optimized Huffman tables, at half and at
// full colour resolution.
Peer plainLibjpegTurbo(const Scorer& scorer, const engine::Image& pixels);

// mozjpeg with its own defaults (trellis quantization, its tables, scans
// chosen by size), through the node script `script` and the sharp package
// node finds; in `workFolder`. Empty, with `error` saying why, when it cannot
// run.
Peer mozjpeg(const Scorer& scorer, const engine::Image& pixels, const QString& script,
             const QString& workFolder, QString& error);

// A peer's curves kept in a text file, to compare encoder changes against
// without encoding and scoring the peers again. Loading gives nothing when
// the file is missing or was written for other qualities.
bool savePeer(const Peer& peer, const QString& path);
std::optional<Peer> loadPeer(const QString& name, const QString& path);

} // namespace kalvio::quality
