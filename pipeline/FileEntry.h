// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the file list: a dictionary keyed by the texts below, written by
// the batch worker and read by the table on the main thread at the same time.
// Every access takes the row's own lock, so any thread may read or write.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <memory>
#include <mutex>
#include <vector>

namespace kalvio
{

namespace FileEntryKey
{
inline const QString name = QStringLiteral("name");
inline const QString path = QStringLiteral("path");
inline const QString size = QStringLiteral("size");
inline const QString sizeNum = QStringLiteral("sizeNum");
inline const QString savings = QStringLiteral("savings");
inline const QString time = QStringLiteral("time");
inline const QString startStopAnimation = QStringLiteral("StartStopAnimation");
inline const QString indeterminateAnimation = QStringLiteral("SetIndeterminAnimation");
inline const QString showHideProgressControl = QStringLiteral("ShowHideProgressControl");
inline const QString imageStatusIcon = QStringLiteral("ImageStatusIcon");
inline const QString sizeOpt = QStringLiteral("sizeOpt");
inline const QString optimized = QStringLiteral("optimized");
// Why a photo failed, in the decoder's words (shown with the failure).
inline const QString reason = QStringLiteral("reason");
// Why a photo failed, in plain words for the compare view and status line.
inline const QString failure = QStringLiteral("failure");
// What went wrong although the photo was written (a damaged source).
inline const QString warning = QStringLiteral("warning");
// How the output looks next to the source, as the compare view says it
// ("looks: 0.98"), when it was encoded for a look.
inline const QString look = QStringLiteral("look");
} // namespace FileEntryKey

// Names of the two status icons (resources ":/icons/<name>").
inline const QString kCheckIcon = QStringLiteral("checkanimation.png");
inline const QString kErrorIcon = QStringLiteral("erroranimation.png");
inline const QString kWarningIcon = QStringLiteral("warning.png");

class FileEntry
{
public:
    // A new row in its creation state for the file at `path` of `sizeNum` bytes.
    static std::shared_ptr<FileEntry> create(const QString& path, quint64 sizeNum);

    QVariant value(const QString& key) const;
    QString text(const QString& key) const { return value(key).toString(); }
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void setValues(const QVariantHash& values);
    QVariantHash snapshot() const;

    // A row with "optimized" has been processed (successfully or not).
    bool isProcessed() const { return contains(FileEntryKey::optimized); }
    // A processed row whose photo has no output.
    bool isFailed() const { return text(FileEntryKey::imageStatusIcon) == kErrorIcon; }

private:
    mutable std::mutex mLock;
    QVariantHash mValues;
};

using FileEntryPtr = std::shared_ptr<FileEntry>;
using FileEntryList = std::vector<FileEntryPtr>;

} // namespace kalvio
