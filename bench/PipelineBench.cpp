// SPDX-License-Identifier: GPL-3.0-or-later
// The batch worker's per-file pipeline (render upright into an RGBA bitmap,
// filter, write) on a 24 megapixel camera photo, against the floor: the same
// decode and encode with the same parameters and no filter.
//
// `kalvio-pipeline-bench --write-24mp PATH` only writes the 24 MP photo (for
// the memory and batch measurements of scripts/bench).
#include "export/HeifEncoder.h"
#include "imageio/ColorConverter.h"
#include "imageio/ImageSource.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/MemoryTuning.h"
#include "pipeline/PhotoPipeline.h"
#include "pipeline/SourceRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using namespace kalvio;

namespace
{

QString write24mp(const QString& path)
{
    const std::string source = std::string(KALVIO_PHOTOS_DIR) + "/canon_eos_5d_mark_iii_22mp.jpg";
    cv::Mat original = cv::imread(source, cv::IMREAD_COLOR);
    if (original.empty()) {
        std::fprintf(stderr, "bench: cannot read %s\n", source.c_str());
        std::exit(1);
    }
    cv::Mat resized;
    cv::resize(original, resized, cv::Size(6000, 4000), 0, 0, cv::INTER_CUBIC);
    cv::imwrite(path.toStdString(), resized, {cv::IMWRITE_JPEG_QUALITY, 95});
    return path;
}

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& photo24()
{
    static const QString path = write24mp(workDir().filePath(QStringLiteral("canon_24mp.jpg")));
    return path;
}

void clearOutputs()
{
    QDir dir(workDir().path());
    for (const QString& name : dir.entryList(
             {QStringLiteral("*_optimized*"), QStringLiteral("floor.jpg")}, QDir::Files)) {
        dir.remove(name);
    }
}

void BM_WorkerPipeline(benchmark::State& state)
{
    const QString source = photo24();
    OptimizeSettings settings;
    settings.outputFolder = workDir().path().toStdString();
    for (auto _ : state) {
        // One photo, start to end, as both front ends run it.
        const PhotoOutcome outcome = BatchRunner::optimizePhoto(source.toStdString(), settings);
        state.PauseTiming();
        if (outcome.failed()) {
            state.SkipWithError((outcome.engineText + outcome.reason).toUtf8().constData());
        }
        clearOutputs();
        state.ResumeTiming();
    }
}

void BM_Floor(benchmark::State& state)
{
    const std::string source = photo24().toStdString();
    const std::string out = workDir().filePath(QStringLiteral("floor.jpg")).toStdString();
    const std::vector<int> params = {cv::IMWRITE_JPEG_QUALITY,     PhotoPipeline::kQuality,
                                     cv::IMWRITE_JPEG_PROGRESSIVE, 1,
                                     cv::IMWRITE_JPEG_OPTIMIZE,    1};
    for (auto _ : state) {
        cv::Mat image = cv::imread(source, cv::IMREAD_COLOR);
        cv::imwrite(out, image, params);
        state.PauseTiming();
        clearOutputs();
        state.ResumeTiming();
    }
}

// The HEIF conversion's encode of the 22 MP camera photo, already decoded, at
// its own size and scaled to 12 MP (a phone photo's size, the goal's case).
void BM_HeifEncode(benchmark::State& state)
{
    QImage picture(
        QString::fromStdString(std::string(KALVIO_PHOTOS_DIR) + "/canon_eos_5d_mark_iii_22mp.jpg"));
    if (picture.isNull()) {
        state.SkipWithError("cannot read the 22 MP photo");
        return;
    }
    const double megapixels = double(state.range(0));
    const double scale = std::sqrt(megapixels * 1e6 / (double(picture.width()) * picture.height()));
    if (scale < 1.0) {
        picture = picture.scaled(qRound(picture.width() * scale), qRound(picture.height() * scale),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    for (auto _ : state) {
        QString error;
        const QByteArray heif = HeifEncoder::encode(picture, {}, &error);
        if (heif.isEmpty()) {
            state.SkipWithError(error.toUtf8().constData());
        }
        state.counters["bytes"] = double(heif.size());
        state.counters["MP"] = double(picture.width()) * picture.height() / 1e6;
    }
}

// The conversion to sRGB of photos that go through Little CMS: a CMYK photo
// with its press profile and a greyscale one with its grey profile. A batch of
// them pays this once per photo.
void BM_ColorConvert(benchmark::State& state, const char* name)
{
    const QString path = QString::fromStdString(std::string(KALVIO_PHOTOS_DIR) + "/" + name);
    QString error;
    auto source = kalvio::ImageSource::open(path.toStdString(), &error);
    kalvio::DecodedImage decoded;
    if (!source || !source->decode(decoded, &error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        kalvio::DecodedImage copy = decoded;
        copy.image = decoded.image.copy();
        const QImage srgb = kalvio::ColorConverter::toSrgb(std::move(copy), &error);
        if (srgb.isNull()) {
            state.SkipWithError(error.toUtf8().constData());
        }
    }
    state.counters["MP"] = double(decoded.width) * decoded.height / 1e6;
}
BENCHMARK_CAPTURE(BM_ColorConvert, cmyk, "cmyk_canon_300d.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ColorConvert, grey, "greyscale_concert.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_WorkerPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeifEncode)
    ->Arg(12)
    ->Arg(22)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median") {
                mTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio() const
    {
        const auto pipeline = mTimes.find("BM_WorkerPipeline");
        const auto floor = mTimes.find("BM_Floor");
        if (pipeline != mTimes.end() && floor != mTimes.end() && floor->second > 0) {
            std::printf("ratio worker pipeline / floor (24MP): %.3f  (%.1f ms / %.1f ms)\n",
                        pipeline->second / floor->second, pipeline->second, floor->second);
        }
    }

private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    // The same allocator setting as the programs that run the pipeline.
    tuneAllocatorForLargeImages();
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--write-24mp") == 0) {
        write24mp(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    photo24();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
