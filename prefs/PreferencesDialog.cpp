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
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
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
    encodingButton(mPrefs->encoding())->setChecked(true);
    mTargetLookBox->setValue(mPrefs->targetLook());
    mTargetLookBox->setEnabled(mPrefs->encoding() == Preferences::Encoding::SameLook);
    mMaxKilobytesBox->setValue(mPrefs->maxKilobytes());
    mMaxKilobytesBox->setEnabled(mPrefs->encoding() == Preferences::Encoding::MaxBytes);
    showMaxEdge(mPrefs->maxEdge());
    mMaxMegapixelsBox->setValue(mPrefs->maxMegapixels());
    mMaxEdgeBox->setEnabled(mPrefs->encoding() != Preferences::Encoding::Lossless);
    mMaxMegapixelsBox->setEnabled(mPrefs->encoding() != Preferences::Encoding::Lossless);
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
    for (const Preferences::Encoding encoding :
         {Preferences::Encoding::Filter, Preferences::Encoding::SameLook,
          Preferences::Encoding::SmallerLook, Preferences::Encoding::Lossless,
          Preferences::Encoding::MaxBytes}) {
        if (encodingButton(encoding)->isChecked()) {
            mPrefs->setEncoding(encoding);
        }
    }
    mPrefs->setTargetLook(mTargetLookBox->value());
    mPrefs->setMaxKilobytes(mMaxKilobytesBox->value());
    mPrefs->setMaxEdge(chosenMaxEdge());
    mPrefs->setMaxMegapixels(mMaxMegapixelsBox->value());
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
    // The sections scroll where the screen is too small for all of them (a
    // large scale factor); the buttons below them stay in reach.
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    sections->addWidget(buildBatchSection());
    sections->addWidget(buildOutputSection());
    sections->addWidget(buildEncodingSection());
    sections->addWidget(buildZipSection());
    sections->addWidget(buildLogSection());
    sections->addStretch(1);
    auto* scroll = new QScrollArea(this);
    mScroll = scroll;
    mPage = content;
    content->installEventFilter(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(scroll, 1);
    QWidget* buttons = buildButtonRow();
    layout->addWidget(buttons);
    const QMargins margins = layout->contentsMargins();
    const QSize wanted(std::max(520, content->sizeHint().width() +
                                         style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                         margins.left() + margins.right()),
                       content->sizeHint().height() + buttons->sizeHint().height() +
                           layout->spacing() + margins.top() + margins.bottom());
    fitPageWidth();
    const QRect screenArea = screen() != nullptr ? screen()->availableGeometry() : QRect();
    // Room for the window's frame and title bar, which the screen also holds.
    const int tallest = screenArea.isEmpty() ? wanted.height() : screenArea.height() - 80;
    resize(wanted.width(), std::min(wanted.height(), tallest));
}

void PreferencesDialog::fitPageWidth()
{
    // The page scrolls up and down only: the window is as wide as its widest
    // line, also once a text has grown (the archive name's example).
    mScroll->setMinimumWidth(mPage->minimumSizeHint().width() +
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                             2 * mScroll->frameWidth());
}

bool PreferencesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mPage && event->type() == QEvent::LayoutRequest) {
        fitPageWidth();
    }
    return QDialog::eventFilter(watched, event);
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
