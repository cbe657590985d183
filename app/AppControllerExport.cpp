// The export and settings actions of the controller.
#include "app/AppController.h"
#include "app/MainWindow.h"
#include "export/ExportAlert.h"
#include "export/HeifConverter.h"
#include "export/ZipArchiver.h"
#include "platform/FileManagerReveal.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "prefs/PreferencesDialog.h"

namespace kalvio
{

void AppController::createExportControllers()
{
    prefsWinCtrl = new PreferencesDialog(mWindow);
    // Hands the settings over and loads the stored ones into them.
    prefsWinCtrl->setPrefs(&mPrefs);
    mHeifConverter =
        new HeifConverter([this](const QString& path) { return renderSource(path); }, this);
    connect(mHeifConverter, &HeifConverter::finished, this, [this](const HeifResult& result) {
        mWindow->setHeifBusy(mHeifConverter->pending() > 0);
        if (!result.ok) {
            ExportAlert::show(result.error, mWindow);
        }
    });
}

void AppController::showOutputFolder()
{
    const QString path = Paths::expandTilde(mPrefs.outputPath());
    systemLog(QStringLiteral("Path %1").arg(path));
    // An empty setting writes next to each source: there is no one folder.
    if (!path.isEmpty()) {
        mReveal.reveal({path});
    }
}

void AppController::showPreferences()
{
    prefsWinCtrl->updateUI();
    prefsWinCtrl->show();
    prefsWinCtrl->raise();
    prefsWinCtrl->activateWindow();
}

void AppController::zipSelected()
{
    const FileEntryPtr row = selectedRow();
    if (!row) {
        return;
    }
    // A row without "optimized" gives an empty file path, which the archiver refuses.
    const ZipResult result =
        ZipArchiver::zipFile(ZipRequest{row->text(FileEntryKey::optimized), mPrefs.outputPath(),
                                        mPrefs.zipBaseName(), mPrefs.zipStartNumber()});
    if (!result.ok) {
        ExportAlert::show(result.error, mWindow);
    }
}

void AppController::convertSelectedToHeif()
{
    const FileEntryPtr row = selectedRow();
    if (!row) {
        return;
    }
    mHeifConverter->convert(row->text(FileEntryKey::path), mPrefs.outputPath());
    mWindow->setHeifBusy(true);
}

} // namespace kalvio
