// The user's settings: one object, created by the controller, loaded
// from and saved to the settings store as one dictionary under "Prefs".
//
// Threads: loadPrefs, savePrefs and restoreDefaults run on the main thread;
// loadPrefs and savePrefs hold the object's own lock for their whole body. Every
// getter and setter may be called from any thread without that lock: texts and
// the list are read and written whole, the flags and the total are atomic.
//
// A text that is null (QString()) is absent: it is left out of the stored
// dictionary, and loadPrefs replaces it by the default. An empty text is a
// value and stays empty.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class SettingsStore;

class KalvioPrefs
{
public:
    // Moves the file table's column `identifier` to `position`; a column the
    // table doesn't have is skipped. The main window registers it.
    using ColumnMover = std::function<void(const QString& identifier, int position)>;

    static constexpr const char* StoreKey = "Prefs";
    static constexpr const char* DefaultOutputPath = "~/Pictures/Kalvio/";
    static constexpr const char* DefaultZipFilePath = "Kalvio Archive";
    static constexpr const char* DefaultConsectiveNo = "11";

    // The store must outlive the object. Every flag and the total start at 0 and
    // there are no texts until loadPrefs.
    explicit KalvioPrefs(SettingsStore& store);

    void loadPrefs();
    void savePrefs();
    // Sets the nine editable settings to their defaults and, through the column
    // mover, puts the file table's columns back in order. Stores nothing.
    void restoreDefaults();
    void setColumnMover(ColumnMover mover);
    // The columns and positions restoreDefaults hands the mover, in order.
    static QList<std::pair<QString, int>> defaultColumnOrder();

    // The eleven stored keys (absent values left out), through validatePrefsDict.
    QVariantMap theSettingsValuesDictionary() const;
    // Every entry whose value is present and not null; each copied under its
    // own guard, a failure logged and skipped.
    static QVariantMap validatePrefsDict(const QVariantMap& dict, const QString& comment);
    QString description() const;

    std::optional<QVariantList> mFileList() const;
    void setMFileList(std::optional<QVariantList> value);
    QString mOutputPath() const;
    void setMOutputPath(const QString& value);
    QString mZipFilePath() const;
    void setMZipFilePath(const QString& value);
    QString mConsectiveNo() const;
    void setMConsectiveNo(const QString& value);

    bool mLogEnable() const { return mLogEnableFlag; }
    void setMLogEnable(bool value) { mLogEnableFlag = value; }
    bool mShowOutputOnComplete() const { return mShowOutputOnCompleteFlag; }
    void setMShowOutputOnComplete(bool value) { mShowOutputOnCompleteFlag = value; }
    bool mPlaySoundOnComplete() const { return mPlaySoundOnCompleteFlag; }
    void setMPlaySoundOnComplete(bool value) { mPlaySoundOnCompleteFlag = value; }
    bool mShowOnCreationDate() const { return mShowOnCreationDateFlag; }
    void setMShowOnCreationDate(bool value) { mShowOnCreationDateFlag = value; }
    // Outputs carry the source's EXIF and an sRGB profile, not pixels alone.
    bool mKeepCameraData() const { return mKeepCameraDataFlag; }
    void setMKeepCameraData(bool value) { mKeepCameraDataFlag = value; }
    // Kept camera data leaves the location out. Stored whatever
    // mKeepCameraData says, so switching that back on restores the choice.
    bool mRemoveLocation() const { return mRemoveLocationFlag; }
    void setMRemoveLocation(bool value) { mRemoveLocationFlag = value; }
    bool mDebug() const { return mDebugFlag; }
    void setMDebug(bool value) { mDebugFlag = value; }
    int64_t mTotalSaved() const { return mTotalSavedBytes; }
    void setMTotalSaved(int64_t value) { mTotalSavedBytes = value; }

private:
    void applyStoredDictionary(const QVariantMap& dict);
    void applyValue(const QString& key, const QVariant& value);
    void fillAbsentTexts();

    SettingsStore& mStore;
    ColumnMover mColumnMover;
    std::mutex mLoadSaveLock;
    mutable std::mutex mValueLock;

    std::optional<QVariantList> mFileListValue;
    QString mOutputPathValue;
    QString mZipFilePathValue;
    QString mConsectiveNoValue;
    std::atomic<bool> mLogEnableFlag{false};
    std::atomic<bool> mShowOutputOnCompleteFlag{false};
    std::atomic<bool> mPlaySoundOnCompleteFlag{false};
    std::atomic<bool> mShowOnCreationDateFlag{false};
    std::atomic<bool> mKeepCameraDataFlag{false};
    std::atomic<bool> mRemoveLocationFlag{false};
    std::atomic<bool> mDebugFlag{false};
    std::atomic<int64_t> mTotalSavedBytes{0};
};
