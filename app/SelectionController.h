// SPDX-License-Identifier: GPL-3.0-or-later
// What the compare view and the information strip show: the selected row
// (its source and output, loaded in the background), or, with no row
// selected, the photo a batch is working on; a failed row's reason instead of
// a picture, a damaged one's warning in the status line.
//
// Threads: main thread.
#pragma once

#include "app/SelectionLoader.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kalvio
{

class FileTableModel;
class PictureCompareView;
class PictureInfoView;
class StatusLine;
class Preferences;
struct PhotoRow;

class SelectionController : public QObject
{
    Q_OBJECT
public:
    // The row the views follow (the last one selected), -1 for none.
    using CurrentRow = std::function<int()>;

    // All of them must outlive the controller.
    SelectionController(FileTableModel& rows, const Preferences& prefs, PictureCompareView& picture,
                        PictureInfoView& info, StatusLine& status, QObject* parent = nullptr);

    void setCurrentRow(CurrentRow currentRow) { mCurrentRow = std::move(currentRow); }
    // The selected row, or null.
    const PhotoRow* currentRow() const;

    // Another row (or none) is selected: it starts whole.
    void selectionChanged();
    // Brings both views up to the selected row (a finished batch, a removal).
    void refresh();
    // A batch's photo whose turn has come, shown alone (no "after" half, no
    // sizes of another photo), only while no row is selected.
    void showProcessedPhoto(const std::optional<QVariantMap>& metadata, const QImage& preview);
    // The compare view was zoomed in: the selected photo at full size.
    void zoomChanged(bool zoomed);
    void waitForLoaders() { mLoader.waitForLoaders(); }
    // The loader behind the views, for what only a test asks of it.
    SelectionLoader& loader() { return mLoader; }

signals:
    // Whether the export buttons show, and whether there is a result to zip.
    void exportsAvailable(bool visible, bool zipEnabled, bool heifEnabled);

private:
    void show(const PhotoRow& row, bool fullSize);

    FileTableModel& mRows;
    const Preferences& mPrefs;
    QPointer<PictureCompareView> mPicture;
    QPointer<PictureInfoView> mInfoView;
    StatusLine& mStatus;
    SelectionLoader mLoader;
    CurrentRow mCurrentRow;
};

} // namespace kalvio
