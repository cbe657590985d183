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
    // How photos are written. Stored as "encoding" ("filter", "sameLook",
    // "smallerLook", "lossless", "maxBytes"), and "sameLook" follows it for
    // settings written before there was a choice.
    enum class Encoding { Filter, SameLook, SmallerLook, Lossless, MaxBytes };
    Encoding encoding() const { return mEncoding; }
    void setEncoding(Encoding value) { mEncoding = value; }
    // Encoded for a look: Same look (at targetLook()) or Smaller, still close.
    bool sameLook() const
    {
        return mEncoding == Encoding::SameLook || mEncoding == Encoding::SmallerLook;
    }
    void setSameLook(bool value) { mEncoding = value ? Encoding::SameLook : Encoding::Filter; }
    double targetLook() const { return mTargetLook; }
    void setTargetLook(double value);
    // The look a batch aims at: targetLook(), or the fixed one of Smaller,
    // still close; none unless encoded for a look.
    std::optional<double> batchLook() const;
    // The byte limit of MaxBytes, in thousands of bytes; kept whatever the
    // encoding, for when it is chosen again.
    int maxKilobytes() const { return mMaxKilobytes; }
    void setMaxKilobytes(int value);
    // Pictures made no larger: the longer side in pixels, millions of
    // pixels; 0 for no limit. Not applied to lossless batches.
    int maxEdge() const { return mMaxEdge; }
    void setMaxEdge(int value);
    double maxMegapixels() const { return mMaxMegapixels; }
    void setMaxMegapixels(double value);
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
    Encoding mEncoding = Encoding::Filter;
    bool mEncodingStored = false; // "encoding" was read: "sameLook" says nothing more
    int mMaxKilobytes = 500;
    int mMaxEdge = 0;
    double mMaxMegapixels = 0;
    bool mAnimationsAsStills = false;
    double mTargetLook = 1.0;
    int64_t mTotalSaved = 0;
};

} // namespace kalvio
