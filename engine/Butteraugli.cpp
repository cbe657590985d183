// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Butteraugli.h"

#include "engine/ColourConversions.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <jxl/butteraugli.h>
#include <jxl/thread_parallel_runner.h>

namespace kalvio::engine
{
namespace
{

// libjxl (and the SIMD library under it, whose set-up measures the clock at
// load) is opened on the first score, not at every program's start: the
// default encoding never scores, and most runs of the tool are one photo.
#define KALVIO_JXL_FUNCTIONS(X)                                                                    \
    X(JxlButteraugliApiCreate)                                                                     \
    X(JxlButteraugliApiDestroy)                                                                    \
    X(JxlButteraugliApiSetParallelRunner)                                                          \
    X(JxlButteraugliApiSetIntensityTarget)                                                         \
    X(JxlButteraugliCompute)                                                                       \
    X(JxlButteraugliResultGetDistance)                                                             \
    X(JxlButteraugliResultGetMaxDistance)                                                          \
    X(JxlButteraugliResultGetDistmap)                                                              \
    X(JxlButteraugliResultDestroy)
// These live in a second shared library, so they are listed apart and looked up through a handle
// of their own.
#define KALVIO_JXL_THREADS_FUNCTIONS(X)                                                            \
    X(JxlThreadParallelRunner)                                                                     \
    X(JxlThreadParallelRunnerCreate)                                                               \
    X(JxlThreadParallelRunnerDestroy)

// One pointer per listed function, its type taken by decltype from the libjxl headers, so a call
// through it is checked like a direct call. The pointers may be used only when complete is true;
// otherwise some or all of them are null.
struct Libjxl {
#define KALVIO_JXL_POINTER(name) decltype(&::name) name = nullptr;
    KALVIO_JXL_FUNCTIONS(KALVIO_JXL_POINTER)
    KALVIO_JXL_THREADS_FUNCTIONS(KALVIO_JXL_POINTER)
#undef KALVIO_JXL_POINTER
    bool complete = false;
};

// Loaded once for the process and never unloaded: scorers may run on any
// thread until exit. Without it every score is "none", which the look
// encoder reports as a photo it cannot encode.
const Libjxl& api()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // later callers only read the finished table.
    static const Libjxl loaded = [] {
        Libjxl lib;
        // RTLD_NOW makes a library with unresolved symbols fail here rather than in the middle of
        // a score. The name carries the library's ABI version, which has to agree with the headers
        // the pointer types come from.
        void* jxl = ::dlopen("libjxl.so.0.7", RTLD_NOW | RTLD_LOCAL);
        void* threads = ::dlopen("libjxl_threads.so.0.7", RTLD_NOW | RTLD_LOCAL);
        if (jxl == nullptr || threads == nullptr) {
            return lib;
        }
        // Starts true and is and-ed with each lookup below, so a single missing function leaves
        // the whole table marked incomplete.
        lib.complete = true;
#define KALVIO_JXL_RESOLVE_IN(handle, name)                                                        \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                        \
    lib.complete = lib.complete && lib.name != nullptr;
#define KALVIO_JXL_RESOLVE(name) KALVIO_JXL_RESOLVE_IN(jxl, name)
#define KALVIO_JXL_THREADS_RESOLVE(name) KALVIO_JXL_RESOLVE_IN(threads, name)
        KALVIO_JXL_FUNCTIONS(KALVIO_JXL_RESOLVE)
        KALVIO_JXL_THREADS_FUNCTIONS(KALVIO_JXL_THREADS_RESOLVE)
#undef KALVIO_JXL_THREADS_RESOLVE
#undef KALVIO_JXL_RESOLVE
#undef KALVIO_JXL_RESOLVE_IN
        return lib;
    }();
    return loaded;
}

} // namespace

// Construction doesn't report failure: without the library or its API object, score() returns
// nullopt for every pair of images.
ButteraugliScorer::ButteraugliScorer(int threads, double displayNits)
{
    const Libjxl& jxl = api();
    if (!jxl.complete) {
        return;
    }
    mApi = jxl.JxlButteraugliApiCreate(nullptr);
    if (mApi != nullptr) {
        jxl.JxlButteraugliApiSetIntensityTarget(mApi, float(displayNits));
    }
    // With zero or fewer threads, or when the runner can't be created, no runner is set and libjxl
    // computes on the calling thread.
    if (threads > 0 && mApi != nullptr) {
        mRunner = jxl.JxlThreadParallelRunnerCreate(nullptr, size_t(threads));
        if (mRunner != nullptr) {
            jxl.JxlButteraugliApiSetParallelRunner(mApi, jxl.JxlThreadParallelRunner, mRunner);
        }
    }
}

ButteraugliScorer::~ButteraugliScorer()
{
    // Both exist only when the library was loaded.
    if (mApi != nullptr) {
        // The API object goes first because it still refers to the runner it was given.
        api().JxlButteraugliApiDestroy(mApi);
    }
    if (mRunner != nullptr) {
        api().JxlThreadParallelRunnerDestroy(mRunner);
    }
}

namespace
{

// libjxl's "3-norm" of a distance map, over `regions`: the mean of the 3-,
// 6- and 12-norms, so the worst places weigh more than in a plain 3-norm.
ButteraugliScore normsOver(const float* map, size_t stride, const std::vector<Rect>& regions,
                           const std::vector<double>& weights)
{
    // Weighted sums of the 3rd, 6th and 12th powers of the distances, in that order.
    double sums[3] = {0, 0, 0};
    double count = 0;
    double worst = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        const Rect& r = regions[i];
        double regionSums[3] = {0, 0, 0};
        for (int y = r.y; y < r.y + r.height; ++y) {
            const float* row = map + size_t(y) * stride;
            for (int x = r.x; x < r.x + r.width; ++x) {
                double d = row[x];
                worst = std::max(worst, d);
                // Cubing once and then squaring twice gives the three powers without pow() per
                // pixel: a distance of 2 becomes 8, 64 and 4096.
                d = d * d * d;
                regionSums[0] += d;
                d *= d;
                regionSums[1] += d;
                d *= d;
                regionSums[2] += d;
            }
        }
        // The weight scales both the sums and the pixel count, so a region of weight 2 counts like
        // two copies of itself. The maximum stays unweighted, and pixels shared by overlapping
        // regions count once for each.
        const double weight = weights.empty() ? 1.0 : weights[i];
        for (int p = 0; p < 3; ++p) {
            sums[p] += weight * regionSums[p];
        }
        count += weight * double(r.width) * double(r.height);
    }
    ButteraugliScore out;
    out.max = worst;
    if (count > 0) {
        for (int i = 0; i < 3; ++i) {
            // The roots are 1/3, 1/6 and 1/12. For two pixels with distances 0 and 2 the norms are
            // about 1.59, 1.78 and 1.89, and their mean is 1.75; a uniform distance of 2 gives
            // exactly 2.
            out.norm3 += std::pow(sums[i] / count, 1.0 / (3.0 * (1 << i)));
        }
        out.norm3 /= 3;
    }
    return out;
}

} // namespace

std::optional<ButteraugliScore> ButteraugliScorer::score(const Image& reference,
                                                         const Image& distorted) const
{
    // An empty region list selects the score of the whole image.
    return score(reference, distorted, {});
}

std::optional<ButteraugliScore> ButteraugliScorer::score(const Image& reference,
                                                         const Image& distorted,
                                                         const std::vector<Rect>& regions,
                                                         const std::vector<double>& weights) const
{
    // Weights are optional, but when given there must be one per region, so weights without
    // regions are refused too.
    if (mApi == nullptr || reference.channels() != 3 || distorted.channels() != 3 ||
        reference.size() != distorted.size() || reference.empty() ||
        (!weights.empty() && weights.size() != regions.size())) {
        return std::nullopt;
    }
    for (const double w : weights) {
        // Written as a negation so that NaN is refused along with zero and negative weights.
        if (!(w > 0)) {
            return std::nullopt;
        }
    }
    for (const Rect& r : regions) {
        // Subtracting the size from the image's side avoids overflow in x + width. In an image 100
        // wide, a region 20 wide may start at 80 at the latest.
        if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 ||
            r.x > reference.width() - r.width || r.y > reference.height() - r.height) {
            return std::nullopt;
        }
    }
    // libjxl takes packed rows, red first.
    Image a, b;
    // The channel swap below works in place, so it needs copies of its own to leave the caller's
    // pixels alone. Running out of memory gives no score rather than an exception.
    try {
        a = reference.clone();
        b = distorted.clone();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    swapRedAndBlue(a);
    swapRedAndBlue(b);
    // The last field is the row alignment; 0 means rows follow each other without padding, which
    // the byte count below relies on.
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const size_t bytes = size_t(a.width()) * size_t(a.height()) * 3;
    const Libjxl& jxl = api();
    JxlButteraugliResult* result =
        jxl.JxlButteraugliCompute(mApi, uint32_t(a.width()), uint32_t(a.height()), &format,
                                  a.data(), bytes, &format, b.data(), bytes);
    if (result == nullptr) {
        return std::nullopt;
    }
    ButteraugliScore out;
    // The whole image uses libjxl's own norms; regions need the per-pixel map, which normsOver()
    // reduces in the same way.
    if (regions.empty()) {
        out.norm3 = jxl.JxlButteraugliResultGetDistance(result, 3.0f);
        out.max = jxl.JxlButteraugliResultGetMaxDistance(result);
    } else {
        const float* map = nullptr;
        uint32_t stride = 0;
        // The map belongs to the result, so it has to be read before the result is destroyed
        // below.
        jxl.JxlButteraugliResultGetDistmap(result, &map, &stride);
        out = normsOver(map, stride, regions, weights);
    }
    jxl.JxlButteraugliResultDestroy(result);
    return out;
}

} // namespace kalvio::engine
