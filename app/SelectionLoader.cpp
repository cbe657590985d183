// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SelectionLoader.h"

#include "app/ViewRenderer.h"
#include "pipeline/SourceRenderer.h"
#include "pipeline/StatusTexts.h"
#include "platform/MainThreadCall.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QFileInfo>
#include <QThread>

namespace kalvio
{
namespace
{

QString fileSizeText(const QString& path)
{
    // A file whose attributes cannot be read counts as 0 bytes.
    const QFileInfo info(path);
    return StatusTexts::formatNumber(info.exists() ? static_cast<uint64_t>(info.size()) : 0);
}

} // namespace

void SelectionLoader::setViews(PictureCompareView* picture, PictureInfoView* info)
{
    mPicture = picture;
    mInfoView = info;
}

void SelectionLoader::show(const QString& source, const QString& optimized, bool fullSize,
                           const QString& afterNote)
{
    const quint64 generation = ++mLoadGeneration;
    {
        std::lock_guard lock(mLoadersLock);
        ++mLoadersRunning;
    }
    QThread* loader = QThread::create([this, source, optimized, fullSize, afterNote, generation] {
        load(source, optimized, fullSize, afterNote, generation);
        std::lock_guard lock(mLoadersLock);
        --mLoadersRunning;
        mLoadersDone.notify_all();
    });
    loader->setObjectName(QStringLiteral("com.app.imageload"));
    QObject::connect(loader, &QThread::finished, loader, &QObject::deleteLater);
    loader->start();
}

void SelectionLoader::clear()
{
    show(QString(), QString());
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

void SelectionLoader::load(const QString& source, const QString& optimized, bool fullSize,
                           const QString& afterNote, quint64 generation)
{
    auto current = [this, generation] {
        return mLoadGeneration.load() == generation;
    };
    {
        std::lock_guard lock(mRenderLock);
        if (!current()) {
            return;
        }
        if (!source.isEmpty()) {
            const RenderResult rendered = mRenderer.render(source, fullSize);
            if (mPicture) {
                // What 100 % zoom refers to, whatever size the pictures are.
                mPicture->setPhotoSize(rendered.rect.size().toSize());
            }
        } else {
            // The selection was cleared. A loader that was still rendering
            // then has published its picture and metadata by now (it held this
            // lock): take them away again.
            if (mPicture) {
                mPicture->setBeforeImage(QImage());
            }
            if (mInfoView) {
                mInfoView->setMetadata(std::nullopt);
            }
        }
    }
    // The view composes both halves from the rectangles of the "before"
    // picture, which is a preview of at most kPreviewEdge pixels: the "after"
    // picture must be reduced the same way to line up with it.
    QImage after = optimized.isEmpty() ? QImage()
                   : fullSize          ? SourceRenderer::decodeUpright(optimized)
                              : SourceRenderer::previewOf(SourceRenderer::decodeUpright(optimized));
    SourceRenderer::flattenOntoWhite(after); // a kept copy with transparency, like the "before"
    const QString beforeSize = source.isEmpty() ? QString() : fileSizeText(source);
    QString afterSize = optimized.isEmpty() ? QString() : fileSizeText(optimized);
    if (!afterSize.isEmpty() && !afterNote.isEmpty()) {
        afterSize += QStringLiteral(" · ") + afterNote;
    }
    std::lock_guard publish(mPublishLock);
    if (!current() || !mPicture) {
        return;
    }
    mPicture->setBeforeSize(beforeSize);
    mPicture->setAfterSize(afterSize);
    mPicture->setAfterImage(after);
    QPointer<PictureCompareView> view = mPicture;
    QPointer<PictureInfoView> info = mInfoView;
    MainThreadCall::post(mContext, [view, info] {
        if (info) {
            info->update();
        }
        if (view) {
            view->updateImage();
        }
    });
}

void SelectionLoader::waitForLoaders()
{
    std::unique_lock lock(mLoadersLock);
    mLoadersDone.wait(lock, [this] { return mLoadersRunning == 0; });
}

} // namespace kalvio
