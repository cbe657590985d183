// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExportActions.h"

#include "pipeline/OutputFolder.h"

#include "app/PhotoRow.h"
#include "export/ExportAlert.h"
#include "export/HeifConverter.h"
#include "pipeline/SourceRenderer.h"
#include "platform/FileManagerReveal.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "prefs/Preferences.h"

#include <QFileInfo>
#include <QUrl>

namespace kalvio
{

// Handles what can be done with a finished photo: zip it, convert it to HEIF or show it in the
// file manager. Both exports first make sure of the output folder; zip() then has its result at
// once, while convertToHeif() hands over to mHeifConverter and the result comes back through its
// finished signal. Success goes to the status sink as a line with a link, which revealedPath()
// turns back into a path when it is clicked; a failed export opens an alert.
ExportActions::ExportActions(const Preferences& prefs, FileManagerReveal& reveal, QObject* parent)
    : QObject(parent), mPrefs(prefs), mReveal(reveal)
{
    // On the converter's thread: nothing of the settings is read there.
    mHeifConverter = new HeifConverter(
        [](const std::filesystem::path& path) { return SourceRenderer::render(path, false); },
        this);
    connect(mHeifConverter, &HeifConverter::finished, this, [this](const HeifResult& result) {
        // One conversion's end does not clear the busy state while others are still pending.
        emit heifBusyChanged(mHeifConverter->pending() > 0);
        if (!result.ok) {
            ExportAlert::show(result.error, mWindow);
        } else {
            report(tr("Converted to HEIF: %1"), result.heifPath);
        }
    });
}

QString ExportActions::revealLink(const QString& path)
{
    // Encoding keeps spaces, quotes and non-Latin letters out of the link: "/a b" becomes
    // "reveal:%2Fa%20b".
    return QStringLiteral("reveal:") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QString ExportActions::revealedPath(const QString& link)
{
    if (!link.startsWith(QLatin1String("reveal:"))) {
        return {};
    }
    // 7 is the length of "reveal:", so the two change together.
    return QUrl::fromPercentEncoding(link.mid(7).toLatin1());
}

void ExportActions::report(const QString& what, const QString& path)
{
    if (!mStatusSink) {
        return;
    }
    // All three values go into a single arg() call, which fills the places in one pass. Chained
    // calls would take the "%2" in an encoded "%2F" for a place marker. Escaping comes after the
    // path is filled in, so a "<" or "&" in a file name shows as text.
    mStatusSink(QStringLiteral("%1 &nbsp;<a href=\"%2\">%3</a>")
                    .arg(what.arg(path).toHtmlEscaped(), revealLink(path).toHtmlEscaped(),
                         tr("Show in Folder")));
}

bool ExportActions::ensureOutputFolder(const Preferences& prefs, QString& error)
{
    const engine::Status ready =
        prepareOutputFolder(pathFromText(Paths::expandTilde(prefs.outputPath())));
    if (!ready) {
        error = QString::fromStdString(ready.error().reason);
    }
    return ready.ok();
}

bool ExportActions::outputFolderReady()
{
    QString error;
    if (ensureOutputFolder(mPrefs, error)) {
        return true;
    }
    if (mStatusSink) {
        mStatusSink(tr("The output folder cannot be made: %1").arg(error).toHtmlEscaped());
    }
    return false;
}

ExportActions::~ExportActions()
{
    // The converter's thread may still be converting: end it first.
    delete mHeifConverter;
    mHeifConverter = nullptr;
}

ZipRequest ExportActions::zipRequestFor(const PhotoRow& row, const Preferences& prefs)
{
    return ZipRequest{row.output(), prefs.outputPath(), prefs.zipBaseName(),
                      prefs.zipStartNumber()};
}

void ExportActions::zip(const PhotoRow* row)
{
    if (row == nullptr) {
        return;
    }
    if (!outputFolderReady()) {
        return;
    }
    const ZipResult result = ZipArchiver::zipFile(zipRequestFor(*row, mPrefs));
    if (!result.ok) {
        ExportAlert::show(result.error, mWindow);
    } else {
        report(tr("Zipped: %1"), result.archivePath);
    }
}

void ExportActions::convertToHeif(const PhotoRow* row)
{
    if (row == nullptr || !outputFolderReady()) {
        return;
    }
    // Passes the source path, not the output, and reads the settings now, on the main thread, as
    // the converter's thread must not.
    mHeifConverter->convert(row->path, mPrefs.outputPath(), mPrefs.removeLocation());
    emit heifBusyChanged(true);
}

void ExportActions::reveal(const QString& path)
{
    mReveal.reveal({pathFromText(path)});
}

void ExportActions::showOutputFolder()
{
    // Expanded as in ensureOutputFolder(), so the folder shown is the one the exports prepare.
    const QString path = Paths::expandTilde(mPrefs.outputPath());
    systemLog(QStringLiteral("Path %1").arg(path));
    // An empty setting writes next to each source: there is no one folder.
    if (!path.isEmpty()) {
        mReveal.reveal({pathFromText(path)});
    }
}

} // namespace kalvio
