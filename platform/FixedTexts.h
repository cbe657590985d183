// SPDX-License-Identifier: GPL-3.0-or-later
// Texts that others rely on exactly as they stand, kept in one place so that
// no rename or tidy-up changes them by accident:
// - the keys of the settings file, which earlier versions wrote and later
//   ones must read (users' settings survive an update only through them);
// - the row, status and notice texts of a batch, which users, their scripts
//   and the manual refer to, and admins find in the system log.
// The history log's records are built by HistoryLog alone, and the engine's
// "Error: ..." texts and output names live in the engine, which sees no Qt.
//
// Never translate these: translations go through tr() at the place shown.
#pragma once

#include <QString>

namespace kalvio::FixedTexts
{

// Settings file: the dictionary the preferences are stored in, and its keys.
inline const QString kPrefsKey = QStringLiteral("Prefs");
inline const QString kFileListKey = QStringLiteral("mFileList");
inline const QString kOutputPathKey = QStringLiteral("mOutputPath");
inline const QString kLogEnabledKey = QStringLiteral("mLogEnable");
inline const QString kShowOutputOnCompleteKey = QStringLiteral("mShowOutputOnComplete");
inline const QString kPlaySoundOnCompleteKey = QStringLiteral("mPlaySoundOnComplete");
inline const QString kKeepFileDatesKey = QStringLiteral("mShowOnCreationDate");
inline const QString kKeepCameraDataKey = QStringLiteral("keepCameraData");
inline const QString kRemoveLocationKey = QStringLiteral("removeLocation");
inline const QString kSameLookKey = QStringLiteral("sameLook");
inline const QString kAnimationsAsStillsKey = QStringLiteral("animationsAsStills");
inline const QString kTargetLookKey = QStringLiteral("targetLook");
inline const QString kEncodingKey = QStringLiteral("encoding");
inline const QString kMaxKilobytesKey = QStringLiteral("maxKilobytes");
inline const QString kMaxEdgeKey = QStringLiteral("maxEdge");
inline const QString kMaxMegapixelsKey = QStringLiteral("maxMegapixels");
inline const QString kDebugKey = QStringLiteral("mDebug");
inline const QString kZipBaseNameKey = QStringLiteral("mZipFilePath");
inline const QString kZipStartNumberKey = QStringLiteral("mConsectiveNo");
inline const QString kTotalSavedKey = QStringLiteral("mTotalSaved");
// Settings file, beside the dictionary: the window's state between starts.
inline const QString kSlitLocationKey = QStringLiteral("slitlocation");
inline const QString kLastUpdateKey = QStringLiteral("LastUpdate");

// A batch in the window.
inline const QString kNoticeTitle = QStringLiteral("Kalvio");
inline const QString kUnableToRead = QStringLiteral("Unable to read image");
// The engine's text for an output folder setting that names no folder.
inline const QString kBadExportPath = QStringLiteral("Error: Bad Export Path!");
inline const QString kNoticeProcessingError = QStringLiteral("Processing error");
inline const QString kNoticeOptimizationFailed = QStringLiteral("Error optimization failed");
inline const QString kNoticeOutputFailed = QStringLiteral("Error output failed");
inline const QString kNoticeCannotStat = QStringLiteral("getBasicMetaDataForFile");

} // namespace kalvio::FixedTexts
