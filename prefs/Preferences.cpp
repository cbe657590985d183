// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/Preferences.h"

#include "platform/FixedTexts.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "platform/SystemLog.h"

#include "engine/LookTarget.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <exception>

namespace kalvio
{

namespace
{

// What counts as an exception while applying the stored dictionary.
struct ApplyFailure {
    QString name;
    QString reason;
};

using FixedTexts::kZipStartNumberKey, FixedTexts::kDebugKey, FixedTexts::kFileListKey,
    FixedTexts::kKeepCameraDataKey, FixedTexts::kLogEnabledKey, FixedTexts::kOutputPathKey,
    FixedTexts::kPlaySoundOnCompleteKey, FixedTexts::kRemoveLocationKey,
    FixedTexts::kKeepFileDatesKey, FixedTexts::kShowOutputOnCompleteKey, FixedTexts::kTotalSavedKey,
    FixedTexts::kZipBaseNameKey, FixedTexts::kSameLookKey, FixedTexts::kTargetLookKey,
    FixedTexts::kAnimationsAsStillsKey, FixedTexts::kEncodingKey, FixedTexts::kMaxKilobytesKey,
    FixedTexts::kMaxEdgeKey, FixedTexts::kMaxMegapixelsKey;

// The stored names of the encodings; never translated.
const std::pair<Preferences::Encoding, QLatin1String> kEncodingNames[] = {
    {Preferences::Encoding::Filter, QLatin1String("filter")},
    {Preferences::Encoding::SameLook, QLatin1String("sameLook")},
    {Preferences::Encoding::SmallerLook, QLatin1String("smallerLook")},
    {Preferences::Encoding::Lossless, QLatin1String("lossless")},
    {Preferences::Encoding::MaxBytes, QLatin1String("maxBytes")},
};

QString describe(const QVariant& value)
{
    QString text;
    QDebug(&text).noquote() << value;
    return text;
}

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
        const qlonglong number = text.toLongLong(&ok);
        if (ok) {
            return number;
        }
    }
    failWrongType(key, value, "a number");
}

double toReal(const QString& key, const QVariant& value)
{
    if (isNumber(value)) {
        return value.toDouble();
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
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
    return text.isNull() ? QStringLiteral("") : text;
}

QVariantList toList(const QString& key, const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) {
        failWrongType(key, value, "a list");
    }
    return value.toList();
}

} // namespace

Preferences::Preferences(SettingsStore& store) : mStore(store) {}

void Preferences::setTargetLook(double value)
{
    // A hand-edited file may hold anything; the encoder searches only its range.
    mTargetLook = std::isfinite(value)
                      ? std::clamp(value, engine::kMinTargetLook, engine::kMaxTargetLook)
                      : engine::kDefaultTargetLook;
}

std::optional<double> Preferences::batchLook() const
{
    switch (mEncoding) {
    case Encoding::SameLook:
        return mTargetLook;
    case Encoding::SmallerLook:
        return engine::kCloseTargetLook;
    case Encoding::Filter:
    case Encoding::Lossless:
    case Encoding::MaxBytes:
        break;
    }
    return std::nullopt;
}

void Preferences::setMaxKilobytes(int value)
{
    // Below a kilobyte no photo fits; above a gigabyte no limit is meant.
    mMaxKilobytes = std::clamp(value, 1, 1'000'000);
}

void Preferences::setMaxEdge(int value)
{
    mMaxEdge = value <= 0 ? 0 : std::clamp(value, 16, 65535);
}

void Preferences::setMaxMegapixels(double value)
{
    mMaxMegapixels = std::isfinite(value) && value > 0 ? std::clamp(value, 0.01, 10000.0) : 0;
}

void Preferences::load()
{
    mEncodingStored = false;
    try {
        const QVariant stored = mStore.value(FixedTexts::kPrefsKey);
        if (stored.isValid()) {
            if (stored.typeId() != QMetaType::QVariantMap) {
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
        restoreDefaults();
    }
    fillAbsentTexts();
}

void Preferences::applyStoredDictionary(const QVariantMap& dict)
{
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        applyValue(it.key(), it.value());
    }
}

void Preferences::applyValue(const QString& key, const QVariant& value)
{
    if (key == kFileListKey) {
        setFileList(toList(key, value));
    } else if (key == kOutputPathKey) {
        setOutputPath(toText(key, value));
    } else if (key == kZipBaseNameKey) {
        setZipBaseName(toText(key, value));
    } else if (key == kZipStartNumberKey) {
        setZipStartNumber(toText(key, value));
    } else if (key == kLogEnabledKey) {
        setLogEnabled(toInteger(key, value) != 0);
    } else if (key == kShowOutputOnCompleteKey) {
        setShowOutputOnComplete(toInteger(key, value) != 0);
    } else if (key == kPlaySoundOnCompleteKey) {
        setPlaySoundOnComplete(toInteger(key, value) != 0);
    } else if (key == kKeepFileDatesKey) {
        setKeepFileDates(toInteger(key, value) != 0);
    } else if (key == kKeepCameraDataKey) {
        setKeepCameraData(toInteger(key, value) != 0);
    } else if (key == kRemoveLocationKey) {
        setRemoveLocation(toInteger(key, value) != 0);
    } else if (key == kSameLookKey) {
        // Settings from before the choice of encodings say only this.
        if (!mEncodingStored) {
            setSameLook(toInteger(key, value) != 0);
        }
    } else if (key == kEncodingKey) {
        const QString name = toText(key, value);
        const auto* known =
            std::find_if(std::begin(kEncodingNames), std::end(kEncodingNames),
                         [&name](const auto& entry) { return entry.second == name; });
        if (known == std::end(kEncodingNames)) {
            // A later version's choice: read as its "sameLook" says, the rest kept.
            systemLog(QStringLiteral("Unknown encoding %1 in the settings").arg(name));
            return;
        }
        setEncoding(known->first);
        mEncodingStored = true;
    } else if (key == kMaxKilobytesKey) {
        setMaxKilobytes(int(std::clamp<int64_t>(toInteger(key, value), 1, 1'000'000)));
    } else if (key == kMaxEdgeKey) {
        setMaxEdge(int(std::clamp<int64_t>(toInteger(key, value), 0, 65535)));
    } else if (key == kMaxMegapixelsKey) {
        setMaxMegapixels(toReal(key, value));
    } else if (key == kTargetLookKey) {
        setTargetLook(toReal(key, value));
    } else if (key == kAnimationsAsStillsKey) {
        setAnimationsAsStills(toInteger(key, value) != 0);
    } else if (key == kDebugKey) {
        setDebug(toInteger(key, value) != 0);
    } else if (key == kTotalSavedKey) {
        setTotalSaved(toInteger(key, value));
    } else {
        throw ApplyFailure{QStringLiteral("UnknownKeyException"),
                           QStringLiteral("KalvioPrefs has no property for the key %1").arg(key)};
    }
}

void Preferences::fillAbsentTexts()
{
    if (outputPath().isNull()) {
        setOutputPath(QLatin1String(DefaultOutputPath));
    }
    if (zipBaseName().isNull()) {
        setZipBaseName(QLatin1String(DefaultZipBaseName));
    }
    if (zipStartNumber().isNull()) {
        setZipStartNumber(QLatin1String(DefaultZipStartNumber));
    }
}

void Preferences::save()
{
    mStore.setValue(FixedTexts::kPrefsKey, storedValues());
    mStore.sync();
}

void Preferences::restoreDefaults()
{
    systemLog(QStringLiteral("default set"));
    setOutputPath(QLatin1String(DefaultOutputPath));
    setZipBaseName(QLatin1String(DefaultZipBaseName));
    setZipStartNumber(QLatin1String(DefaultZipStartNumber));
    setShowOutputOnComplete(false);
    setPlaySoundOnComplete(true);
    setKeepFileDates(true);
    setLogEnabled(false);
    setKeepCameraData(false);
    setRemoveLocation(false);
    setSameLook(false);
    setTargetLook(engine::kDefaultTargetLook);
    setMaxKilobytes(500);
    setMaxEdge(0);
    setMaxMegapixels(0);
    setAnimationsAsStills(false);
    if (mColumnMover) {
        for (const auto& [identifier, position] : defaultColumnOrder()) {
            mColumnMover(identifier, position);
        }
    }
}

void Preferences::setColumnMover(ColumnMover mover)
{
    mColumnMover = std::move(mover);
}

QList<std::pair<QString, int>> Preferences::defaultColumnOrder()
{
    return {{QStringLiteral("Status"), 0},  {QStringLiteral("File"), 1},
            {QStringLiteral("Size"), 2},    {QStringLiteral("OptimizedSize"), 3},
            {QStringLiteral("Savings"), 4}, {QStringLiteral("time"), 5},
            {QStringLiteral("Encoding"), 6}};
}

QVariantMap Preferences::storedValues() const
{
    const auto columns = fileList();
    const auto textOrNothing = [](const QString& text) {
        return text.isNull() ? QVariant() : QVariant(text);
    };
    QVariantMap dict;
    dict.insert(kFileListKey, columns ? QVariant(*columns) : QVariant());
    dict.insert(kOutputPathKey, textOrNothing(outputPath()));
    dict.insert(kLogEnabledKey, int(logEnabled()));
    dict.insert(kShowOutputOnCompleteKey, int(showOutputOnComplete()));
    dict.insert(kPlaySoundOnCompleteKey, int(playSoundOnComplete()));
    dict.insert(kDebugKey, int(debug()));
    dict.insert(kTotalSavedKey, qint64(totalSaved()));
    dict.insert(kZipBaseNameKey, textOrNothing(zipBaseName()));
    dict.insert(kKeepFileDatesKey, int(keepFileDates()));
    dict.insert(kKeepCameraDataKey, int(keepCameraData()));
    dict.insert(kRemoveLocationKey, int(removeLocation()));
    dict.insert(kSameLookKey, int(sameLook()));
    for (const auto& [encoding, name] : kEncodingNames) {
        if (encoding == mEncoding) {
            dict.insert(kEncodingKey, QString(name));
        }
    }
    dict.insert(kMaxKilobytesKey, maxKilobytes());
    dict.insert(kMaxEdgeKey, maxEdge());
    dict.insert(kMaxMegapixelsKey, maxMegapixels());
    dict.insert(kTargetLookKey, targetLook());
    dict.insert(kAnimationsAsStillsKey, int(animationsAsStills()));
    return validEntries(dict, QStringLiteral("Prefs"));
}

// The comment names the dictionary for the reader of the code only; the log
// line does not carry it.
QVariantMap Preferences::validEntries(const QVariantMap& dict, const QString& comment)
{
    Q_UNUSED(comment);
    QVariantMap result;
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        try {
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

QString Preferences::description() const
{
    const auto orNull = [](const QString& text) {
        return text.isNull() ? QStringLiteral("(null)") : text;
    };
    const auto address = static_cast<quint32>(reinterpret_cast<quintptr>(this));
    return QStringLiteral("%1 (%2)\n%3\nmLogEnable %4, mPlaySoundOnComplete %5, "
                          "mShowOutputOnComplete %6\n%7\n%8\n mShowOnCreationDate %9\n")
               .arg(QStringLiteral("KalvioPrefs"), QString::number(address, 16),
                    orNull(outputPath()), QString::number(int(logEnabled())),
                    QString::number(int(playSoundOnComplete())),
                    QString::number(int(showOutputOnComplete())), orNull(zipBaseName()),
                    orNull(zipStartNumber()), QString::number(int(keepFileDates()))) +
           QStringLiteral(" keepCameraData %1, removeLocation %2\n")
               .arg(int(keepCameraData()))
               .arg(int(removeLocation()));
}

std::optional<QVariantList> Preferences::fileList() const
{
    return mFileList;
}

void Preferences::setFileList(std::optional<QVariantList> value)
{
    mFileList = std::move(value);
}

QString Preferences::outputPath() const
{
    return mOutputPath;
}

std::optional<QString> Preferences::outputFolder() const
{
    const QString folder = outputPath();
    return folder.isNull() ? std::nullopt : std::optional(Paths::expandTilde(folder));
}

void Preferences::setOutputPath(const QString& value)
{
    mOutputPath = value;
}

QString Preferences::zipBaseName() const
{
    return mZipBaseName;
}

void Preferences::setZipBaseName(const QString& value)
{
    mZipBaseName = value;
}

QString Preferences::zipStartNumber() const
{
    return mZipStartNumber;
}

void Preferences::setZipStartNumber(const QString& value)
{
    mZipStartNumber = value;
}

} // namespace kalvio
