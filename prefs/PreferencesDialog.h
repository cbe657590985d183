// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window: shows the shared settings in its controls, writes
// the controls back, stores the settings and announces "KalvioPrefsChanged"
// when it closes. The folder chooser and the restore-defaults button change
// the settings at once; the switches and fields only on closing. The log
// switch moves the history log aside or starts it at once (HistoryLog).
//
// Threads: main thread only. The batch worker may read the settings while
// savePrefsChanges writes them (Preferences keeps that safe).
#pragma once

#include "prefs/Preferences.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QScrollArea;
class QDoubleSpinBox;
class QRadioButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kalvio
{

class Preferences;
class StartNumberFormatter;

class PreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    // The chosen folders, empty when the user cancels.
    using FolderChooser = std::function<QStringList(QWidget* parent)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;

    static inline const QString kReleasesUrl = QStringLiteral("https://kalvio.app/releases");

    explicit PreferencesDialog(QWidget* parent = nullptr);

    // Keeps `prefs` (it must outlive the window), loads it from the store and
    // shows it.
    void setPrefs(Preferences* prefs);
    Preferences* preferences() const { return mPrefs; }
    // Copies the settings into the controls; an absent text leaves its field.
    void updateUI();
    // Copies the controls into the settings, stores them and posts
    // "KalvioPrefsChanged".
    void savePrefsChanges();
    // Closing always succeeds, after savePrefsChanges.
    bool windowShouldClose();

    // Replace the system dialogs and the browser (tests).
    void setFolderChooser(FolderChooser chooser) { mChooseFolders = std::move(chooser); }
    void setUrlOpener(UrlOpener opener) { mOpenUrl = std::move(opener); }

    QCheckBox* logBox() const { return mLogFileBox; }
    QCheckBox* showOnCompletionBox() const { return mShowOnCompletionBox; }
    QCheckBox* keepFileDatesBox() const { return mKeepFileDatesBox; }
    QCheckBox* playSoundBox() const { return mPlaySoundOnCompletionBox; }
    QCheckBox* keepCameraDataBox() const { return mKeepCameraDataBox; }
    // Enabled only while "Keep camera data in results" is checked; its value
    // is kept either way.
    QCheckBox* removeLocationBox() const { return mRemoveLocationBox; }
    // How photos are encoded: the block filter, or the same look in the
    // smallest file at the distance of the spin box (enabled with its choice).
    QRadioButton* filterButton() const { return mFilterButton; }
    QRadioButton* sameLookButton() const { return mSameLookButton; }
    QCheckBox* animationsAsStillsBox() const { return mAnimationsAsStillsBox; }
    QDoubleSpinBox* targetLookBox() const { return mTargetLookBox; }
    QRadioButton* smallerLookButton() const { return mSmallerLookButton; }
    QRadioButton* losslessButton() const { return mLosslessButton; }
    QRadioButton* maxBytesButton() const { return mMaxBytesButton; }
    QSpinBox* maxKilobytesBox() const { return mMaxKilobytesBox; }
    QComboBox* maxEdgeBox() const { return mMaxEdgeBox; }
    QDoubleSpinBox* maxMegapixelsBox() const { return mMaxMegapixelsBox; }
    QLineEdit* outputPathField() const { return mOutputPathField; }
    QLineEdit* zipBaseNameField() const { return mZipBaseNameField; }
    QLineEdit* zipStartNumberField() const { return mZipStartNumberField; }
    StartNumberFormatter* startNumberFormatter() const { return mStartNumberFormatter; }

public slots:
    void restoreDefaults();
    void setOutputFolder();
    void openLogInConsole();
    void toggleLogFile();
    void checkForUpdates();

protected:
    // Every way of closing (close button, Escape, the "Close" button) ends here.
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildBatchSection();
    QWidget* buildOutputSection();
    QWidget* buildEncodingSection();
    void fitPageWidth();
    QRadioButton* encodingButton(Preferences::Encoding encoding) const;
    // The longest side the box says: a preset's, or a typed number; 0 for none.
    int chosenMaxEdge() const;
    void showMaxEdge(int edge);
    QWidget* buildZipSection();
    QWidget* buildLogSection();
    QWidget* buildButtonRow();
    QPushButton* makeButton(const QString& text, void (PreferencesDialog::*action)());
    void updateZipExample();
    static QStringList chooseFoldersWithDialog(QWidget* parent);

    Preferences* mPrefs = nullptr;
    FolderChooser mChooseFolders;
    UrlOpener mOpenUrl;

    QCheckBox* mLogFileBox = nullptr;
    QCheckBox* mShowOnCompletionBox = nullptr;
    QCheckBox* mKeepFileDatesBox = nullptr;
    QCheckBox* mPlaySoundOnCompletionBox = nullptr;
    QCheckBox* mKeepCameraDataBox = nullptr;
    QCheckBox* mRemoveLocationBox = nullptr;
    QRadioButton* mFilterButton = nullptr;
    QRadioButton* mSameLookButton = nullptr;
    QCheckBox* mAnimationsAsStillsBox = nullptr;
    QDoubleSpinBox* mTargetLookBox = nullptr;
    QRadioButton* mSmallerLookButton = nullptr;
    QRadioButton* mLosslessButton = nullptr;
    QRadioButton* mMaxBytesButton = nullptr;
    QSpinBox* mMaxKilobytesBox = nullptr;
    QComboBox* mMaxEdgeBox = nullptr;
    QScrollArea* mScroll = nullptr;
    QWidget* mPage = nullptr; // the sections, in mScroll
    QDoubleSpinBox* mMaxMegapixelsBox = nullptr;
    QLineEdit* mOutputPathField = nullptr;
    QLineEdit* mZipBaseNameField = nullptr;
    QLineEdit* mZipStartNumberField = nullptr;
    StartNumberFormatter* mStartNumberFormatter = nullptr;
    QLabel* mZipExample = nullptr;
};

} // namespace kalvio
