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

QRadioButton* PreferencesDialog::encodingButton(Preferences::Encoding encoding) const
{
    switch (encoding) {
    case Preferences::Encoding::SameLook:
        return mSameLookButton;
    case Preferences::Encoding::SmallerLook:
        return mSmallerLookButton;
    case Preferences::Encoding::Lossless:
        return mLosslessButton;
    case Preferences::Encoding::MaxBytes:
        return mMaxBytesButton;
    case Preferences::Encoding::Filter:
        break;
    }
    return mFilterButton;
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

QWidget* PreferencesDialog::buildEncodingSection()
{
    auto* box = new QGroupBox(tr("Encoding"), this);
    auto* layout = new QVBoxLayout(box);
    // A control that belongs to the choice above it sits under its text.
    const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    auto indented = [&](QLabel* label, QWidget* field, QWidget* after = nullptr) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(indent, 0, 0, 0);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
        if (after != nullptr) {
            row->addWidget(after);
        }
        row->addStretch(1);
        layout->addLayout(row);
    };
    mFilterButton = new QRadioButton(tr("Filter fine detail, quality 75"), box);
    mFilterButton->setChecked(true);
    mSameLookButton = new QRadioButton(tr("Same look, smallest file"), box);
    mSameLookButton->setToolTip(
        tr("For each photo, the smallest JPEG that looks like the original to within the "
           "distance below. This takes longer, and the files are often larger than the "
           "filter's (by about a sixth on camera photos, up to twice for some), since they "
           "look closer to the original."));
    layout->addWidget(mFilterButton);
    layout->addWidget(mSameLookButton);
    mTargetLookBox = new QDoubleSpinBox(box);
    mTargetLookBox->setRange(engine::kMinTargetLook, engine::kMaxTargetLook);
    mTargetLookBox->setDecimals(1);
    mTargetLookBox->setSingleStep(0.1);
    mTargetLookBox->setValue(engine::kDefaultTargetLook);
    mTargetLookBox->setEnabled(false);
    mTargetLookBox->setToolTip(
        tr("Butteraugli distance from the original, for a display of 255 nits: 1.0 is about "
           "where a careful viewer begins to see a difference. Lower looks closer and gives "
           "larger files."));
    indented(new QLabel(tr("Distance:"), box), mTargetLookBox);
    connect(mSameLookButton, &QRadioButton::toggled, mTargetLookBox, &QWidget::setEnabled);
    mSmallerLookButton = new QRadioButton(tr("Smaller, still close"), box);
    mSmallerLookButton->setToolTip(
        tr("Smaller files than the filter's that still look closer to the original than "
           "the filter's (distance %L1).")
            .arg(engine::kCloseTargetLook, 0, 'f', 1));
    layout->addWidget(mSmallerLookButton);
    mLosslessButton = new QRadioButton(tr("Lossless: change no pixel"), box);
    mLosslessButton->setToolTip(
        tr("A JPEG's own data is written again, smaller, without changing a pixel. Other "
           "photos are kept as they are. Pictures are not made smaller."));
    layout->addWidget(mLosslessButton);
    mMaxBytesButton = new QRadioButton(tr("At most a file size"), box);
    mMaxBytesButton->setToolTip(
        tr("Each photo at the closest look that fits, as upload forms and mail servers ask. "
           "A photo that does not fit even at the coarsest look is made smaller."));
    layout->addWidget(mMaxBytesButton);
    mMaxKilobytesBox = new QSpinBox(box);
    mMaxKilobytesBox->setRange(1, 1'000'000);
    mMaxKilobytesBox->setSuffix(tr(" KB"));
    mMaxKilobytesBox->setValue(500);
    mMaxKilobytesBox->setEnabled(false);
    indented(new QLabel(tr("Size:"), box), mMaxKilobytesBox);
    connect(mMaxBytesButton, &QRadioButton::toggled, mMaxKilobytesBox, &QWidget::setEnabled);

    auto* sizeRow = new QHBoxLayout;
    auto* edgeLabel = new QLabel(tr("Longest side at most:"), box);
    mMaxEdgeBox = new QComboBox(box);
    mMaxEdgeBox->setEditable(true);
    mMaxEdgeBox->addItem(tr("No limit"), 0);
    for (const int edge : {1280, 1920, 2560, 3840}) {
        mMaxEdgeBox->addItem(tr("%1 pixels").arg(edge), edge);
    }
    mMaxEdgeBox->setInsertPolicy(QComboBox::NoInsert);
    mMaxEdgeBox->setToolTip(tr("Larger pictures are made smaller; none is enlarged. Type any "
                               "number of pixels."));
    edgeLabel->setBuddy(mMaxEdgeBox);
    sizeRow->addWidget(edgeLabel);
    sizeRow->addWidget(mMaxEdgeBox);
    auto* megapixelLabel = new QLabel(tr("Megapixels at most:"), box);
    mMaxMegapixelsBox = new QDoubleSpinBox(box);
    mMaxMegapixelsBox->setRange(0, 10000);
    mMaxMegapixelsBox->setDecimals(1);
    mMaxMegapixelsBox->setSpecialValueText(tr("No limit"));
    megapixelLabel->setBuddy(mMaxMegapixelsBox);
    sizeRow->addWidget(megapixelLabel);
    sizeRow->addWidget(mMaxMegapixelsBox);
    sizeRow->addStretch(1);
    layout->addLayout(sizeRow);
    // Lossless changes no pixel, so it cannot make a picture smaller.
    connect(mLosslessButton, &QRadioButton::toggled, this, [this](bool lossless) {
        mMaxEdgeBox->setEnabled(!lossless);
        mMaxMegapixelsBox->setEnabled(!lossless);
    });

    mAnimationsAsStillsBox =
        new QCheckBox(tr("Write animations as a still of their first frame"), box);
    mAnimationsAsStillsBox->setToolTip(
        tr("A JPEG holds one picture: without this, an animated GIF, WebP or PNG is kept as "
           "it is."));
    layout->addWidget(mAnimationsAsStillsBox);
    return box;
}

int PreferencesDialog::chosenMaxEdge() const
{
    // A typed number, or a preset's ("1920 pixels" carries 1920).
    const QString typed = mMaxEdgeBox->currentText();
    const int index = mMaxEdgeBox->findText(typed);
    if (index >= 0) {
        return mMaxEdgeBox->itemData(index).toInt();
    }
    bool ok = false;
    const int edge = QLocale().toInt(typed.section(QLatin1Char(' '), 0, 0), &ok);
    return ok && edge > 0 ? edge : 0;
}

void PreferencesDialog::showMaxEdge(int edge)
{
    const int index = mMaxEdgeBox->findData(edge);
    if (index >= 0) {
        mMaxEdgeBox->setCurrentIndex(index);
    } else {
        mMaxEdgeBox->setEditText(tr("%1 pixels").arg(edge));
    }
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
