// The export and settings actions of the controller.
#include "ExportAlert.h"
#include "FileManagerReveal.h"
#include "HeifConverter.h"
#include "KalvioAppDelegate.h"
#include "MainWindow.h"
#include "Paths.h"
#include "PrefsWinCtrl.h"
#include "SystemLog.h"
#include "ZipArchiver.h"

void KalvioAppDelegate::createExportControllers()
{
    prefsWinCtrl = new PrefsWinCtrl(mWindow);
    // Hands the settings over and loads the stored ones into them.
    prefsWinCtrl->setPrefs(&mPrefs);
    mHeifConverter = new HeifConverter(
        [this](const QString& path) { return createBitmapForLeftImage(path); }, this);
    connect(mHeifConverter, &HeifConverter::finished, this, [this](const HeifResult& result) {
        mWindow->setHeifBusy(mHeifConverter->pending() > 0);
        if (!result.ok) {
            ExportAlert::show(result.error, mWindow);
        }
    });
}

void KalvioAppDelegate::showOutputFolder()
{
    const QString path = Paths::expandTilde(mPrefs.mOutputPath());
    systemLog(QStringLiteral("Path %1").arg(path));
    // An empty setting writes next to each source: there is no one folder.
    if (!path.isEmpty()) {
        mReveal.reveal({path});
    }
}

void KalvioAppDelegate::showPrefs()
{
    prefsWinCtrl->updateUI();
    prefsWinCtrl->show();
    prefsWinCtrl->raise();
    prefsWinCtrl->activateWindow();
}

void KalvioAppDelegate::zipSelectedFile()
{
    const FileEntryPtr row = selectedRow();
    if (!row) {
        return;
    }
    const ZipResult result = ZipArchiver::zipFile(ZipArchiver::requestFor(*row, mPrefs));
    if (!result.ok) {
        ExportAlert::show(result.error, mWindow);
    }
}

void KalvioAppDelegate::HeifSelectedFile()
{
    const FileEntryPtr row = selectedRow();
    if (!row) {
        return;
    }
    mHeifConverter->convert(row->text(FileEntryKey::path), mPrefs.mOutputPath());
    mWindow->setHeifBusy(true);
}
