// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileOptimizer.h"

#include "engine/BlockFilter.h"

#include <opencv2/imgcodecs.hpp>

EngineResult optimizeImageFile(const char* sourcePath, int omitSuffix, const char* outputFolder,
                               int quality)
{
    // A bad folder is the answer whatever the source holds.
    if (!isUsableOutputFolder(outputFolder)) {
        return engineResult("Error: Bad Export Path!");
    }
    cv::Mat image;
    try {
        image = cv::imread(sourcePath, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        image.release();
    }
    if (image.data == nullptr || image.total() == 0 || image.dims == 0) {
        return engineResult("Error: Corrupt or unsupported Image format!");
    }
    filterImageBlocks(image);
    return writeOptimizedJpeg(sourcePath, omitSuffix, outputFolder, quality, image);
}

EngineResult optimizeImageFileDefault(const char* sourcePath, int omitSuffix,
                                      const char* outputFolder)
{
    return optimizeImageFile(sourcePath, omitSuffix, outputFolder, 75);
}
