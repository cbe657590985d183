// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Butteraugli.h"

#include <jxl/butteraugli.h>
#include <jxl/thread_parallel_runner.h>
#include <opencv2/imgproc.hpp>

namespace kalvio
{

ButteraugliScorer::ButteraugliScorer(int threads) : mApi(JxlButteraugliApiCreate(nullptr))
{
    if (threads > 0 && mApi != nullptr) {
        mRunner = JxlThreadParallelRunnerCreate(nullptr, size_t(threads));
        if (mRunner != nullptr) {
            JxlButteraugliApiSetParallelRunner(mApi, JxlThreadParallelRunner, mRunner);
        }
    }
}

ButteraugliScorer::~ButteraugliScorer()
{
    if (mApi != nullptr) {
        JxlButteraugliApiDestroy(mApi);
    }
    if (mRunner != nullptr) {
        JxlThreadParallelRunnerDestroy(mRunner);
    }
}

std::optional<ButteraugliScore> ButteraugliScorer::score(const cv::Mat& reference,
                                                         const cv::Mat& distorted) const
{
    if (mApi == nullptr || reference.type() != CV_8UC3 || distorted.type() != CV_8UC3 ||
        reference.size() != distorted.size() || reference.empty()) {
        return std::nullopt;
    }
    // libjxl takes packed rows, red first.
    cv::Mat a, b;
    cv::cvtColor(reference, a, cv::COLOR_BGR2RGB);
    cv::cvtColor(distorted, b, cv::COLOR_BGR2RGB);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const size_t bytes = a.total() * 3;
    JxlButteraugliResult* result = JxlButteraugliCompute(
        mApi, uint32_t(a.cols), uint32_t(a.rows), &format, a.data, bytes, &format, b.data, bytes);
    if (result == nullptr) {
        return std::nullopt;
    }
    ButteraugliScore out;
    out.norm3 = JxlButteraugliResultGetDistance(result, 3.0f);
    out.max = JxlButteraugliResultGetMaxDistance(result);
    JxlButteraugliResultDestroy(result);
    return out;
}

} // namespace kalvio
