// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileOptimizer.h"

#include <opencv2/imgcodecs.hpp>

namespace kalvio::engine
{

Result<std::string> optimizeImageFile(const OutputPlace& place, int quality,
                                      const FilterOptions& filter)
{
    // A bad folder is the answer whatever the source holds.
    if (!isUsableOutputFolder(place.folder)) {
        return Error{Error::Code::BadOutputFolder, kBadExportPath, {}};
    }
    cv::Mat image;
    try {
        image = cv::imread(place.source, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        image.release();
    }
    if (image.data == nullptr || image.total() == 0 || image.dims == 0) {
        return Error{Error::Code::Unreadable, "Error: Corrupt or unsupported Image format!", {}};
    }
    filterImageBlocks(image, filter);
    return writeOptimizedJpeg(place, quality, image);
}

} // namespace kalvio::engine
