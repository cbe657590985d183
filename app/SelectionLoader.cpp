// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SelectionLoader.h"

#include "pipeline/PhotoPipeline.h"
#include "pipeline/SourceRenderer.h"
#include "pipeline/StatusTexts.h"
#include "platform/MainThreadCall.h"
#include "views/DisplayImage.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QFileInfo>

namespace kalvio
{
namespace
{

QString fileSizeText(const std::filesystem::path& path)
{
    // A file whose attributes cannot be read counts as 0 bytes.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return StatusTexts::formatNumber(ec ? 0 : static_cast<uint64_t>(size));
}

DisplayImage displayed(const QImage& image, const DisplayTarget& target)
{
    DisplayImage ready;
    ready.set(image, target.pixelScaleFor(image.size()));
    return ready;
}

// What the "before" half shows of a render: a copy of its own (the caller
// may then filter the bitmap in place without a copy), the whole bitmap only
// for a zoomed view; on white where the photo is transparent, as its JPEG
// will look.
QImage beforePicture(const RenderResult& result, bool fullSize)
{
    QImage preview = result.bitmap.isNull() ? QImage()
                     : fullSize             ? result.bitmap
                                            : SourceRenderer::previewOf(result.bitmap);
    if (result.metadata.value(QStringLiteral("HasAlpha")).toBool()) {
        SourceRenderer::flattenOntoWhite(preview);
    }
    return preview;
}

} // namespace

void SelectionLoader::show(const Request& request)
{
    const quint64 generation = ++mGeneration;
    // The view's size now is what the display copies are made for.
    const DisplayTarget target = mPicture ? mPicture->displayTarget() : DisplayTarget();
    mRunner.post(
        [this, request, target, generation](const LatestJobRunner::Superseded& superseded) {
            load(request, target, generation, superseded);
        });
}

void SelectionLoader::clear()
{
    // What a running load makes is no longer wanted: it may stop.
    ++mGeneration;
    mRunner.post([](const LatestJobRunner::Superseded&) {});
    if (!mPicture || !mInfoView) {
        return;
    }
    mPicture->setImage(QImage());
    mInfoView->setMetadata(std::nullopt);
    mInfoView->update();
    mPicture->setBeforeImage(QImage());
    mPicture->setAfterImage(QImage());
    mPicture->setBeforeSize(QString());
    mPicture->setAfterSize(QString());
    mPicture->updateImage();
}

void SelectionLoader::showRendered(const std::optional<QVariantMap>& metadata,
                                   const QImage& preview)
{
    ++mGeneration;
    mRunner.post([](const LatestJobRunner::Superseded&) {});
    if (!mPicture || !mInfoView) {
        return;
    }
    mPicture->clearAll();
    mPicture->setPhotoSize(QSize());
    mInfoView->setMetadata(metadata);
    mPicture->setBeforeImage(preview);
    mPicture->updateImage();
    mInfoView->update();
}

void SelectionLoader::load(const Request& request, const DisplayTarget& target, quint64 generation,
                           const LatestJobRunner::Superseded& superseded)
{
    auto handOver = [this, generation](std::function<void()> apply) {
        MainThreadCall::post(mContext, [this, generation, apply = std::move(apply)] {
            if (generation == mGeneration && mPicture && mInfoView) {
                apply();
            }
        });
    };
    if (superseded()) {
        return;
    }
    // The "before" half and the strip come first: they tell which photo it is.
    RenderResult rendered;
    if (!request.source.empty()) {
        rendered = SourceRenderer::render(request.source, request.debug);
    }
    const std::optional<QVariantMap> metadata =
        rendered.opened ? std::optional(rendered.metadata) : std::nullopt;
    if (request.outputPixels.isValid() && !rendered.bitmap.isNull() &&
        request.outputPixels != rendered.rect.size().toSize()) {
        // Made smaller as the batch made it; left as it is if memory runs out.
        PhotoPipeline::resizeBitmap(rendered.bitmap, rendered.rect, request.outputPixels);
    }
    const QSize photoSize = rendered.rect.size().toSize();
    DisplayImage before = displayed(beforePicture(rendered, request.fullSize), target);
    rendered = {}; // the bitmap's memory goes before the output is decoded
    handOver([this, metadata, photoSize, before = std::move(before),
              endsMessage = request.endsLoadingMessage]() mutable {
        if (endsMessage) {
            mPicture->setMessage(QString());
        }
        // What 100 % zoom refers to, whatever size the pictures are.
        mPicture->setPhotoSize(photoSize);
        mPicture->setBeforeImage(std::move(before));
        mInfoView->setMetadata(metadata);
        mInfoView->update();
        mPicture->updateImage();
    });
    if (superseded()) {
        return;
    }
    // The view composes both halves from the rectangles of the "before"
    // picture, which is a preview of at most kPreviewEdge pixels: the "after"
    // picture must be reduced the same way to line up with it.
    QImage after =
        request.optimized.empty() ? QImage()
        : request.fullSize
            ? SourceRenderer::decodeUpright(request.optimized)
            : SourceRenderer::previewOf(SourceRenderer::decodeUpright(request.optimized));
    SourceRenderer::flattenOntoWhite(after); // a kept copy with transparency, like the "before"
    const QString beforeSize = request.source.empty() ? QString() : fileSizeText(request.source);
    QString afterSize = request.optimized.empty() ? QString() : fileSizeText(request.optimized);
    if (!afterSize.isEmpty() && !request.afterNote.isEmpty()) {
        afterSize += QStringLiteral(" · ") + request.afterNote;
    }
    DisplayImage ready = displayed(after, target);
    handOver([this, beforeSize, afterSize, ready = std::move(ready)]() mutable {
        mPicture->setBeforeSize(beforeSize);
        mPicture->setAfterSize(afterSize);
        mPicture->setAfterImage(std::move(ready));
        mPicture->updateImage();
    });
}

} // namespace kalvio
