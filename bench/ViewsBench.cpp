// SPDX-License-Identifier: GPL-3.0-or-later
// Compare view speed: one updateImage() while the slit is dragged, with two
// 24 megapixel images in a 1200 x 800 view (goal: under 16 ms, one frame).
// Also the one-off costs around it: setting an image (done by the loader off
// the main thread) and the first composition after the view changes size.
// Prints the median of the drag case at the end.
#include "views/PictureCompareView.h"

#include <QApplication>
#include <QImageReader>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kalvio;

namespace
{

constexpr QSize kPhotoSize(6000, 4000);
constexpr QSize kViewSize(1200, 800);

// The shared camera photo brought to 24 MP, or a synthetic picture when the
// photos are not there.
QImage photo24mp()
{
    QImageReader reader(QString::fromUtf8(KALVIO_PHOTOS_DIR) +
                        QStringLiteral("/canon_eos_5d_mark_iii_22mp.jpg"));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "bench: photo not found, using a synthetic 24 MP picture\n");
        image = QImage(kPhotoSize, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
            }
        }
        return image;
    }
    // The renderer hands the view premultiplied RGBA bitmaps.
    return image.scaled(kPhotoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

const QImage& beforeImage()
{
    static const QImage image = photo24mp();
    return image;
}

const QImage& afterImage()
{
    // A distinct image of the same size, as the optimized file would be.
    static const QImage image = beforeImage().mirrored(true, false);
    return image;
}

std::vector<double> gDragMillis;

void BM_UpdateImageDuringDrag(benchmark::State& state)
{
    PictureCompareView view;
    view.resize(kViewSize);
    view.setBeforeImage(beforeImage());
    view.setAfterImage(afterImage());
    view.updateImage();
    std::int64_t step = 0;
    for (auto _ : state) {
        view.setSlitPosition(10 + (step++ % 80));
        const auto start = std::chrono::steady_clock::now();
        view.updateImage();
        const auto end = std::chrono::steady_clock::now();
        gDragMillis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        benchmark::DoNotOptimize(view.image().constBits());
    }
}
BENCHMARK(BM_UpdateImageDuringDrag)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What the selection loader pays per image on its background queue.
void BM_SetImageOffMainThread(benchmark::State& state)
{
    PictureCompareView view;
    view.resize(kViewSize);
    view.updateImage();
    for (auto _ : state) {
        view.setBeforeImage(beforeImage());
    }
}
BENCHMARK(BM_SetImageOffMainThread)->Unit(benchmark::kMillisecond);

// A window resize: the display copies are made again for the new size.
void BM_UpdateImageAfterResize(benchmark::State& state)
{
    PictureCompareView view;
    view.setBeforeImage(beforeImage());
    view.setAfterImage(afterImage());
    int extra = 0;
    for (auto _ : state) {
        view.resize(kViewSize.width() - (extra++ % 50), kViewSize.height());
        view.updateImage();
    }
}
BENCHMARK(BM_UpdateImageAfterResize)->Unit(benchmark::kMillisecond);

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gDragMillis.empty()) {
        std::printf("updateImage during a slit drag (2 x 24 MP, 1200 x 800): median %.2f ms over "
                    "%zu updates (goal < 16 ms)\n",
                    median(gDragMillis), gDragMillis.size());
    }
    return 0;
}
