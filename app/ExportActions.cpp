// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExportActions.h"

#include "app/MainWindow.h"
#include "app/ViewRenderer.h"
#include "export/ExportAlert.h"
#include "export/HeifConverter.h"
#include "platform/FileManagerReveal.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "prefs/Preferences.h"

namespace kalvio
{

ExportActions::ExportActions(const Preferences& prefs, FileManagerReveal& reveal,
                             ViewRenderer& renderer, QObject* parent)
    : QObject(parent), mPrefs(prefs), mReveal(reveal)
{
    mHeifConverter =
        new HeifConverter([&renderer](const QString& path) { return renderer.render(path); }, this);
    connect(mHeifConverter, &HeifConverter::finished, this, [this](const HeifResult& result) {
        if (mWindow) {
            mWindow->setHeifBusy(mHeifConverter->pending() > 0);
        }
        if (!result.ok) {
            ExportAlert::show(result.error, mWindow);
        }
    });
}

ExportActions::~ExportActions()
{
    // The converter's thread renders through the renderer: end it while
    // everything it uses is still whole.
    delete mHeifConverter;
    mHeifConverter = nullptr;
}

void ExportActions::setWindow(MainWindow* window)
{
    mWindow = window;
}

ZipRequest ExportActions::zipRequestFor(const FileEntry& row, const Preferences& prefs)
{
    return ZipRequest{row.text(FileEntryKey::optimized), prefs.outputPath(), prefs.zipBaseName(),
                      prefs.zipStartNumber()};
}

void ExportActions::zip(const FileEntryPtr& row)
{
    if (!row) {
        return;
    }
    const ZipResult result = ZipArchiver::zipFile(zipRequestFor(*row, mPrefs));
    if (!result.ok) {
        ExportAlert::show(result.error, mWindow);
    }
}

void ExportActions::convertToHeif(const FileEntryPtr& row)
{
    if (!row) {
        return;
    }
    mHeifConverter->convert(row->text(FileEntryKey::path), mPrefs.outputPath());
    if (mWindow) {
        mWindow->setHeifBusy(true);
    }
}

void ExportActions::showOutputFolder()
{
    const QString path = Paths::expandTilde(mPrefs.outputPath());
    systemLog(QStringLiteral("Path %1").arg(path));
    // An empty setting writes next to each source: there is no one folder.
    if (!path.isEmpty()) {
        mReveal.reveal({path});
    }
}

} // namespace kalvio
