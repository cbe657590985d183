/*
 * Lets the user edit a shared settings object in a dialog whose controls are all built in the
 * constructor. setPrefs loads the object and updateUI copies it into the controls; closing runs
 * done, windowShouldClose and savePrefsChanges, which copies the controls back, stores them and
 * posts the change. Between those two points the controls hold the edits, and the settings object
 * mostly keeps its old values. The exceptions act at once: choosing a folder, restoring the
 * defaults and clicking the log switch.
 */
#include "PrefsWinCtrl.h"

#include "KalvioPrefs.h"
#include "KalvioPrefsHub.h"
#include "StartNumberFormatter.h"
#include "SystemLog.h"
#include "kvLogging.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <limits>

// The folder chooser and the URL opener start as the system's own and can be replaced later.
// buildWindow has to run here, because updateUI and savePrefsChanges use the controls without
// checking that they exist.
PrefsWinCtrl::PrefsWinCtrl(QWidget* parent)
    : QDialog(parent), mChooseFolders(&PrefsWinCtrl::chooseFoldersWithDialog),
      mOpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setWindowTitle(tr("Kalvio Preferences"));
    buildWindow();
}

// `prefs` must not be null, as it is used at once. It is kept but not owned, so it has to outlive
// its use here. Loading comes before updateUI, or the controls would show the values from before
// the load.
void PrefsWinCtrl::setPrefs(KalvioPrefs* prefs)
{
    mPrefs = prefs;
    mPrefs->loadPrefs();
    updateUI();
}

void PrefsWinCtrl::updateUI()
{
    if (mPrefs == nullptr) {
        return;
    }
    mPlaySoundOnCompletionBox->setChecked(mPrefs->mPlaySoundOnComplete());
    mShowOnCompletionBox->setChecked(mPrefs->mShowOutputOnComplete());
    mShowOnCreationDateBox->setChecked(mPrefs->mShowOnCreationDate());
    mLogFileBox->setChecked(mPrefs->mLogEnable());
    mKeepCameraDataBox->setChecked(mPrefs->mKeepCameraData());
    mRemoveLocationBox->setChecked(mPrefs->mRemoveLocation());
    // Set outright, since the toggled connection acts only when the box above really changes
    // state.
    mRemoveLocationBox->setEnabled(mKeepCameraDataBox->isChecked());
    const std::pair<QString, QLineEdit*> texts[] = {
        {mPrefs->mOutputPath(), mOutputPathField},
        {mPrefs->mZipFilePath(), mZipFilePathField},
        {mPrefs->mConsectiveNo(), mConsectiveNoField},
    };
    for (const auto& [value, field] : texts) {
        // Only a null text leaves its field alone; an empty text that is not null clears it.
        if (!value.isNull()) {
            field->setText(value);
        }
    }
}

// Does nothing until setPrefs has been called. The order matters: the settings are stored before
// the change is posted, so a receiver that reloads them on the signal finds the new values.
void PrefsWinCtrl::savePrefsChanges()
{
    if (mPrefs == nullptr) {
        return;
    }
    mPrefs->setMPlaySoundOnComplete(mPlaySoundOnCompletionBox->isChecked());
    mPrefs->setMShowOutputOnComplete(mShowOnCompletionBox->isChecked());
    mPrefs->setMShowOnCreationDate(mShowOnCreationDateBox->isChecked());
    mPrefs->setMLogEnable(mLogFileBox->isChecked());
    mPrefs->setMKeepCameraData(mKeepCameraDataBox->isChecked());
    mPrefs->setMRemoveLocation(mRemoveLocationBox->isChecked());
    mPrefs->setMOutputPath(mOutputPathField->text());
    mPrefs->setMZipFilePath(mZipFilePathField->text());
    mPrefs->setMConsectiveNo(mConsectiveNoField->text());
    mPrefs->savePrefs();
    KalvioPrefsHub::instance().postKalvioPrefsChanged();
}

bool PrefsWinCtrl::windowShouldClose()
{
    savePrefsChanges();
    return true;
}

// Accepting and rejecting both pass through here, so Escape saves just as "Close" does. The check
// has to precede QDialog::done, which hides the window; once hidden, a second call saves nothing.
void PrefsWinCtrl::done(int result)
{
    // A window that was never shown has nothing to hand back.
    if (isVisible()) {
        windowShouldClose();
    }
    QDialog::done(result);
}

void PrefsWinCtrl::restoreDefaults()
{
    if (mPrefs == nullptr) {
        return;
    }
    // The controls are refreshed as well, because closing copies them back and would otherwise
    // overwrite the defaults with the old entries. The change is posted only when the window
    // closes.
    mPrefs->restoreDefaults();
    updateUI();
    mPrefs->savePrefs();
}

void PrefsWinCtrl::setOutputFolder()
{
    const QStringList folders = mChooseFolders(this);
    // An empty list means the user cancelled. If several folders come back, only the first counts.
    if (folders.isEmpty() || mPrefs == nullptr) {
        return;
    }
    mPrefs->setMOutputPath(folders.first());
    // The field must follow the setting, since savePrefsChanges copies the field back on closing
    // and would restore the old path. The store itself is written only then.
    mOutputPathField->setText(folders.first());
}

void PrefsWinCtrl::openLogInConsole()
{
    const QString log = kvLogging::logFileName();
    // A log that does not exist yet gets a beep and a system log entry, and nothing is opened.
    if (!QFileInfo::exists(log)) {
        systemLog(QStringLiteral("No history log at %1").arg(log));
        QApplication::beep();
        return;
    }
    // fromLocalFile keeps characters such as "#" as part of the path, where parsing the name as a
    // URL would cut it there.
    if (!mOpenUrl(QUrl::fromLocalFile(log))) {
        systemLog(QStringLiteral("Cannot open the history log %1").arg(log));
    }
}

void PrefsWinCtrl::toggleLogFile()
{
    kvLogging::toggleLog();
}

// Only opens the releases page; no version is compared here.
void PrefsWinCtrl::checkforUpdates()
{
    if (!mOpenUrl(QUrl(kReleasesUrl))) {
        systemLog(QStringLiteral("Cannot open %1").arg(kReleasesUrl));
    }
}

// The system's folder chooser, starting in the home folder; aliases (links)
// come back resolved.
QStringList PrefsWinCtrl::chooseFoldersWithDialog(QWidget* parent)
{
    QFileDialog dialog(parent, tr("Set Output Folder:"), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, tr("Choose"));
    // Cancelling gives an empty list, which setOutputFolder takes as no change.
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    QStringList folders;
    for (const QString& folder : dialog.selectedFiles()) {
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so such a folder is kept as
        // it was selected.
        folders << (resolved.isEmpty() ? folder : resolved);
    }
    return folders;
}

void PrefsWinCtrl::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(buildBatchSection());
    layout->addWidget(buildOutputSection());
    layout->addWidget(buildZipSection());
    layout->addWidget(buildLogSection());
    layout->addStretch(1);
    layout->addWidget(buildButtonRow());
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // Comes after all sections are added, because the height is taken from the size hint of the
    // filled layout.
    resize(520, sizeHint().height());
}

QWidget* PrefsWinCtrl::buildBatchSection()
{
    auto* box = new QGroupBox(tr("When a batch is done"), this);
    auto* layout = new QVBoxLayout(box);
    mPlaySoundOnCompletionBox = new QCheckBox(tr("Play a sound"), box);
    mShowOnCompletionBox = new QCheckBox(tr("Show the optimized files in the file manager"), box);
    layout->addWidget(mPlaySoundOnCompletionBox);
    layout->addWidget(mShowOnCompletionBox);
    return box;
}

QWidget* PrefsWinCtrl::buildOutputSection()
{
    auto* box = new QGroupBox(tr("Optimized files"), this);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    mOutputPathField = new QLineEdit(box);
    mOutputPathField->setPlaceholderText(tr("Output folder"));
    row->addWidget(new QLabel(tr("Save to:"), box));
    row->addWidget(mOutputPathField, 1);
    row->addWidget(makeButton(tr("Choose…"), &PrefsWinCtrl::setOutputFolder));
    layout->addLayout(row);
    mShowOnCreationDateBox = new QCheckBox(tr("Keep the dates of the original files"), box);
    layout->addWidget(mShowOnCreationDateBox);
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

QWidget* PrefsWinCtrl::buildZipSection()
{
    auto* box = new QGroupBox(tr("Zip archives"), this);
    auto* form = new QFormLayout(box);
    mZipFilePathField = new QLineEdit(box);
    mConsectiveNoField = new QLineEdit(box);
    mStartNumberFormatter = new StartNumberFormatter(mConsectiveNoField);
    mConsectiveNoField->setValidator(mStartNumberFormatter);
    mConsectiveNoField->setMaximumWidth(100);
    mZipExample = new QLabel(box);
    mZipExample->setEnabled(false);
    form->addRow(tr("Name:"), mZipFilePathField);
    form->addRow(tr("First number:"), mConsectiveNoField);
    form->addRow(QString(), mZipExample);
    // Connected only after mZipExample exists, as updateZipExample writes to it on each change of
    // either field.
    connect(mZipFilePathField, &QLineEdit::textChanged, this, &PrefsWinCtrl::updateZipExample);
    connect(mConsectiveNoField, &QLineEdit::textChanged, this, &PrefsWinCtrl::updateZipExample);
    return box;
}

QWidget* PrefsWinCtrl::buildLogSection()
{
    auto* box = new QGroupBox(tr("History log"), this);
    auto* row = new QHBoxLayout(box);
    mLogFileBox = new QCheckBox(tr("Keep a history log"), box);
    // Uses clicked, not toggled: setChecked in updateUI emits toggled, so merely showing the
    // settings would switch the log.
    connect(mLogFileBox, &QCheckBox::clicked, this, &PrefsWinCtrl::toggleLogFile);
    row->addWidget(mLogFileBox, 1);
    row->addWidget(makeButton(tr("Show Log"), &PrefsWinCtrl::openLogInConsole));
    return box;
}

QWidget* PrefsWinCtrl::buildButtonRow()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeButton(tr("Restore Defaults"), &PrefsWinCtrl::restoreDefaults));
    row->addWidget(makeButton(tr("Check for Updates"), &PrefsWinCtrl::checkforUpdates));
    row->addStretch(1);
    auto* close = new QPushButton(tr("Close"), bar);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    return bar;
}

// Return in a field closes the window through "Close"; no other button may
// become the default and run instead.
QPushButton* PrefsWinCtrl::makeButton(const QString& text, void (PrefsWinCtrl::*action)())
{
    // `this` is only the first parent; the layout that takes the button moves it to its own
    // widget. The action still runs on the dialog.
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

void PrefsWinCtrl::updateZipExample()
{
    const QString base = mZipFilePathField->text();
    const qint64 first = StartNumberFormatter::leadingInteger(mConsectiveNoField->text());
    // A first number of 7 gives 8 as the next. The largest qint64 is repeated instead, since
    // adding 1 to it would overflow, which is undefined for signed integers.
    const qint64 next = first < std::numeric_limits<qint64>::max() ? first + 1 : first;
    // One multi-argument arg(), so a "%2" typed into the name stays as typed.
    mZipExample->setText(tr("Archives are named “%1 %2.zip”, “%1 %3.zip”, …")
                             .arg(base, QString::number(first), QString::number(next)));
}
