// SPDX-License-Identifier: GPL-3.0-or-later
// The window's export actions on the selected row: the zip archive, the HEIF
// conversion (in the background, with a busy indicator) and showing the
// output folder. The exports themselves take plain values; this class reads
// them from the row and the settings.
//
// Threads: main thread.
#pragma once

#include "export/ZipArchiver.h"
#include "pipeline/FileEntry.h"

#include <QObject>
#include <QPointer>

namespace kalvio
{

class FileManagerReveal;
class HeifConverter;
class MainWindow;
class Preferences;
class ViewRenderer;

class ExportActions : public QObject
{
    Q_OBJECT
public:
    // The settings, the reveal service and the renderer must outlive the object.
    ExportActions(const Preferences& prefs, FileManagerReveal& reveal, ViewRenderer& renderer,
                  QObject* parent = nullptr);
    // Waits for the conversion in progress (the converter renders through the
    // renderer) and drops those not started.
    ~ExportActions() override;

    // Where alerts and the busy indicator go.
    void setWindow(MainWindow* window);

    // The archive request for `row`: its output with the settings' folder,
    // base name and start number. A row without "optimized" gives an empty
    // file path, which the archiver refuses.
    static ZipRequest zipRequestFor(const FileEntry& row, const Preferences& prefs);

    void zip(const FileEntryPtr& row);
    void convertToHeif(const FileEntryPtr& row);
    void showOutputFolder();

private:
    const Preferences& mPrefs;
    FileManagerReveal& mReveal;
    QPointer<MainWindow> mWindow;
    HeifConverter* mHeifConverter = nullptr;
};

} // namespace kalvio
