// SPDX-License-Identifier: GPL-3.0-or-later
// Converts the selected row's source into a HEIF file in the output folder's
// subfolder "HEIF": the source rendered upright by the controller's renderer,
// encoded with the source's EXIF block (orientation set to upright, as the
// pixels already are). The file is "<name>.heic" for a source "<name>.<ext>";
// converting again (or a source differing only in its extension) replaces
// that file in one step. Only a file this export wrote is replaced (it carries
// an extended attribute saying so): when a file of the user's has the name,
// the first "<name> <k>.heic", k = 2, 3, ... that is free or ours is used. A
// failed conversion leaves no file under a .heic name and the earlier one as
// it was.
//
// Threads: construct, call convert() and destroy on the main thread; the
// conversions run one after another on a worker thread of the converter's
// own, and finished() is emitted on the main thread. The renderer is called
// on that worker thread and must be safe there. convertFile() and the name
// functions run on the caller's thread, any thread.
#pragma once

#include "pipeline/SourceRenderer.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <filesystem>
#include <functional>
#include <string>

namespace kalvio
{

struct HeifResult {
    std::filesystem::path sourcePath;
    bool ok = false;
    QString heifPath; // the new file when ok
    QString error;    // the alert's text when not ok
};

class HeifConverter : public QObject
{
    Q_OBJECT
public:
    using Renderer = std::function<RenderResult(const std::filesystem::path& path)>;

    // English, as the system log gets them; the alert translates them when it
    // shows them.
    static inline const QString kCannotCreateFolder =
        QString::fromUtf8(QT_TRANSLATE_NOOP("ExportAlert", "Cannot create HEIF directory"));
    static inline const QString kSourceMissing =
        QString::fromUtf8(QT_TRANSLATE_NOOP("ExportAlert", "Selected file does not exist."));
    static inline const QString kCannotRead =
        QString::fromUtf8(QT_TRANSLATE_NOOP("ExportAlert", "Cannot read selected file"));
    static inline const QString kCannotWrite =
        QString::fromUtf8(QT_TRANSLATE_NOOP("ExportAlert", "Cannot write HEIF file"));

    explicit HeifConverter(Renderer renderer, QObject* parent = nullptr);
    // Waits for the conversion in progress and drops those not started.
    ~HeifConverter() override;

    // Queues the conversion of `sourcePath` into `outputFolder` (may begin
    // with "~") and returns at once; finished() follows. `removeLocation`:
    // the camera data goes into the HEIF without its location.
    void convert(const std::filesystem::path& sourcePath, const QString& outputFolder,
                 bool removeLocation = false);
    // Conversions queued or running.
    int pending() const { return mPending; }
    // Blocks until every queued conversion has run; finished() is still
    // delivered through the event loop (tests, quit).
    void waitForDone();

    // The whole conversion on the calling thread.
    static HeifResult convertFile(const std::filesystem::path& sourcePath,
                                  const QString& outputFolder, const Renderer& renderer,
                                  bool removeLocation = false);
    // <outputFolder>/HEIF, "~" expanded.
    static QString heifFolder(const QString& outputFolder);
    // "<name>.heic" for copy 1, "<name> <copy>.heic" after; <name> is the
    // source's file name without its last extension, its bytes as they are.
    static std::string heifName(const std::filesystem::path& sourcePath, int copy);

signals:
    void finished(const HeifResult& result);

private:
    static bool ensureFolder(const QString& folder);
    static HeifResult publish(const QByteArray& bytes, const QString& folder,
                              const std::filesystem::path& sourcePath);
    static HeifResult failure(const std::filesystem::path& sourcePath, const QString& text,
                              const QString& reason);

    Renderer mRenderer;
    QThreadPool mPool;
    int mPending = 0;
};

} // namespace kalvio

Q_DECLARE_METATYPE(kalvio::HeifResult)
