// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/PreferencesDialog.h"

#include "../platform/TempHome.h"
#include "fakes/SettingsStoreFake.h"
#include "fakes/SystemLogCapture.h"
#include "platform/Paths.h"
#include "prefs/Preferences.h"
#include "prefs/PreferencesHub.h"
#include "prefs/StartNumberFormatter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvio;

using kalvio::test::TempHome;

namespace
{

// Puts a dialog on top of a Preferences object and a fake store, and records what leaves them:
// column moves, opened URLs and change signals. googletest builds a new fixture for each test, so
// no state passes between them.
class PrefsWindow : public testing::Test
{
protected:
    PrefsWindow()
    {
        // The store is filled before setPrefs(), through which the values reach the controls. The
        // texts, the sound and the show-output switch differ from the defaults, so a dialog that
        // showed only defaults would be noticed.
        QVariantMap stored;
        stored["mOutputPath"] = "/photos/out";
        stored["mZipFilePath"] = "Trip";
        stored["mLogEnable"] = 0;
        stored["mShowOutputOnComplete"] = 1;
        stored["mPlaySoundOnComplete"] = 0;
        stored["mShowOnCreationDate"] = 1;
        stored["mTotalSaved"] = qint64(5000);
        mStore.setValue("Prefs", stored);
        mPrefs.setColumnMover([this](const QString& column, int position) {
            mMovedColumns.append({column, position});
        });
        // Replaces the real opener, so that no browser or viewer starts during a test. Returning
        // true reports the URL as opened.
        mWindow.setUrlOpener([this](const QUrl& url) {
            mOpenedUrls << url;
            return true;
        });
        mWindow.setPrefs(&mPrefs);
    }

    // Asks the store and not mPrefs, which tells a saved value from one that is merely set in
    // memory.
    QVariantMap storedPrefs() const { return mStore.value("Prefs").toMap(); }
    QPushButton* button(const QString& text) const
    {
        // Matches the visible label exactly, so renaming a button in the dialog means changing the
        // tests as well. If two buttons had the same label, the first one found would win.
        for (QPushButton* b : mWindow.findChildren<QPushButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }
    void click(const QString& text)
    {
        QPushButton* b = button(text);
        // Guards the click against a null pointer. It ends only this helper, so the test itself
        // continues after the failure.
        ASSERT_NE(b, nullptr) << text.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The order of these members matters. The home comes first, so paths are looked up inside it;
    // the store precedes mPrefs, which is built on it; the window follows mPrefs and is destroyed
    // before it. The spy exists before the constructor body runs, so the tests that expect no
    // signal also check that setPrefs() announces nothing.
    TempHome mHome;
    SettingsStoreFake mStore;
    Preferences mPrefs{mStore};
    QList<std::pair<QString, int>> mMovedColumns;
    QList<QUrl> mOpenedUrls;
    PreferencesDialog mWindow;
    QSignalSpy mChanged{&PreferencesHub::instance(), &PreferencesHub::changed};
};

} // namespace

TEST_F(PrefsWindow, ControlsShowTheStoredSettings)
{
    EXPECT_FALSE(mWindow.playSoundBox()->isChecked());
    EXPECT_TRUE(mWindow.showOnCompletionBox()->isChecked());
    EXPECT_TRUE(mWindow.keepFileDatesBox()->isChecked());
    EXPECT_FALSE(mWindow.logBox()->isChecked());
    // Stored before the camera data switches existed: both off.
    EXPECT_FALSE(mWindow.keepCameraDataBox()->isChecked());
    EXPECT_FALSE(mWindow.removeLocationBox()->isChecked());
    EXPECT_FALSE(mWindow.removeLocationBox()->isEnabled());
    EXPECT_EQ(mWindow.outputPathField()->text(), "/photos/out");
    EXPECT_EQ(mWindow.zipBaseNameField()->text(), "Trip");
    // Not among the stored values: the start number is never saved, so the default appears.
    EXPECT_EQ(mWindow.zipStartNumberField()->text(), "11");
    EXPECT_EQ(mWindow.preferences(), &mPrefs);
}

TEST_F(PrefsWindow, AnAbsentTextLeavesItsFieldAndAnEmptyOneClearsIt)
{
    // A null text means "no value", so updateUI() skips the field and "Trip" stays. The empty path
    // is a value and does clear its field.
    mPrefs.setZipBaseName(QString());
    mPrefs.setOutputPath("");
    mWindow.updateUI();
    EXPECT_EQ(mWindow.zipBaseNameField()->text(), "Trip");
    EXPECT_EQ(mWindow.outputPathField()->text(), "");
}

TEST_F(PrefsWindow, EditsAreStoredAndAnnouncedWhenTheWindowCloses)
{
    mWindow.show();
    mWindow.playSoundBox()->click();
    mWindow.showOnCompletionBox()->click();
    mWindow.outputPathField()->setText("/elsewhere");
    mWindow.zipBaseNameField()->setText("Holiday");
    // Selecting first makes the typed digits replace "11"; otherwise they would be added to it.
    // Typing also passes through the field's validator, which setText() would bypass.
    mWindow.zipStartNumberField()->selectAll();
    QTest::keyClicks(mWindow.zipStartNumberField(), "20");
    EXPECT_FALSE(mPrefs.playSoundOnComplete()) << "controls are only a view until closing";
    EXPECT_EQ(mPrefs.zipBaseName(), "Trip");
    EXPECT_EQ(mChanged.count(), 0);

    mWindow.close();

    EXPECT_FALSE(mWindow.isVisible());
    EXPECT_TRUE(mPrefs.playSoundOnComplete());
    EXPECT_FALSE(mPrefs.showOutputOnComplete());
    EXPECT_EQ(mPrefs.outputPath(), "/elsewhere");
    EXPECT_EQ(mPrefs.zipBaseName(), "Holiday");
    EXPECT_EQ(mPrefs.zipStartNumber(), "20");
    const QVariantMap stored = storedPrefs();
    EXPECT_EQ(stored.value("mOutputPath"), "/elsewhere");
    EXPECT_EQ(stored.value("mZipFilePath"), "Holiday");
    EXPECT_EQ(stored.value("mPlaySoundOnComplete").toInt(), 1);
    // Saving writes the whole dictionary, so a value the dialog does not edit has to come through
    // unchanged.
    EXPECT_EQ(stored.value("mTotalSaved").toLongLong(), 5000);
    // The 20 reaches mPrefs but not the store, so it lasts only as long as the program runs.
    EXPECT_FALSE(stored.contains("mConsectiveNo"));
    EXPECT_EQ(mStore.syncCount(), 1);
    EXPECT_EQ(mChanged.count(), 1);
}

// "Remove location" can be changed only while camera data is kept, and keeps
// its value while it cannot.
TEST_F(PrefsWindow, TheCameraDataSwitchesAreStoredOnClosingAndOneDependsOnTheOther)
{
    EXPECT_EQ(mWindow.keepCameraDataBox()->text(), "Keep camera data in results");
    EXPECT_EQ(mWindow.removeLocationBox()->text(), "Remove location");
    mWindow.show();
    QTest::mouseClick(mWindow.removeLocationBox(), Qt::LeftButton);
    EXPECT_FALSE(mWindow.removeLocationBox()->isChecked()) << "a disabled switch takes no click";

    mWindow.keepCameraDataBox()->click();
    EXPECT_TRUE(mWindow.removeLocationBox()->isEnabled());
    mWindow.removeLocationBox()->click();
    EXPECT_FALSE(mPrefs.keepCameraData()) << "controls are only a view until closing";
    mWindow.close();
    EXPECT_TRUE(mPrefs.keepCameraData());
    EXPECT_TRUE(mPrefs.removeLocation());
    EXPECT_EQ(storedPrefs().value("keepCameraData").toInt(), 1);
    EXPECT_EQ(storedPrefs().value("removeLocation").toInt(), 1);

    // The same window is opened a second time and goes on from what was just stored. Switching
    // camera data off greys the second box but leaves its tick, and closing stores that tick.
    mWindow.show();
    mWindow.keepCameraDataBox()->click();
    EXPECT_FALSE(mWindow.removeLocationBox()->isEnabled());
    EXPECT_TRUE(mWindow.removeLocationBox()->isChecked());
    mWindow.close();
    EXPECT_FALSE(mPrefs.keepCameraData());
    EXPECT_TRUE(mPrefs.removeLocation()) << "kept for when camera data is kept again";
    EXPECT_EQ(storedPrefs().value("keepCameraData").toInt(), 0);
    EXPECT_EQ(storedPrefs().value("removeLocation").toInt(), 1);

    mPrefs.setKeepCameraData(true);
    // The value was changed behind the dialog's back, with no click on the box. updateUI()
    // therefore has to refresh the enabled state of the dependent box as well as the ticks.
    mWindow.updateUI();
    EXPECT_TRUE(mWindow.keepCameraDataBox()->isChecked());
    EXPECT_TRUE(mWindow.removeLocationBox()->isEnabled());
    EXPECT_TRUE(mWindow.removeLocationBox()->isChecked());
}

TEST_F(PrefsWindow, EveryWayOfClosingStoresOnceAndAHiddenWindowNever)
{
    // All four ways run on the same window, one after the other. Comparing with a running count
    // catches a way that stores twice as well as one that stores nothing.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"close()",
         [&] {
             mWindow.close();
         }},
        {"Escape",
         [&] {
             QTest::keyClick(&mWindow, Qt::Key_Escape);
         }},
        {"Close button",
         [&] {
             click("Close");
         }},
        {"Return in a field",
         [&] {
             QTest::keyClick(mWindow.zipBaseNameField(), Qt::Key_Return);
         }},
    };
    int expected = 0;
    for (const auto& [name, closeIt] : ways) {
        // Each round has to show the window again, because closing counts only while it is
        // visible.
        mWindow.show();
        closeIt();
        ++expected;
        EXPECT_FALSE(mWindow.isVisible()) << name;
        EXPECT_EQ(mChanged.count(), expected) << name;
        EXPECT_EQ(mStore.syncCount(), expected) << name;
    }
    // The window was hidden by the last round, so the count has to stay at four.
    mWindow.close();
    EXPECT_EQ(mChanged.count(), expected) << "closing a hidden window stores nothing";
}

TEST_F(PrefsWindow, TheEncodingChoiceIsStoredOnClosingWithItsDistance)
{
    mWindow.show();
    // The fixture stores no encoding, so this is the choice for settings that lack one.
    EXPECT_TRUE(mWindow.filterButton()->isChecked());
    EXPECT_FALSE(mWindow.targetLookBox()->isEnabled()) << "a distance only for the look";
    mWindow.sameLookButton()->click();
    EXPECT_TRUE(mWindow.targetLookBox()->isEnabled());
    mWindow.targetLookBox()->setValue(1.4);
    EXPECT_FALSE(mWindow.animationsAsStillsBox()->isChecked()) << "animations are kept";
    mWindow.animationsAsStillsBox()->click();
    EXPECT_FALSE(mPrefs.sameLook()) << "controls are only a view until closing";
    mWindow.close();
    EXPECT_TRUE(mPrefs.sameLook());
    EXPECT_DOUBLE_EQ(mPrefs.targetLook(), 1.4);
    EXPECT_EQ(storedPrefs().value("sameLook").toInt(), 1);
    EXPECT_TRUE(mPrefs.animationsAsStills());
    EXPECT_EQ(storedPrefs().value("animationsAsStills").toInt(), 1);
    EXPECT_DOUBLE_EQ(storedPrefs().value("targetLook").toDouble(), 1.4);

    // The spin box cannot go where the encoder does not search.
    mWindow.show();
    // The box limits a value set from code just as it does a typed one: 50 becomes its maximum,
    // 6.0.
    mWindow.targetLookBox()->setValue(50);
    EXPECT_DOUBLE_EQ(mWindow.targetLookBox()->value(), 6.0);
    // Choosing the other encoding disables the box but does not reset it, so closing still stores
    // the 6.0.
    mWindow.filterButton()->click();
    EXPECT_FALSE(mWindow.targetLookBox()->isEnabled());
    mWindow.close();
    EXPECT_FALSE(mPrefs.sameLook());
    EXPECT_DOUBLE_EQ(mPrefs.targetLook(), 6.0) << "kept for when the look is chosen again";
}

// Each encoding enables only its own field; lossless changes no pixel, so
// the size limits go grey with it. What is chosen, typed or preset, is
// stored on closing and shown again.
TEST_F(PrefsWindow, EncodingsAndSizeLimitsAreChosenInPlainWords)
{
    mWindow.show();
    // The starting choice is the filter, so the size field is grey while the pixel limits, which
    // go with every encoding but lossless, can be used.
    EXPECT_FALSE(mWindow.maxKilobytesBox()->isEnabled());
    EXPECT_TRUE(mWindow.maxEdgeBox()->isEnabled());
    mWindow.losslessButton()->click();
    EXPECT_FALSE(mWindow.maxEdgeBox()->isEnabled());
    EXPECT_FALSE(mWindow.maxMegapixelsBox()->isEnabled());
    EXPECT_FALSE(mWindow.targetLookBox()->isEnabled());
    mWindow.close();
    EXPECT_EQ(mPrefs.encoding(), Preferences::Encoding::Lossless);
    // The encoding is stored as a word, so reordering the enumeration does not change what a saved
    // setting means.
    EXPECT_EQ(storedPrefs().value("encoding").toString(), "lossless");

    mWindow.show();
    EXPECT_TRUE(mWindow.losslessButton()->isChecked());
    mWindow.maxBytesButton()->click();
    EXPECT_TRUE(mWindow.maxKilobytesBox()->isEnabled());
    EXPECT_TRUE(mWindow.maxEdgeBox()->isEnabled());
    mWindow.maxKilobytesBox()->setValue(750);
    // Finds the preset by the number attached to it, not by its label. If that preset were
    // removed, findData() would return -1 and the check for 1920 below would fail.
    mWindow.maxEdgeBox()->setCurrentIndex(mWindow.maxEdgeBox()->findData(1920));
    mWindow.maxMegapixelsBox()->setValue(8);
    mWindow.close();
    EXPECT_EQ(mPrefs.encoding(), Preferences::Encoding::MaxBytes);
    EXPECT_EQ(mPrefs.maxKilobytes(), 750);
    EXPECT_EQ(mPrefs.maxEdge(), 1920);
    EXPECT_DOUBLE_EQ(mPrefs.maxMegapixels(), 8.0);

    // Any number of pixels may be typed; no limit is a choice of its own.
    mWindow.show();
    EXPECT_EQ(mWindow.maxEdgeBox()->currentData().toInt(), 1920);
    mWindow.smallerLookButton()->click();
    // Sets the text without picking an entry, as typing does. On closing, the dialog has to read
    // the number from the text and not from the data of the preset chosen earlier.
    mWindow.maxEdgeBox()->setEditText(QStringLiteral("1000"));
    mWindow.close();
    EXPECT_EQ(mPrefs.encoding(), Preferences::Encoding::SmallerLook);
    EXPECT_TRUE(mPrefs.sameLook()) << "a look, for versions that know only that";
    EXPECT_EQ(mPrefs.maxEdge(), 1000);
    mWindow.show();
    // Only the beginning is compared, as the field may show more than the bare number.
    EXPECT_TRUE(mWindow.maxEdgeBox()->currentText().startsWith(QStringLiteral("1000")));
    // The first entry stands for no limit, which is stored as 0.
    mWindow.maxEdgeBox()->setCurrentIndex(0);
    mWindow.close();
    EXPECT_EQ(mPrefs.maxEdge(), 0);
}

TEST_F(PrefsWindow, RestoreDefaultsShowsAndStoresThemAtOnceWithoutAnnouncing)
{
    mWindow.show();
    // These clicks change the controls but not the settings. Restoring has to overwrite such
    // unsaved choices too, or the next close would store them.
    mWindow.sameLookButton()->click();
    mWindow.keepCameraDataBox()->click();
    mWindow.removeLocationBox()->click();
    // Drops whatever moves the fixture's setup may have caused, so that the comparison below sees
    // those of the button alone.
    mMovedColumns.clear();
    click("Restore Defaults");

    EXPECT_EQ(mWindow.outputPathField()->text(), "~/Pictures/Kalvio/");
    EXPECT_EQ(mWindow.zipBaseNameField()->text(), "Kalvio Archive");
    EXPECT_EQ(mWindow.zipStartNumberField()->text(), "11");
    EXPECT_TRUE(mWindow.playSoundBox()->isChecked());
    EXPECT_FALSE(mWindow.showOnCompletionBox()->isChecked());
    EXPECT_FALSE(mWindow.keepCameraDataBox()->isChecked());
    EXPECT_FALSE(mWindow.removeLocationBox()->isChecked());
    EXPECT_FALSE(mWindow.removeLocationBox()->isEnabled());
    EXPECT_TRUE(mWindow.filterButton()->isChecked());
    EXPECT_DOUBLE_EQ(mWindow.targetLookBox()->value(), 1.0);
    EXPECT_EQ(storedPrefs().value("keepCameraData").toInt(), 0);
    EXPECT_EQ(storedPrefs().value("sameLook").toInt(), 0);
    EXPECT_EQ(storedPrefs().value("mOutputPath"), "~/Pictures/Kalvio/");
    EXPECT_EQ(storedPrefs().value("mZipFilePath"), "Kalvio Archive");
    // The one sync happens while the window is still open, so the defaults are saved without
    // waiting for it to close. The change signal does not come with it.
    EXPECT_EQ(mStore.syncCount(), 1);
    EXPECT_EQ(mChanged.count(), 0);
    EXPECT_EQ(mMovedColumns, Preferences::defaultColumnOrder());
    EXPECT_TRUE(mWindow.isVisible());
}

TEST_F(PrefsWindow, TheFirstChosenFolderBecomesTheOutputFolderAtOnce)
{
    // Stands in for the folder dialog, which would otherwise wait for a user. Two folders are
    // returned to show that the first is taken and the second ignored.
    mWindow.setFolderChooser([](QWidget*) { return QStringList{"/chosen/one", "/chosen/two"}; });
    click("Choose…");
    EXPECT_EQ(mPrefs.outputPath(), "/chosen/one");
    EXPECT_EQ(mWindow.outputPathField()->text(), "/chosen/one");
    // The chosen folder goes into mPrefs straight away, unlike text typed into the field, but the
    // store is still untouched.
    EXPECT_EQ(mStore.syncCount(), 0) << "stored only when the window closes";

    // An empty list is how a chooser reports that it was cancelled.
    mWindow.setFolderChooser([](QWidget*) { return QStringList(); });
    click("Choose…");
    EXPECT_EQ(mPrefs.outputPath(), "/chosen/one") << "a cancelled chooser changes nothing";
}

TEST_F(PrefsWindow, TheLogSwitchMovesTheLogAsideOrStartsItAtOnce)
{
    const QString log = Paths::historyLogPath();
    const QString folder = QFileInfo(log).path();
    // The test has to begin without a log. With one already there, the first click would move it
    // aside and not start a new one.
    ASSERT_FALSE(QFile::exists(log));
    mWindow.show();

    // The box has two effects at different times: the click acts on the log file at once, while
    // the setting waits for the window to close.
    mWindow.logBox()->click();
    EXPECT_TRUE(QFile::exists(log)) << "a missing log is started";
    EXPECT_FALSE(mPrefs.logEnabled()) << "the setting follows only on closing";

    mWindow.logBox()->click();
    EXPECT_FALSE(QFile::exists(log)) << "an existing log is moved aside";
    // The pattern leaves the middle of the name open, so the test does not depend on how archives
    // are told apart. Exactly one is expected, since the log was moved once.
    const QStringList archives = QDir(folder).entryList({"Kalvio History-*.log"}, QDir::Files);
    EXPECT_EQ(archives.size(), 1);
}

TEST_F(PrefsWindow, ShowLogOpensTheHistoryLog)
{
    SystemLogCapture capture;
    // Without a file the button must not call the opener; it leaves a line in the system log
    // instead.
    click("Show Log");
    EXPECT_TRUE(mOpenedUrls.isEmpty()) << "no log yet";
    EXPECT_TRUE(capture.contains("No history log at " + Paths::historyLogPath()));

    // Ticking the box starts the log at once, which gives the second click a file to open.
    mWindow.logBox()->click();
    click("Show Log");
    ASSERT_EQ(mOpenedUrls.size(), 1);
    EXPECT_EQ(mOpenedUrls.first(), QUrl::fromLocalFile(Paths::historyLogPath()));
}

TEST_F(PrefsWindow, CheckForUpdatesOpensTheReleasePage)
{
    click("Check for Updates");
    ASSERT_EQ(mOpenedUrls.size(), 1);
    EXPECT_EQ(mOpenedUrls.first(), QUrl("https://kalvio.app/releases"));
}

TEST_F(PrefsWindow, TheStartNumberFieldTakesOnlyWholeNumbers)
{
    int beeps = 0;
    // Counts the beeps and keeps the test silent.
    mWindow.startNumberFormatter()->setBeeper([&] { ++beeps; });
    QLineEdit* field = mWindow.zipStartNumberField();
    mWindow.show();
    field->clear();

    // Each key is checked against the whole text it would produce. "1" passes, "1a" is refused
    // with a beep and the field stays at "1", then the 2 makes it "12".
    QTest::keyClicks(field, "1a2");
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(beeps, 1) << "the letter beeps and is refused";

    field->selectAll();
    // insert() replaces the selection and hands the validator "-5" in one piece, as pasting does.
    // Typing would begin with a lone "-", which is refused with a beep.
    field->insert("-5");
    EXPECT_EQ(field->text(), "12") << "a pasted negative number is refused";
    EXPECT_EQ(beeps, 1) << "silently";

    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "");
    mWindow.close();
    // Clearing the field does not bring back the default 11.
    EXPECT_EQ(mPrefs.zipStartNumber(), "") << "an empty start number is kept as typed";
}

// Acceptance and sound are separate because a refusal may be silent, as it is for "-5".
struct StartNumberInput {
    QString text;
    bool accepted;
    bool beeps;
};

// googletest finds this function through the type of its argument, so it has to stay in the same
// namespace as the struct. It shows a failing case by its text instead of raw bytes.
void PrintTo(const StartNumberInput& c, std::ostream* os)
{
    *os << "\"" << c.text.toStdString() << "\"";
}

// Needs no members: googletest runs the test below once for each row of the table and supplies the
// row through GetParam().
class StartNumberCheck : public testing::TestWithParam<StartNumberInput>
{
};

TEST_P(StartNumberCheck, AcceptsRefusesAndBeeps)
{
    StartNumberFormatter formatter;
    int beeps = 0;
    formatter.setBeeper([&] { ++beeps; });
    // validate() takes its text by reference and may rewrite it, so it gets a copy. The last check
    // compares that copy with the original.
    QString text = GetParam().text;
    int pos = int(text.size());

    const QValidator::State state = formatter.validate(text, pos);

    // The result is one of two states and never Intermediate. A text that could still become a
    // number, such as "-", is refused straight away.
    EXPECT_EQ(state, GetParam().accepted ? QValidator::Acceptable : QValidator::Invalid)
        << GetParam().text.toStdString();
    EXPECT_EQ(beeps, GetParam().beeps ? 1 : 0) << GetParam().text.toStdString();
    EXPECT_EQ(text, GetParam().text) << "no replacement is proposed";
}

// The less obvious rows mark the borders. A leading space or plus sign passes, but a trailing
// space does not. Twenty nines exceed even an unsigned 64-bit integer and still pass, so
// acceptance cannot depend on the number fitting into one. A text starting with a negative number
// is refused silently, even with a letter after it as in "-5x", while a minus sign alone beeps.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartNumberCheck,
    testing::Values(StartNumberInput{"", true, false}, StartNumberInput{"1", true, false},
                    StartNumberInput{"12", true, false}, StartNumberInput{"0", true, false},
                    StartNumberInput{" 7", true, false}, StartNumberInput{"+3", true, false},
                    StartNumberInput{"99999999999999999999", true, false},
                    StartNumberInput{"1a", false, true}, StartNumberInput{"abc", false, true},
                    StartNumberInput{"-", false, true}, StartNumberInput{"5 ", false, true},
                    StartNumberInput{"1.5", false, true}, StartNumberInput{"-5", false, false},
                    StartNumberInput{"-5x", false, false}));

TEST_F(PrefsWindow, LaysOutEveryControlInsideTheWindowWithoutOverlap)
{
    mWindow.show();
    // Positions and sizes can be relied on only once the window is on screen and its layout has
    // run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
    QList<QWidget*> controls;
    for (QWidget* w : mWindow.findChildren<QWidget*>()) {
        // Spin boxes and editable combo boxes contain a line edit of their own. It lies inside its
        // parent, so counting it would report an overlap that is none.
        const bool inField = qobject_cast<QAbstractSpinBox*>(w->parentWidget()) != nullptr ||
                             qobject_cast<QComboBox*>(w->parentWidget()) != nullptr;
        if (qobject_cast<QCheckBox*>(w) || (qobject_cast<QLineEdit*>(w) && !inField) ||
            qobject_cast<QPushButton*>(w) || qobject_cast<QRadioButton*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)) {
            controls << w;
        }
    }
    // The encodings add three choices, a size field, and the two size limits.
    ASSERT_EQ(controls.size(), 6 + 3 + 5 + 4 + 6);
    // The sections may scroll (a small screen, a large scale factor): their
    // controls are placed within the scrolled page, the buttons within the
    // window, which never outgrows its screen.
    const QScrollArea* scroll = mWindow.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QWidget* page = scroll->widget();
    QList<QRect> rects;
    QList<bool> onPage;
    for (QWidget* w : controls) {
        EXPECT_TRUE(w->isVisible());
        // Positions on the page and in the window have different origins. Each control is measured
        // in its own space, and the flag is kept so that only rectangles of the same space are
        // compared.
        const bool scrolled = page->isAncestorOf(w);
        const QWidget* space = scrolled ? page : static_cast<QWidget*>(&mWindow);
        rects << QRect(w->mapTo(space, QPoint(0, 0)), w->size());
        onPage << scrolled;
        EXPECT_TRUE(space->rect().contains(rects.last())) << w->metaObject()->className();
    }
    // Starting j after i visits each pair once and never compares a control with itself; 24
    // controls make 276 pairs.
    for (qsizetype i = 0; i < rects.size(); ++i) {
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            EXPECT_FALSE(onPage[i] == onPage[j] && rects[i].intersects(rects[j]))
                << controls[i]->metaObject()->className() << " / "
                << controls[j]->metaObject()->className();
        }
    }
    if (mWindow.screen() != nullptr) {
        // The frame includes the title bar and the available area leaves out panels and docks, so
        // this asks whether the whole window fits.
        EXPECT_LE(mWindow.frameGeometry().height(), mWindow.screen()->availableGeometry().height());
    }
    // Saves a picture only when the variable names a folder, so ordinary runs write nothing. The
    // folder has to exist already, because save() does not create it and the check would fail.
    const QByteArray dir = qgetenv("KALVIO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(mWindow.grab().save(QString::fromLocal8Bit(dir) + "/prefs-window.png"));
    }
}
