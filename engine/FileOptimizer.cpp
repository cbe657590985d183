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
    cv::Mat decoded;
    try {
        decoded = cv::imread(place.source, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        decoded.release();
    }
    if (decoded.data == nullptr || decoded.total() == 0 || decoded.dims == 0) {
        return Error{Error::Code::Unreadable, "Error: Corrupt or unsupported Image format!", {}};
    }
    // Filtered in place in the decoder's memory, which outlives the write.
    Image image =
        Image::view(decoded.data, decoded.cols, decoded.rows, 3, std::ptrdiff_t(decoded.step[0]));
    filterImageBlocks(image, filter);
    return writeOptimizedJpeg(place, quality, image);
}

} // namespace kalvio::engine
