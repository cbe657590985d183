// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SelectionController.h"

#include "app/FileTableModel.h"
#include "app/RowTexts.h"
#include "app/StatusLine.h"
#include "prefs/Preferences.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QStringList>

namespace kalvio
{

SelectionController::SelectionController(FileTableModel& rows, const Preferences& prefs,
                                         PictureCompareView& picture, PictureInfoView& info,
                                         StatusLine& status, QObject* parent)
    : QObject(parent), mRows(rows), mPrefs(prefs), mPicture(&picture), mInfoView(&info),
      mStatus(status), mLoader(picture, info, this)
{
}

const PhotoRow* SelectionController::currentRow() const
{
    return mCurrentRow ? mRows.rowAt(mCurrentRow()) : nullptr;
}

void SelectionController::selectionChanged()
{
    if (mPicture) {
        mPicture->zoomToFit(); // another photo starts whole
    }
    const PhotoRow* row = currentRow();
    // A photo without a result (failed, stopped or still waiting) has nothing
    // to pack.
    // A source that could not be read cannot be converted either.
    emit exportsAvailable(row != nullptr, row != nullptr && !row->output().empty(),
                          row != nullptr && !row->failed());
    refresh();
}

void SelectionController::refresh()
{
    const PhotoRow* row = currentRow();
    if (row == nullptr) {
        // Nothing selected (or the row went): nothing of it may stay up.
        if (mPicture) {
            mPicture->setMessage(QString());
        }
        mStatus.endRowMessage();
        mLoader.clear();
        return;
    }
    show(*row, false);
}

void SelectionController::show(const PhotoRow& row, bool fullSize)
{
    if (row.failed()) {
        // The picture goes, and the view and the status line say why.
        const QString words = RowTexts::failureWords(row);
        if (mPicture) {
            mPicture->clearAll();
            mPicture->setMessage(words);
        }
        mStatus.showRowMessage(QStringLiteral("%1: %2").arg(row.name(), words));
        mLoader.show({row.path, {}, false, QString(), mPrefs.debug(), QSize(), false});
        return;
    }
    if (mPicture) {
        // Until its pictures arrive the view says that they are coming,
        // instead of showing the photo selected before.
        if (!fullSize) {
            mPicture->clearAll();
        }
        mPicture->setMessage(fullSize ? QString() : tr("Loading…"));
    }
    if (const QString warning = RowTexts::warningWords(row); !warning.isEmpty()) {
        // Written from a damaged photo: said as long as the row is selected.
        mStatus.showRowMessage(QStringLiteral("%1: %2").arg(row.name(), warning));
    } else if (const QString note = RowTexts::noteWords(row); !note.isEmpty()) {
        mStatus.showRowMessage(QStringLiteral("%1: %2").arg(row.name(), note));
    } else {
        mStatus.endRowMessage();
    }
    QStringList afterNote;
    for (const QString& words : {RowTexts::encodingText(row), RowTexts::lookWords(row)}) {
        if (!words.isEmpty()) {
            afterNote << words;
        }
    }
    // A picture made smaller is compared with its source made as small.
    const QSize outputPixels = row.outcome.resized ? row.outcome.pixelSize : QSize();
    mLoader.show({row.path, row.output(), fullSize, afterNote.join(QStringLiteral(" · ")),
                  mPrefs.debug(), outputPixels, true});
}

void SelectionController::showProcessedPhoto(const std::optional<QVariantMap>& metadata,
                                             const QImage& preview)
{
    // A selected row keeps the view: the compare view and the strip always
    // describe one photo.
    if (currentRow() == nullptr) {
        mLoader.showRendered(metadata, preview);
    }
}

void SelectionController::zoomChanged(bool zoomed)
{
    // A closer look wants the selected photo at full size.
    const PhotoRow* row = currentRow();
    if (zoomed && row != nullptr && !row->failed()) {
        show(*row, true);
    }
}

} // namespace kalvio
