// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/PreferencesDialog.h"

#include "platform/SystemLog.h"
#include "prefs/HistoryLog.h"
#include "prefs/Preferences.h"
#include "prefs/PreferencesHub.h"
#include "prefs/StartNumberFormatter.h"

#include "engine/LookTarget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <limits>

namespace kalvio
{

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QDialog(parent), mChooseFolders(&PreferencesDialog::chooseFoldersWithDialog),
      mOpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setWindowTitle(tr("Kalvio Preferences"));
    buildWindow();
}

void PreferencesDialog::setPrefs(Preferences* prefs)
{
    mPrefs = prefs;
    mPrefs->load();
    updateUI();
}

void PreferencesDialog::updateUI()
{
    if (mPrefs == nullptr) {
        return;
    }
    mPlaySoundOnCompletionBox->setChecked(mPrefs->playSoundOnComplete());
    mShowOnCompletionBox->setChecked(mPrefs->showOutputOnComplete());
    mKeepFileDatesBox->setChecked(mPrefs->keepFileDates());
    mAnimationsAsStillsBox->setChecked(mPrefs->animationsAsStills());
    mLogFileBox->setChecked(mPrefs->logEnabled());
    mKeepCameraDataBox->setChecked(mPrefs->keepCameraData());
    mRemoveLocationBox->setChecked(mPrefs->removeLocation());
    mRemoveLocationBox->setEnabled(mKeepCameraDataBox->isChecked());
    (mPrefs->sameLook() ? mSameLookButton : mFilterButton)->setChecked(true);
    mTargetLookBox->setValue(mPrefs->targetLook());
    mTargetLookBox->setEnabled(mPrefs->sameLook());
    const std::pair<QString, QLineEdit*> texts[] = {
        {mPrefs->outputPath(), mOutputPathField},
        {mPrefs->zipBaseName(), mZipBaseNameField},
        {mPrefs->zipStartNumber(), mZipStartNumberField},
    };
    for (const auto& [value, field] : texts) {
        if (!value.isNull()) {
            field->setText(value);
        }
    }
}

void PreferencesDialog::savePrefsChanges()
{
    if (mPrefs == nullptr) {
        return;
    }
    mPrefs->setPlaySoundOnComplete(mPlaySoundOnCompletionBox->isChecked());
    mPrefs->setShowOutputOnComplete(mShowOnCompletionBox->isChecked());
    mPrefs->setKeepFileDates(mKeepFileDatesBox->isChecked());
    mPrefs->setAnimationsAsStills(mAnimationsAsStillsBox->isChecked());
    mPrefs->setLogEnabled(mLogFileBox->isChecked());
    mPrefs->setKeepCameraData(mKeepCameraDataBox->isChecked());
    mPrefs->setRemoveLocation(mRemoveLocationBox->isChecked());
    mPrefs->setSameLook(mSameLookButton->isChecked());
    mPrefs->setTargetLook(mTargetLookBox->value());
    mPrefs->setOutputPath(mOutputPathField->text());
    mPrefs->setZipBaseName(mZipBaseNameField->text());
    mPrefs->setZipStartNumber(mZipStartNumberField->text());
    mPrefs->save();
    PreferencesHub::instance().announceChange();
}

bool PreferencesDialog::windowShouldClose()
{
    savePrefsChanges();
    return true;
}

void PreferencesDialog::done(int result)
{
    // A window that was never shown has nothing to hand back.
    if (isVisible()) {
        windowShouldClose();
    }
    QDialog::done(result);
}

void PreferencesDialog::restoreDefaults()
{
    if (mPrefs == nullptr) {
        return;
    }
    mPrefs->restoreDefaults();
    updateUI();
    mPrefs->save();
}

void PreferencesDialog::setOutputFolder()
{
    const QStringList folders = mChooseFolders(this);
    if (folders.isEmpty() || mPrefs == nullptr) {
        return;
    }
    mPrefs->setOutputPath(folders.first());
    mOutputPathField->setText(folders.first());
}

void PreferencesDialog::openLogInConsole()
{
    const QString log = HistoryLog::logFileName();
    if (!QFileInfo::exists(log)) {
        systemLog(QStringLiteral("No history log at %1").arg(log));
        QApplication::beep();
        return;
    }
    if (!mOpenUrl(QUrl::fromLocalFile(log))) {
        systemLog(QStringLiteral("Cannot open the history log %1").arg(log));
    }
}

void PreferencesDialog::toggleLogFile()
{
    HistoryLog::toggleLog();
}

void PreferencesDialog::checkForUpdates()
{
    if (!mOpenUrl(QUrl(kReleasesUrl))) {
        systemLog(QStringLiteral("Cannot open %1").arg(kReleasesUrl));
    }
}

// The system's folder chooser, starting in the home folder; aliases (links)
// come back resolved.
QStringList PreferencesDialog::chooseFoldersWithDialog(QWidget* parent)
{
    QFileDialog dialog(parent, tr("Set Output Folder:"), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, tr("Choose"));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    QStringList folders;
    for (const QString& folder : dialog.selectedFiles()) {
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        folders << (resolved.isEmpty() ? folder : resolved);
    }
    return folders;
}

void PreferencesDialog::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(buildBatchSection());
    layout->addWidget(buildOutputSection());
    layout->addWidget(buildEncodingSection());
    layout->addWidget(buildZipSection());
    layout->addWidget(buildLogSection());
    layout->addStretch(1);
    layout->addWidget(buildButtonRow());
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(520, sizeHint().height());
}

QWidget* PreferencesDialog::buildBatchSection()
{
    auto* box = new QGroupBox(tr("When a batch is done"), this);
    auto* layout = new QVBoxLayout(box);
    mPlaySoundOnCompletionBox = new QCheckBox(tr("Play a sound"), box);
    mShowOnCompletionBox = new QCheckBox(tr("Show the optimized files in the file manager"), box);
    layout->addWidget(mPlaySoundOnCompletionBox);
    layout->addWidget(mShowOnCompletionBox);
    return box;
}

QWidget* PreferencesDialog::buildOutputSection()
{
    auto* box = new QGroupBox(tr("Optimized files"), this);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    mOutputPathField = new QLineEdit(box);
    mOutputPathField->setPlaceholderText(tr("Output folder"));
    row->addWidget(new QLabel(tr("Save to:"), box));
    row->addWidget(mOutputPathField, 1);
    row->addWidget(makeButton(tr("Choose…"), &PreferencesDialog::setOutputFolder));
    layout->addLayout(row);
    mKeepFileDatesBox = new QCheckBox(tr("Keep the dates of the original files"), box);
    layout->addWidget(mKeepFileDatesBox);
    mKeepCameraDataBox = new QCheckBox(tr("Keep camera data in results"), box);
    layout->addWidget(mKeepCameraDataBox);
    // Indented under the switch it depends on, its box under that one's text.
    auto* dependent = new QHBoxLayout;
    dependent->setContentsMargins(style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                      style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                                  0, 0, 0);
    mRemoveLocationBox = new QCheckBox(tr("Remove location"), box);
    mRemoveLocationBox->setEnabled(false);
    dependent->addWidget(mRemoveLocationBox);
    layout->addLayout(dependent);
    connect(mKeepCameraDataBox, &QCheckBox::toggled, mRemoveLocationBox, &QWidget::setEnabled);
    return box;
}

QWidget* PreferencesDialog::buildEncodingSection()
{
    auto* box = new QGroupBox(tr("Encoding"), this);
    auto* layout = new QVBoxLayout(box);
    mFilterButton = new QRadioButton(tr("Filter fine detail, quality 75"), box);
    mFilterButton->setChecked(true);
    mSameLookButton = new QRadioButton(tr("Same look, smallest file"), box);
    mSameLookButton->setToolTip(
        tr("For each photo, the smallest JPEG that looks like the original to within the "
           "distance below. This takes longer."));
    layout->addWidget(mFilterButton);
    layout->addWidget(mSameLookButton);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                                style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
                            0, 0, 0);
    auto* label = new QLabel(tr("Distance:"), box);
    mTargetLookBox = new QDoubleSpinBox(box);
    mTargetLookBox->setRange(engine::kMinTargetLook, engine::kMaxTargetLook);
    mTargetLookBox->setDecimals(1);
    mTargetLookBox->setSingleStep(0.1);
    mTargetLookBox->setValue(engine::kDefaultTargetLook);
    mTargetLookBox->setEnabled(false);
    mTargetLookBox->setToolTip(
        tr("Butteraugli distance from the original: 1.0 is about where a careful viewer "
           "begins to see a difference. Lower looks closer and gives larger files."));
    label->setBuddy(mTargetLookBox);
    row->addWidget(label);
    row->addWidget(mTargetLookBox);
    row->addStretch(1);
    layout->addLayout(row);
    connect(mSameLookButton, &QRadioButton::toggled, mTargetLookBox, &QWidget::setEnabled);
    mAnimationsAsStillsBox =
        new QCheckBox(tr("Write animations as a still of their first frame"), box);
    mAnimationsAsStillsBox->setToolTip(
        tr("A JPEG holds one picture: without this, an animated GIF, WebP or PNG is kept as "
           "it is."));
    layout->addWidget(mAnimationsAsStillsBox);
    return box;
}

QWidget* PreferencesDialog::buildZipSection()
{
    auto* box = new QGroupBox(tr("Zip archives"), this);
    auto* form = new QFormLayout(box);
    mZipBaseNameField = new QLineEdit(box);
    mZipStartNumberField = new QLineEdit(box);
    mStartNumberFormatter = new StartNumberFormatter(mZipStartNumberField);
    mZipStartNumberField->setValidator(mStartNumberFormatter);
    mZipStartNumberField->setMaximumWidth(100);
    mZipExample = new QLabel(box);
    mZipExample->setEnabled(false);
    form->addRow(tr("Name:"), mZipBaseNameField);
    form->addRow(tr("First number:"), mZipStartNumberField);
    form->addRow(QString(), mZipExample);
    connect(mZipBaseNameField, &QLineEdit::textChanged, this, &PreferencesDialog::updateZipExample);
    connect(mZipStartNumberField, &QLineEdit::textChanged, this,
            &PreferencesDialog::updateZipExample);
    return box;
}

QWidget* PreferencesDialog::buildLogSection()
{
    auto* box = new QGroupBox(tr("History log"), this);
    auto* row = new QHBoxLayout(box);
    mLogFileBox = new QCheckBox(tr("Keep a history log"), box);
    connect(mLogFileBox, &QCheckBox::clicked, this, &PreferencesDialog::toggleLogFile);
    row->addWidget(mLogFileBox, 1);
    row->addWidget(makeButton(tr("Show Log"), &PreferencesDialog::openLogInConsole));
    return box;
}

QWidget* PreferencesDialog::buildButtonRow()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeButton(tr("Restore Defaults"), &PreferencesDialog::restoreDefaults));
    row->addWidget(makeButton(tr("Check for Updates"), &PreferencesDialog::checkForUpdates));
    row->addStretch(1);
    auto* close = new QPushButton(tr("Close"), bar);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    return bar;
}

// Return in a field closes the window through "Close"; no other button may
// become the default and run instead.
QPushButton* PreferencesDialog::makeButton(const QString& text, void (PreferencesDialog::*action)())
{
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

void PreferencesDialog::updateZipExample()
{
    const QString base = mZipBaseNameField->text();
    const qint64 first = StartNumberFormatter::leadingInteger(mZipStartNumberField->text());
    const qint64 next = first < std::numeric_limits<qint64>::max() ? first + 1 : first;
    // One multi-argument arg(), so a "%2" typed into the name stays as typed.
    mZipExample->setText(tr("Archives are named “%1 %2.zip”, “%1 %3.zip”, …")
                             .arg(base, QString::number(first), QString::number(next)));
}

} // namespace kalvio
