// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings: one object, created by the controller, loaded
// from and saved to the settings store as one dictionary under "Prefs".
//
// Threads: main thread only. What a batch or an export needs is read from it
// when they start and handed to them as plain values.
//
// A text that is null (QString()) is absent: it is left out of the stored
// dictionary, and load replaces it by the default. An empty text is a
// value and stays empty.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>

namespace kalvio
{

class SettingsStore;

class Preferences
{
public:
    // Moves the file table's column `identifier` to `position`; a column the
    // table doesn't have is skipped. The main window registers it.
    using ColumnMover = std::function<void(const QString& identifier, int position)>;

    static constexpr const char* DefaultOutputPath = "~/Pictures/Kalvio/";
    static constexpr const char* DefaultZipBaseName = "Kalvio Archive";
    static constexpr const char* DefaultZipStartNumber = "11";

    // The store must outlive the object. Every flag and the total start at 0 and
    // there are no texts until load.
    explicit Preferences(SettingsStore& store);

    void load();
    void save();
    // Sets the nine editable settings to their defaults and, through the column
    // mover, puts the file table's columns back in order. Stores nothing.
    void restoreDefaults();
    void setColumnMover(ColumnMover mover);
    // The columns and positions restoreDefaults hands the mover, in order.
    static QList<std::pair<QString, int>> defaultColumnOrder();

    // The eleven stored keys (absent values left out), through validEntries.
    QVariantMap storedValues() const;
    // Every entry whose value is present and not null; each copied under its
    // own guard, a failure logged and skipped.
    static QVariantMap validEntries(const QVariantMap& dict, const QString& comment);
    QString description() const;

    std::optional<QVariantList> fileList() const;
    void setFileList(std::optional<QVariantList> value);
    QString outputPath() const;
    // The output folder as the programs write to it, "~" expanded: none when
    // there is no setting at all, empty for next to each source.
    std::optional<QString> outputFolder() const;
    void setOutputPath(const QString& value);
    QString zipBaseName() const;
    void setZipBaseName(const QString& value);
    QString zipStartNumber() const;
    void setZipStartNumber(const QString& value);

    bool logEnabled() const { return mLogEnabled; }
    void setLogEnabled(bool value) { mLogEnabled = value; }
    bool showOutputOnComplete() const { return mShowOutputOnComplete; }
    void setShowOutputOnComplete(bool value) { mShowOutputOnComplete = value; }
    bool playSoundOnComplete() const { return mPlaySoundOnComplete; }
    void setPlaySoundOnComplete(bool value) { mPlaySoundOnComplete = value; }
    bool keepFileDates() const { return mKeepFileDates; }
    void setKeepFileDates(bool value) { mKeepFileDates = value; }
    // Outputs carry the source's EXIF and an sRGB profile, not pixels alone.
    bool keepCameraData() const { return mKeepCameraData; }
    void setKeepCameraData(bool value) { mKeepCameraData = value; }
    // Kept camera data leaves the location out. Stored whatever
    // keepCameraData says, so switching that back on restores the choice.
    bool removeLocation() const { return mRemoveLocation; }
    void setRemoveLocation(bool value) { mRemoveLocation = value; }
    // "Same look, smallest file" instead of the block filter, at the look
    // targetLook() (butteraugli 3-norm, kept within the encoder's range).
    // An animation becomes a JPEG of its first frame instead of being kept.
    bool animationsAsStills() const { return mAnimationsAsStills; }
    void setAnimationsAsStills(bool value) { mAnimationsAsStills = value; }
    bool sameLook() const { return mSameLook; }
    void setSameLook(bool value) { mSameLook = value; }
    double targetLook() const { return mTargetLook; }
    void setTargetLook(double value);
    bool debug() const { return mDebug; }
    void setDebug(bool value) { mDebug = value; }
    int64_t totalSaved() const { return mTotalSaved; }
    void setTotalSaved(int64_t value) { mTotalSaved = value; }

private:
    void applyStoredDictionary(const QVariantMap& dict);
    void applyValue(const QString& key, const QVariant& value);
    void fillAbsentTexts();

    SettingsStore& mStore;
    ColumnMover mColumnMover;

    std::optional<QVariantList> mFileList;
    QString mOutputPath;
    QString mZipBaseName;
    QString mZipStartNumber;
    bool mLogEnabled = false;
    bool mShowOutputOnComplete = false;
    bool mPlaySoundOnComplete = false;
    bool mKeepFileDates = false;
    bool mKeepCameraData = false;
    bool mRemoveLocation = false;
    bool mDebug = false;
    bool mSameLook = false;
    bool mAnimationsAsStills = false;
    double mTargetLook = 1.0;
    int64_t mTotalSaved = 0;
};

} // namespace kalvio
