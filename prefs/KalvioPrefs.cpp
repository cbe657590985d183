/*
 * Holds the user's preferences in memory and carries them to and from one dictionary in a
 * SettingsStore. loadPrefs passes each stored entry through applyValue, which converts it and
 * calls the setter; a value of the wrong type or an unknown key throws ApplyFailure, and the load
 * falls back to restoreDefaults. savePrefs goes the other way: it collects the values, drops the
 * unset ones and replaces the stored dictionary. mLoadSaveLock spans a whole load or save, while
 * the text and list accessors take mValueLock for one value at a time, so a reader during a load
 * can meet old and new values side by side.
 */
#include "KalvioPrefs.h"

#include "SettingsStore.h"
#include "SystemLog.h"

#include <QDebug>
#include <exception>

namespace
{

// What counts as an exception while applying the stored dictionary.
struct ApplyFailure {
    // Not derived from std::exception, so only a handler for ApplyFailure itself, as in loadPrefs,
    // catches it.
    QString name;
    QString reason;
};

// The same constants serve writing and reading, and their spelling is the stored format: with a
// changed one, a dictionary saved earlier fails in applyValue as having an unknown key.
const QString kFileList = QStringLiteral("mFileList");
const QString kOutputPath = QStringLiteral("mOutputPath");
const QString kLogEnable = QStringLiteral("mLogEnable");
const QString kShowOutputOnComplete = QStringLiteral("mShowOutputOnComplete");
const QString kPlaySoundOnComplete = QStringLiteral("mPlaySoundOnComplete");
const QString kShowOnCreationDate = QStringLiteral("mShowOnCreationDate");
const QString kKeepCameraData = QStringLiteral("keepCameraData");
const QString kRemoveLocation = QStringLiteral("removeLocation");
const QString kDebug = QStringLiteral("mDebug");
const QString kZipFilePath = QStringLiteral("mZipFilePath");
const QString kConsectiveNo = QStringLiteral("mConsectiveNo");
const QString kTotalSaved = QStringLiteral("mTotalSaved");

QString describe(const QVariant& value)
{
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, which puts all its output
    // into `text` before the return.
    QDebug(&text).noquote() << value;
    return text;
}

// Being noreturn, it lets toInteger end with this call and no return value.
[[noreturn]] void failWrongType(const QString& key, const QVariant& value, const char* wanted)
{
    throw ApplyFailure{QStringLiteral("InvalidArgumentException"),
                       QStringLiteral("the value %1 for the key %2 is not %3")
                           .arg(describe(value), key, QLatin1String(wanted))};
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Numbers keep their type inside the stored dictionary; a hand-edited or older
// file may carry their text instead.
int64_t toInteger(const QString& key, const QVariant& value)
{
    if (isNumber(value)) {
        // A double is cut toward zero: 2.9 gives 2, and a flag stored as 0.5 reads as off.
        return value.typeId() == QMetaType::Double ? static_cast<int64_t>(value.toDouble())
                                                   : value.toLongLong();
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text == QLatin1String("true")) {
            return 1;
        }
        if (text == QLatin1String("false")) {
            return 0;
        }
        bool ok = false;
        // The whole text must be a decimal integer in range: " 12 " passes after trimming, while
        // "1.5" and "True" end in failWrongType.
        const qlonglong number = text.toLongLong(&ok);
        if (ok) {
            return number;
        }
    }
    failWrongType(key, value, "a number");
}

QString toText(const QString& key, const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) {
        failWrongType(key, value, "a text");
    }
    const QString text = value.toString();
    // A null text is turned into one that is not null, so fillAbsentTexts takes it as present and
    // puts no default over it.
    return text.isNull() ? QStringLiteral("") : text;
}

QVariantList toList(const QString& key, const QVariant& value)
{
    // Checked first because QVariant::toList gives an empty list for a type it cannot convert,
    // which would hide a wrong value.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) {
        failWrongType(key, value, "a list");
    }
    return value.toList();
}

} // namespace

// Reads nothing yet; loadPrefs does that. The store is only referred to and must outlive this
// object.
KalvioPrefs::KalvioPrefs(SettingsStore& store) : mStore(store) {}

void KalvioPrefs::loadPrefs()
{
    // Held through restoreDefaults too, so the column mover runs under this lock when a load falls
    // back to the defaults.
    std::lock_guard lock(mLoadSaveLock);
    try {
        const QVariant stored = mStore.value(QLatin1String(StoreKey));
        if (stored.isValid()) {
            if (stored.typeId() != QMetaType::QVariantMap) {
                // Thrown inside the try block so that a wrong container gets the same log line and
                // defaults as a wrong entry.
                throw ApplyFailure{QStringLiteral("InvalidArgumentException"),
                                   QStringLiteral("the stored Prefs is not a dictionary")};
            }
            applyStoredDictionary(stored.toMap());
        } else {
            systemLog(QStringLiteral("Default preferencese set"));
            restoreDefaults();
        }
    } catch (const ApplyFailure& failure) {
        systemLog(
            QStringLiteral("Exception: Name: %1, Reason: %2").arg(failure.name, failure.reason));
        // Entries before the failing one have been applied by now. The defaults overwrite the
        // texts and most flags, but mFileList, mDebug and mTotalSaved keep what was applied.
        restoreDefaults();
    }
    // Needed after a successful load as well, since a saved dictionary leaves out texts that were
    // null.
    fillAbsentTexts();
}

void KalvioPrefs::applyStoredDictionary(const QVariantMap& dict)
{
    // Runs in ascending key order and stops at the first failure. A key that the dictionary lacks
    // leaves its property as it was.
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        applyValue(it.key(), it.value());
    }
}

void KalvioPrefs::applyValue(const QString& key, const QVariant& value)
{
    if (key == kFileList) {
        setMFileList(toList(key, value));
    } else if (key == kOutputPath) {
        setMOutputPath(toText(key, value));
    } else if (key == kZipFilePath) {
        setMZipFilePath(toText(key, value));
    } else if (key == kConsectiveNo) {
        setMConsectiveNo(toText(key, value));
    } else if (key == kLogEnable) {
        // Any number but 0 switches a flag on, so 2 and -1 count as true.
        setMLogEnable(toInteger(key, value) != 0);
    } else if (key == kShowOutputOnComplete) {
        setMShowOutputOnComplete(toInteger(key, value) != 0);
    } else if (key == kPlaySoundOnComplete) {
        setMPlaySoundOnComplete(toInteger(key, value) != 0);
    } else if (key == kShowOnCreationDate) {
        setMShowOnCreationDate(toInteger(key, value) != 0);
    } else if (key == kKeepCameraData) {
        setMKeepCameraData(toInteger(key, value) != 0);
    } else if (key == kRemoveLocation) {
        setMRemoveLocation(toInteger(key, value) != 0);
    } else if (key == kDebug) {
        setMDebug(toInteger(key, value) != 0);
    } else if (key == kTotalSaved) {
        setMTotalSaved(toInteger(key, value));
    } else {
        // One unknown key rejects the whole dictionary. A new preference therefore needs a branch
        // here as well as its line in theSettingsValuesDictionary, or the next load after a save
        // ends in the defaults.
        throw ApplyFailure{QStringLiteral("UnknownKeyException"),
                           QStringLiteral("KalvioPrefs has no property for the key %1").arg(key)};
    }
}

void KalvioPrefs::fillAbsentTexts()
{
    // Tests for null and not for empty: a text the user has cleared stays cleared.
    if (mOutputPath().isNull()) {
        setMOutputPath(QLatin1String(DefaultOutputPath));
    }
    if (mZipFilePath().isNull()) {
        setMZipFilePath(QLatin1String(DefaultZipFilePath));
    }
    if (mConsectiveNo().isNull()) {
        setMConsectiveNo(QLatin1String(DefaultConsectiveNo));
    }
}

void KalvioPrefs::savePrefs()
{
    std::lock_guard lock(mLoadSaveLock);
    // Replaces the stored dictionary as a whole, so a key missing from the new one disappears from
    // the store.
    mStore.setValue(QLatin1String(StoreKey), theSettingsValuesDictionary());
    mStore.sync();
}

// Changes only the values in memory; the store keeps its old dictionary until savePrefs.
void KalvioPrefs::restoreDefaults()
{
    systemLog(QStringLiteral("default set"));
    setMOutputPath(QLatin1String(DefaultOutputPath));
    setMZipFilePath(QLatin1String(DefaultZipFilePath));
    setMConsectiveNo(QLatin1String(DefaultConsectiveNo));
    setMShowOutputOnComplete(false);
    setMPlaySoundOnComplete(true);
    setMShowOnCreationDate(true);
    setMLogEnable(false);
    setMKeepCameraData(false);
    setMRemoveLocation(false);
    if (mColumnMover) {
        // Positions ascend from 0, so with a mover that shifts the columns behind the target,
        // placing one at 3 leaves 0 to 2 alone.
        for (const auto& [identifier, position] : defaultColumnOrder()) {
            mColumnMover(identifier, position);
        }
    }
}

// Call it before loadPrefs, or defaults restored by that load move no columns.
void KalvioPrefs::setColumnMover(ColumnMover mover)
{
    mColumnMover = std::move(mover);
}

QList<std::pair<QString, int>> KalvioPrefs::defaultColumnOrder()
{
    return {{QStringLiteral("Status"), 0},  {QStringLiteral("File"), 1},
            {QStringLiteral("Size"), 2},    {QStringLiteral("OptimizedSize"), 3},
            {QStringLiteral("Savings"), 4}, {QStringLiteral("time"), 5}};
}

QVariantMap KalvioPrefs::theSettingsValuesDictionary() const
{
    const auto fileList = mFileList();
    const auto textOrNothing = [](const QString& text) {
        // In Qt 6 a variant holding a null QString is not null itself, so an invalid one is made
        // here for validatePrefsDict to drop.
        return text.isNull() ? QVariant() : QVariant(text);
    };
    QVariantMap dict;
    dict.insert(kFileList, fileList ? QVariant(*fileList) : QVariant());
    dict.insert(kOutputPath, textOrNothing(mOutputPath()));
    // Flags are stored as 0 or 1, which toInteger reads back as a number or as the text "1".
    dict.insert(kLogEnable, int(mLogEnable()));
    dict.insert(kShowOutputOnComplete, int(mShowOutputOnComplete()));
    dict.insert(kPlaySoundOnComplete, int(mPlaySoundOnComplete()));
    dict.insert(kDebug, int(mDebug()));
    // On 64-bit Linux int64_t is long, a type isNumber does not list; qint64 is long long, which
    // it does.
    dict.insert(kTotalSaved, qint64(mTotalSaved()));
    dict.insert(kZipFilePath, textOrNothing(mZipFilePath()));
    dict.insert(kShowOnCreationDate, int(mShowOnCreationDate()));
    dict.insert(kKeepCameraData, int(mKeepCameraData()));
    dict.insert(kRemoveLocation, int(mRemoveLocation()));
    return validatePrefsDict(dict, QStringLiteral("Prefs"));
}

// The comment names the dictionary for the reader of the code only; the log
// line does not carry it.
QVariantMap KalvioPrefs::validatePrefsDict(const QVariantMap& dict, const QString& comment)
{
    Q_UNUSED(comment);
    QVariantMap result;
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        try {
            // Leaving an unset value out makes its key absent at the next load, where
            // fillAbsentTexts supplies the default for a text.
            if (it.value().isValid() && !it.value().isNull()) {
                result.insert(it.key(), it.value());
            }
        } catch (const std::exception& e) {
            systemLog(QStringLiteral("validatePrefsDict - exception: %1 - key: %2 - value: %3")
                          .arg(QString::fromUtf8(e.what()), it.key(), describe(it.value())));
        }
    }
    return result;
}

QString KalvioPrefs::description() const
{
    const auto orNull = [](const QString& text) {
        return text.isNull() ? QStringLiteral("(null)") : text;
    };
    // Keeps the low 32 bits of the address: 0x7ffd12345678 is shown as 12345678.
    const auto address = static_cast<quint32>(reinterpret_cast<quintptr>(this));
    // One arg() call fills all nine places, so a "%4" inside a path is not taken for a
    // placeholder.
    return QStringLiteral("%1 (%2)\n%3\nmLogEnable %4, mPlaySoundOnComplete %5, "
                          "mShowOutputOnComplete %6\n%7\n%8\n mShowOnCreationDate %9\n")
               .arg(QStringLiteral("KalvioPrefs"), QString::number(address, 16),
                    orNull(mOutputPath()), QString::number(int(mLogEnable())),
                    QString::number(int(mPlaySoundOnComplete())),
                    QString::number(int(mShowOutputOnComplete())), orNull(mZipFilePath()),
                    orNull(mConsectiveNo()), QString::number(int(mShowOnCreationDate()))) +
           QStringLiteral(" keepCameraData %1, removeLocation %2\n")
               .arg(int(mKeepCameraData()))
               .arg(int(mRemoveLocation()));
}

// No value means the list was never set and is left out when saving; an empty list is a value and
// is stored.
std::optional<QVariantList> KalvioPrefs::mFileList() const
{
    std::lock_guard lock(mValueLock);
    return mFileListValue;
}

void KalvioPrefs::setMFileList(std::optional<QVariantList> value)
{
    std::lock_guard lock(mValueLock);
    mFileListValue = std::move(value);
}

QString KalvioPrefs::mOutputPath() const
{
    std::lock_guard lock(mValueLock);
    // The copy is made before the lock is released, so a later set in another thread does not
    // change the caller's text.
    return mOutputPathValue;
}

void KalvioPrefs::setMOutputPath(const QString& value)
{
    std::lock_guard lock(mValueLock);
    mOutputPathValue = value;
}

QString KalvioPrefs::mZipFilePath() const
{
    std::lock_guard lock(mValueLock);
    return mZipFilePathValue;
}

void KalvioPrefs::setMZipFilePath(const QString& value)
{
    std::lock_guard lock(mValueLock);
    mZipFilePathValue = value;
}

QString KalvioPrefs::mConsectiveNo() const
{
    std::lock_guard lock(mValueLock);
    return mConsectiveNoValue;
}

// A null text marks the value as unset: savePrefs leaves it out, and loadPrefs fills in the
// default.
void KalvioPrefs::setMConsectiveNo(const QString& value)
{
    std::lock_guard lock(mValueLock);
    mConsectiveNoValue = value;
}
