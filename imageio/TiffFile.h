// SPDX-License-Identifier: GPL-3.0-or-later
// A TIFF file opened with libtiff, for the decoders that read one directly.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <tiffio.h>

namespace kalvio
{

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens `path` for reading without memory mapping (a file cut short then
// gives an error, not a bus error), with libtiff's process-wide message
// handlers silenced: their messages only repeat what our error texts say.
// Null when it is no TIFF libtiff reads.
TiffPtr openTiff(const QString& path);

// The file's embedded ICC profile; empty for none.
QByteArray tiffIccProfile(TIFF* tiff);

} // namespace kalvio
