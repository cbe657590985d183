// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows of a row: the table's texts and icon, the tooltip,
// and the words the compare view and the status line use for a failure, a
// warning or a look. Pure functions of the row's value, so each is tested
// without a window.
//
// Threads: any (texts only; the translations are read-only once installed).
#pragma once

#include "app/PhotoRow.h"

#include <QCoreApplication>
#include <QString>

namespace kalvio
{

class RowTexts
{
    Q_DECLARE_TR_FUNCTIONS(kalvio::RowTexts)

public:
    enum class Icon { None, Check, Warning, Error };

    static Icon icon(const PhotoRow& row);
    static QString sizeText(const PhotoRow& row);
    static QString outputSizeText(const PhotoRow& row);
    static QString savingsText(const PhotoRow& row);
    static QString timeText(const PhotoRow& row);
    // The status cell's tooltip: the output on success (with the warning of
    // a damaged source), the failure with its reason otherwise; empty while
    // not processed.
    static QString statusToolTip(const PhotoRow& row);

    // What went wrong, in the system's fixed words: the line notices, the
    // history and the tooltip carry ("File: …\n\t…\n", "Unable to read image:
    // …"). Empty when nothing failed.
    static QString failureLine(const PhotoRow& row);
    // The same as the user reads it in a notice or a tooltip, in their
    // language where the words are Kalvio's own.
    static QString shownFailureLine(const PhotoRow& row);
    // Why, in the decoder's or the system's words, after the path
    // ("/a/b.jpg: incomplete: …"); may be empty.
    static QString reasonLine(const PhotoRow& row);
    // Why the photo has no output, in plain words for the compare view and
    // the status line.
    static QString failureWords(const PhotoRow& row);
    // Written from a damaged source: what the row says as long as it is
    // selected; empty otherwise.
    static QString warningWords(const PhotoRow& row);
    // What the user should know of a written row that is fine: an animation
    // kept as it is, only its first frame written, a picture made smaller to
    // fit the size limit, a lossless rewrite that kept the orientation tag or
    // a source it kept. Empty otherwise.
    static QString noteWords(const PhotoRow& row);
    // How the output was made ("Same look", "Lossless", "At most 500 KB",
    // "Filter · 2560 × 1707" when made smaller); empty until written.
    static QString encodingText(const PhotoRow& row);
    // How the output looks next to the source ("difference 0.98 (seen from
    // 1.0)", "≈" for a tiled estimate), for a photo encoded for a look or a
    // byte limit; empty otherwise.
    static QString lookWords(const PhotoRow& row);
    // A photo's own time ("0.42 sec").
    static QString secondsText(double seconds);
};

} // namespace kalvio
