// SPDX-License-Identifier: GPL-3.0-or-later
// The window's export actions on the selected row: the zip archive, the HEIF
// conversion (in the background, with a busy indicator) and showing the
// output folder. The exports themselves take plain values; this class reads
// them from the row and the settings.
//
// Threads: main thread.
#pragma once

#include "export/ZipArchiver.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace kalvio
{

class FileManagerReveal;
class HeifConverter;
struct PhotoRow;
class Preferences;

class ExportActions : public QObject
{
    Q_OBJECT
public:
    // The settings and the reveal service must outlive the object.
    ExportActions(const Preferences& prefs, FileManagerReveal& reveal, QObject* parent = nullptr);
    // Waits for the conversion in progress and drops those not started.
    ~ExportActions() override;

    // The window alerts belong to.
    void setWindow(QWidget* window) { mWindow = window; }
    // Where a finished export is reported (rich text with a link that shows
    // the file; see revealLink()).
    void setStatusSink(std::function<void(const QString& html)> sink)
    {
        mStatusSink = std::move(sink);
    }

    // The link text the status line carries for `path`, and the path back
    // from such a link (empty for other links).
    static QString revealLink(const QString& path);
    static QString revealedPath(const QString& link);

    // Makes the output folder of the settings (with its parents) when it is
    // missing; false with the reason in `error` when it cannot be made.
    static bool ensureOutputFolder(const Preferences& prefs, QString& error);

    // The archive request for `row`: its output with the settings' folder,
    // base name and start number. A row without an output gives an empty
    // file path, which the archiver refuses.
    static ZipRequest zipRequestFor(const PhotoRow& row, const Preferences& prefs);

    // Null: nothing selected, nothing done.
    void zip(const PhotoRow* row);
    void convertToHeif(const PhotoRow* row);
    void showOutputFolder();
    // Shows `path` in the file manager (a report's link).
    void reveal(const QString& path);

signals:
    // HEIF conversions run in the background (or no longer do).
    void heifBusyChanged(bool busy);

private:
    void report(const QString& what, const QString& path);
    bool outputFolderReady();

    const Preferences& mPrefs;
    std::function<void(const QString& html)> mStatusSink;
    FileManagerReveal& mReveal;
    QPointer<QWidget> mWindow;
    HeifConverter* mHeifConverter = nullptr;
};

} // namespace kalvio
