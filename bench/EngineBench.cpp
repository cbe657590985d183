// SPDX-License-Identifier: GPL-3.0-or-later
// Engine speed on a real 22 MP camera photo and on the same photo resized to 24 MP:
// the filter alone, the file-to-file entry, and the floor (the same decode and
// encode without the filter); and the resampler's shrink of a 24 MP picture.
// Prints the end-to-end / floor ratio at the end.
#include "engine/Engine.h"
#include "engine/FileOptimizer.h"
#include "engine/Resample.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

using namespace kalvio;

namespace fs = std::filesystem;

namespace
{

const std::vector<int> kJpegParams = {
    cv::IMWRITE_JPEG_QUALITY, 75, cv::IMWRITE_JPEG_PROGRESSIVE, 1, cv::IMWRITE_JPEG_OPTIMIZE, 1};

struct Photo {
    std::string label;
    std::string path;
    engine::Image pixels;
};

// The decoded pixels in an image of their own, as the engine is given them.
engine::Image imageOf(const cv::Mat& decoded)
{
    engine::Image image(decoded.cols, decoded.rows, 3);
    engine::Image::view(decoded.data, decoded.cols, decoded.rows, 3,
                        std::ptrdiff_t(decoded.step[0]))
        .copyTo(image);
    return image;
}

fs::path workDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("kalvio-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

const std::vector<Photo>& photos()
{
    static const std::vector<Photo> list = [] {
        std::vector<Photo> result;
        const std::string source =
            std::string(KALVIO_PHOTOS_DIR) + "/canon_eos_5d_mark_iii_22mp.jpg";
        cv::Mat original = cv::imread(source, cv::IMREAD_COLOR);
        if (original.empty()) {
            std::fprintf(stderr, "bench: cannot read %s\n", source.c_str());
            std::exit(1);
        }
        result.push_back({"22MP", source, imageOf(original)});
        cv::Mat resized;
        cv::resize(original, resized, cv::Size(6000, 4000), 0, 0, cv::INTER_CUBIC);
        const std::string resizedPath = (workDir() / "canon_24mp.jpg").string();
        cv::imwrite(resizedPath, resized, {cv::IMWRITE_JPEG_QUALITY, 95});
        result.push_back({"24MP", resizedPath, imageOf(cv::imread(resizedPath, cv::IMREAD_COLOR))});
        return result;
    }();
    return list;
}

void removeOutputs()
{
    for (const auto& e : fs::directory_iterator(workDir())) {
        if (e.path().filename().string().find("_optimized") != std::string::npos ||
            e.path().filename() == "floor.jpg") {
            fs::remove(e.path());
        }
    }
}

void BM_FilterImageBlocks(benchmark::State& state)
{
    const Photo& photo = photos()[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        state.PauseTiming();
        engine::Image image = photo.pixels.clone();
        state.ResumeTiming();
        kalvio::engine::filterImageBlocks(image);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetLabel(photo.label);
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(photo.pixels.pixelCount()) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OptimizeImageFile(benchmark::State& state)
{
    const Photo& photo = photos()[static_cast<size_t>(state.range(0))];
    const std::string out = workDir().string();
    for (auto _ : state) {
        const kalvio::engine::Result<std::string> result =
            kalvio::engine::optimizeImageFile({photo.path, out});
        state.PauseTiming();
        if (!result) {
            state.SkipWithError(result.error().message.c_str());
        }
        removeOutputs();
        state.ResumeTiming();
    }
    state.SetLabel(photo.label);
}

// The same decode and the same encode with the same parameters, no filter.
void BM_Floor(benchmark::State& state)
{
    const Photo& photo = photos()[static_cast<size_t>(state.range(0))];
    const std::string out = (workDir() / "floor.jpg").string();
    for (auto _ : state) {
        cv::Mat image = cv::imread(photo.path, cv::IMREAD_COLOR);
        cv::imwrite(out, image, kJpegParams);
        state.PauseTiming();
        removeOutputs();
        state.ResumeTiming();
    }
    state.SetLabel(photo.label);
}

// A 24 MP picture shrunk to a 2560-pixel longest edge, on the calling thread
// (0) and on two threads (1). Synthetic, so that no decode is timed or needed:
// opaque, with smooth gradients under fine texture, as a photo has.
void BM_Resample(benchmark::State& state)
{
    const engine::Size source{6000, 4000};
    static const std::vector<uint8_t> pixels = [source] {
        std::vector<uint8_t> p(static_cast<size_t>(source.width) *
                               static_cast<size_t>(source.height) * 4);
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                uint8_t* px = &p[(static_cast<size_t>(y) * source.width + x) * 4];
                const double texture = 0.15 * std::sin(x * 0.9) * std::sin(y * 0.7);
                px[0] = static_cast<uint8_t>(255 * (0.5 + 0.3 * std::sin(x * 0.002) + texture));
                px[1] = static_cast<uint8_t>(x * 255 / source.width);
                px[2] = static_cast<uint8_t>(y * 255 / source.height);
                px[3] = 255;
            }
        }
        return p;
    }();
    const engine::Size target = engine::fittedSize(source, 2560, 0);
    std::vector<uint8_t> out(static_cast<size_t>(target.width) *
                             static_cast<size_t>(target.height) * 4);
    // The parts shared out between two threads, as a program's pool of two
    // would run them.
    const engine::ParallelRunner twoThreads = [](int count, const std::function<void(int)>& task) {
        engine::runOnNewThreads(2, [count, &task](int thread) {
            for (int i = thread; i < count; i += 2) {
                task(i);
            }
        });
    };
    const bool threaded = state.range(0) == 1;
    const engine::ParallelRunner runner =
        threaded ? twoThreads : engine::ParallelRunner(engine::runOnCallingThread);
    for (auto _ : state) {
        if (!engine::resampleRgba8(pixels.data(), source.width, source.height, out.data(),
                                   target.width, target.height, runner)) {
            state.SkipWithError("resampleRgba8 refused");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(threaded ? "24MP to 2560, 2 threads" : "24MP to 2560, 1 thread");
    state.counters["MP/s"] = benchmark::Counter(double(source.width) * double(source.height) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_FilterImageBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OptimizeImageFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Resample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the median (or the single) real time of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            mTimes[run.run_name.function_name + "/" + run.run_name.args] =
                run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios()
    {
        for (const char* arg : {"0", "1"}) {
            const auto e2e = mTimes.find(std::string("BM_OptimizeImageFile/") + arg);
            const auto floor = mTimes.find(std::string("BM_Floor/") + arg);
            if (e2e != mTimes.end() && floor != mTimes.end() && floor->second > 0) {
                std::printf("ratio optimizeImageFile / floor (%s): %.3f  (%.1f ms / %.1f ms)\n",
                            photos()[arg[0] == '0' ? 0 : 1].label.c_str(),
                            e2e->second / floor->second, e2e->second, floor->second);
            }
        }
    }

private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    photos(); // decode and resize before anything is timed
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    fs::remove_all(workDir());
    return 0;
}
