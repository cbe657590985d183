// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/Preferences.h"
#include "../platform/TempHome.h"
#include "fakes/SettingsStoreFake.h"
#include "fakes/SystemLogCapture.h"
#include "platform/SettingsStoreQt.h"
#include "prefs/PreferencesHub.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace kalvio;

using kalvio::test::TempHome;

namespace
{

// Checks how Preferences loads, saves and falls back to its defaults, and that PreferencesHub
// delivers a change to the main thread. Tests about the settings file use SettingsStoreQt under a
// TempHome; the others share a SettingsStoreFake in memory. A relaunch is played by a second
// Preferences object on the same stored data. The usual path is to put a dictionary under "Prefs",
// call load(), then look at the getters or at what save() wrote back. Captured log lines tell the
// outcomes of load() apart: silence for stored settings that apply, two lines for a first launch,
// and an exception line when the stored data is rejected.
void expectEditableDefaults(const Preferences& prefs)
{
    EXPECT_EQ(prefs.outputPath(), QStringLiteral("~/Pictures/Kalvio/"));
    EXPECT_EQ(prefs.zipBaseName(), QStringLiteral("Kalvio Archive"));
    EXPECT_EQ(prefs.zipStartNumber(), QStringLiteral("11"));
    EXPECT_FALSE(prefs.showOutputOnComplete());
    EXPECT_TRUE(prefs.playSoundOnComplete());
    EXPECT_TRUE(prefs.keepFileDates());
    EXPECT_FALSE(prefs.logEnabled());
    EXPECT_FALSE(prefs.keepCameraData());
    EXPECT_FALSE(prefs.removeLocation());
    EXPECT_FALSE(prefs.sameLook()) << "the block filter is what Kalvio does by default";
    EXPECT_EQ(prefs.targetLook(), 1.0);
}

// Stores `dict` under "Prefs" in the real settings file of `home`, as an earlier
// run (or a hand edit) would have left it.
void storePrefsDict(const QVariantMap& dict)
{
    SettingsStoreQt store;
    store.setValue(QStringLiteral("Prefs"), dict);
    // The sync puts the dictionary in the file before a test opens its own store. A failed ASSERT
    // leaves only this helper, so the calling test is marked as failed but runs on. ASSERT also
    // needs the function to return void.
    ASSERT_TRUE(store.sync());
}

QVariantMap storedPrefsDict()
{
    // Reads through a store of its own, so the result does not come from the Preferences object
    // under test. A value that is no map gives an empty map here.
    return SettingsStoreQt().value(QStringLiteral("Prefs")).toMap();
}

// For the test that leaves the exception's name open; the others spell out the name as well.
const QString kExceptionPrefix = QStringLiteral("Exception: Name: ");

} // namespace

TEST(Preferences, AFreshObjectHoldsNothing)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    // Null and not merely empty: nothing has been assigned before load(). The sound and file date
    // switches differ too, being false here and true once the defaults are set.
    EXPECT_TRUE(prefs.outputPath().isNull());
    EXPECT_TRUE(prefs.zipBaseName().isNull());
    EXPECT_TRUE(prefs.zipStartNumber().isNull());
    EXPECT_FALSE(prefs.fileList().has_value());
    EXPECT_FALSE(prefs.playSoundOnComplete());
    EXPECT_FALSE(prefs.keepFileDates());
    EXPECT_EQ(prefs.totalSaved(), 0);
}

TEST(Preferences, FirstLaunchGivesTheDefaultsAndTheColumnOrder)
{
    // Declared before the store, so it is also destroyed after it. The capture and the column
    // mover must likewise be in place before load(), which logs and moves columns while it runs.
    TempHome home;
    SystemLogCapture capture;
    SettingsStoreQt store;
    Preferences prefs(store);
    QStringList moves;
    prefs.setColumnMover([&moves](const QString& identifier, int position) {
        moves << QStringLiteral("%1=%2").arg(identifier).arg(position);
    });
    prefs.load();

    expectEditableDefaults(prefs);
    EXPECT_FALSE(prefs.debug());
    EXPECT_EQ(prefs.totalSaved(), 0);
    // The texts are compared letter for letter and in order, so a changed spelling in the log
    // message fails here.
    EXPECT_EQ(capture.lines(), QStringList({QStringLiteral("Default preferencese set"),
                                            QStringLiteral("default set")}));
    EXPECT_EQ(moves, QStringList({"Status=0", "File=1", "Size=2", "OptimizedSize=3", "Savings=4",
                                  "time=5", "Encoding=6"}));
    // The defaults reach the store only at the first save.
    EXPECT_FALSE(QFile::exists(home.configFile()));
}

TEST(Preferences, SettingsSurviveARelaunchButTheStartNumberDoesNot)
{
    TempHome home;
    {
        // The inner scope ends the first run: its store and preferences are gone before the second
        // pair is built, so the values below can only come from what was saved.
        SettingsStoreQt store;
        Preferences prefs(store);
        prefs.load();
        prefs.setOutputPath(QStringLiteral("/data/out/"));
        prefs.setZipBaseName(QStringLiteral("Holiday"));
        prefs.setZipStartNumber(QStringLiteral("20"));
        prefs.setLogEnabled(true);
        prefs.setShowOutputOnComplete(true);
        prefs.setPlaySoundOnComplete(false);
        prefs.setKeepFileDates(false);
        // 10 << 20 is 10485760. The shift is done in qint64, the type the total is compared in
        // below.
        prefs.setTotalSaved(qint64(10) << 20);
        prefs.save();
    }
    ASSERT_TRUE(QFile::exists(home.configFile()));

    // Starts only now, because the first run's load() found no settings and logged its defaults.
    // The second load must log nothing.
    SystemLogCapture capture;
    SettingsStoreQt store;
    Preferences prefs(store);
    prefs.load();
    EXPECT_EQ(prefs.outputPath(), QStringLiteral("/data/out/"));
    EXPECT_EQ(prefs.zipBaseName(), QStringLiteral("Holiday"));
    // 20 was set before the save, yet a new object starts at the default again.
    EXPECT_EQ(prefs.zipStartNumber(), QStringLiteral("11"));
    EXPECT_TRUE(prefs.logEnabled());
    EXPECT_TRUE(prefs.showOutputOnComplete());
    EXPECT_FALSE(prefs.playSoundOnComplete());
    EXPECT_FALSE(prefs.keepFileDates());
    EXPECT_EQ(prefs.totalSaved(), qint64(10) << 20);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(Preferences, TheStoredDictionaryHasNoStartNumberAndNoNulls)
{
    TempHome home;
    SettingsStoreQt store;
    Preferences prefs(store);
    prefs.load();
    prefs.save();
    const QVariantMap stored = storedPrefsDict();
    // A QVariantMap returns its keys sorted by character code, with capitals before small letters:
    // "mZipFilePath" precedes "maxEdge" because Z sorts before a. A newly stored key has to be
    // added at its sorted place. "mFileList" is missing because no list was set.
    EXPECT_EQ(
        stored.keys(),
        QStringList({"animationsAsStills", "encoding", "keepCameraData", "mDebug", "mLogEnable",
                     "mOutputPath", "mPlaySoundOnComplete", "mShowOnCreationDate",
                     "mShowOutputOnComplete", "mTotalSaved", "mZipFilePath", "maxEdge",
                     "maxKilobytes", "maxMegapixels", "removeLocation", "sameLook", "targetLook"}));
    for (const QVariant& value : stored) {
        // Two checks, since a QVariant can be valid and still hold a null, such as a null pointer.
        EXPECT_TRUE(value.isValid() && !value.isNull());
    }
    EXPECT_EQ(stored.value(QStringLiteral("mPlaySoundOnComplete")), 1);
    EXPECT_EQ(stored.value(QStringLiteral("mLogEnable")), 0);
    EXPECT_EQ(stored.value(QStringLiteral("keepCameraData")), 0);
    EXPECT_EQ(stored.value(QStringLiteral("removeLocation")), 0);
}

// "Remove location" keeps its own value while camera data is off, so turning
// that on again brings the choice back.
TEST(Preferences, TheCameraDataSwitchesSurviveARelaunchInEveryCombination)
{
    // Only the first element names its type; the other braces take pair<bool, bool> from it. The
    // pass {false, true} is the telling one: removal must stay on although camera data is off.
    for (const auto& [keep, remove] :
         {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "keep " << keep << ", remove " << remove);
        // A new home for each pass, so a combination cannot be read back from the pass before it.
        TempHome home;
        {
            SettingsStoreQt store;
            Preferences prefs(store);
            prefs.load();
            prefs.setKeepCameraData(keep);
            prefs.setRemoveLocation(remove);
            prefs.save();
        }
        SettingsStoreQt store;
        Preferences prefs(store);
        prefs.load();
        EXPECT_EQ(prefs.keepCameraData(), keep);
        EXPECT_EQ(prefs.removeLocation(), remove);
    }
}

// The encoding choice survives a relaunch; a distance from a hand-edited file
// is kept within what the encoder searches, or is the default when it is no
// number at all.
TEST(Preferences, TheEncodingChoiceSurvivesARelaunch)
{
    struct Case {
        QVariant stored;
        double loaded;
    };
    // The limits are 0.3 and 6.0: 0.01 is raised to 0.3 and 100.0 lowered to 6.0, while 0.7 and
    // the text "2.5" lie between them and pass unchanged. NaN is neither above nor below a limit,
    // so it has its own result, the default 1.0.
    const Case cases[] = {
        {0.7, 0.7}, {QStringLiteral("2.5"), 2.5}, {0.01, 0.3}, {100.0, 6.0}, {std::nan(""), 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        TempHome home;
        // There is no "encoding" key here, so "sameLook" alone selects the look.
        storePrefsDict({{QStringLiteral("sameLook"), 1}, {QStringLiteral("targetLook"), c.stored}});
        {
            SettingsStoreQt store;
            Preferences prefs(store);
            prefs.load();
            EXPECT_TRUE(prefs.sameLook());
            EXPECT_EQ(prefs.targetLook(), c.loaded);
            prefs.save();
        }
        // The corrected distance is what save() writes, so the bad value does not remain in the
        // file.
        EXPECT_EQ(storedPrefsDict().value(QStringLiteral("targetLook")).toDouble(), c.loaded);
    }
}

// Each encoding is stored by name, and "sameLook" follows it, so a version
// that knows only that key still reads a look as a look. Settings from
// before the choice read as they did; a name from a later version reads as
// its "sameLook" says, and every other setting stays.
TEST(Preferences, EncodingsAndSizeLimitsAreStoredByName)
{
    using Encoding = Preferences::Encoding;
    struct Case {
        Encoding encoding;
        const char* name;
        int sameLook;
        // What batchLook() returns after the relaunch; nullopt for the encodings that do not aim
        // at a look.
        std::optional<double> batchLook;
    };
    // Every case stores the same target of 1.5. SameLook hands it on as it is, SmallerLook gives
    // 1.6, and the other three give no look although a target is stored.
    const Case cases[] = {
        {Encoding::Filter, "filter", 0, std::nullopt},
        {Encoding::SameLook, "sameLook", 1, 1.5},
        {Encoding::SmallerLook, "smallerLook", 1, 1.6},
        {Encoding::Lossless, "lossless", 0, std::nullopt},
        {Encoding::MaxBytes, "maxBytes", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        {
            SettingsStoreQt store;
            Preferences prefs(store);
            prefs.load();
            prefs.setEncoding(c.encoding);
            // Set after the encoding on purpose or not, a target must not switch the encoding:
            // Filter is still expected to load as Filter.
            prefs.setTargetLook(1.5);
            prefs.setMaxKilobytes(300);
            prefs.setMaxEdge(2560);
            prefs.setMaxMegapixels(12);
            prefs.save();
        }
        const QVariantMap stored = storedPrefsDict();
        EXPECT_EQ(stored.value(QStringLiteral("encoding")).toString(), QLatin1String(c.name));
        EXPECT_EQ(stored.value(QStringLiteral("sameLook")).toInt(), c.sameLook);
        SettingsStoreQt store;
        Preferences prefs(store);
        prefs.load();
        EXPECT_EQ(prefs.encoding(), c.encoding);
        EXPECT_EQ(prefs.batchLook(), c.batchLook);
        EXPECT_EQ(prefs.maxKilobytes(), 300);
        EXPECT_EQ(prefs.maxEdge(), 2560);
        EXPECT_DOUBLE_EQ(prefs.maxMegapixels(), 12.0);
    }
    {
        TempHome home;
        // Keys that are absent take their defaults, here no change to the limits: 0 for the edge
        // and 500 for the kilobytes.
        storePrefsDict({{QStringLiteral("sameLook"), 1}, {QStringLiteral("mLogEnable"), 1}});
        SettingsStoreQt store;
        Preferences prefs(store);
        prefs.load();
        EXPECT_EQ(prefs.encoding(), Encoding::SameLook) << "stored before the choice";
        EXPECT_EQ(prefs.maxEdge(), 0);
        EXPECT_EQ(prefs.maxKilobytes(), 500);
    }
    {
        TempHome home;
        // An unknown value under a known key is tolerated, unlike an unknown key, which reverts
        // the editable settings. "mLogEnable" shows the difference: it is off by default, so it
        // stays on only if no revert took place.
        storePrefsDict({{QStringLiteral("encoding"), QStringLiteral("someday")},
                        {QStringLiteral("sameLook"), 1},
                        {QStringLiteral("mLogEnable"), 1}});
        SettingsStoreQt store;
        Preferences prefs(store);
        prefs.load();
        EXPECT_EQ(prefs.encoding(), Encoding::SameLook);
        EXPECT_TRUE(prefs.logEnabled()) << "the other settings stay";
    }
}

// What an earlier version stored has neither key: the first launch after an
// update writes pixels only, as before.
TEST(Preferences, SettingsStoredBeforeTheCameraDataSwitchesLoadWithThemOff)
{
    TempHome home;
    storePrefsDict({{QStringLiteral("mOutputPath"), QStringLiteral("/x/")},
                    {QStringLiteral("mLogEnable"), 1},
                    {QStringLiteral("mShowOutputOnComplete"), 1},
                    {QStringLiteral("mPlaySoundOnComplete"), 0},
                    {QStringLiteral("mShowOnCreationDate"), 0},
                    {QStringLiteral("mDebug"), 0},
                    {QStringLiteral("mZipFilePath"), QStringLiteral("Z")},
                    {QStringLiteral("mTotalSaved"), qint64(5)}});
    SystemLogCapture capture;
    SettingsStoreQt store;
    Preferences prefs(store);
    prefs.load();
    // Silence shows that load() took neither the first launch path nor the exception path. The
    // three switches below are off by default as well, so they could not prove that by themselves.
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join('\n').toStdString();
    EXPECT_FALSE(prefs.keepCameraData());
    EXPECT_FALSE(prefs.removeLocation());
    EXPECT_FALSE(prefs.sameLook());
    EXPECT_TRUE(prefs.logEnabled()) << "the rest applies";
    EXPECT_EQ(prefs.zipBaseName(), QStringLiteral("Z"));
}

TEST(Preferences, AFileListIsStoredOnlyWhenItHoldsAValue)
{
    // Both Preferences objects use this one fake, which carries the saved values from the first to
    // the second.
    SettingsStoreFake store;
    Preferences prefs(store);
    prefs.load();
    EXPECT_FALSE(prefs.storedValues().contains(QStringLiteral("mFileList")));
    prefs.setFileList(QVariantList{QStringLiteral("/a.jpg")});
    prefs.save();

    Preferences reloaded(store);
    reloaded.load();
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(reloaded.fileList().has_value());
    EXPECT_EQ(*reloaded.fileList(), QVariantList{QStringLiteral("/a.jpg")});
}

TEST(Preferences, EmptyTextsStayEmpty)
{
    TempHome home;
    {
        SettingsStoreQt store;
        Preferences prefs(store);
        prefs.load();
        // An empty text and a null one mean different things: null values are dropped from the
        // dictionary, and a missing base name takes the default. An empty text must therefore come
        // back from the real file as empty but not null.
        prefs.setOutputPath(QStringLiteral(""));
        prefs.setZipBaseName(QStringLiteral(""));
        prefs.save();
    }
    SettingsStoreQt store;
    Preferences prefs(store);
    prefs.load();
    EXPECT_TRUE(prefs.outputPath().isEmpty());
    EXPECT_FALSE(prefs.outputPath().isNull());
    EXPECT_TRUE(prefs.zipBaseName().isEmpty());
    EXPECT_FALSE(prefs.zipBaseName().isNull());
}

TEST(Preferences, AMissingBaseNameTakesTheDefaultAndTheRestApplies)
{
    TempHome home;
    // Only "mZipFilePath" of the two texts is left out. The remaining entries differ from the
    // defaults, except that the total is a plain number, so they show that the gap did not cause a
    // full revert.
    storePrefsDict({{QStringLiteral("mOutputPath"), QStringLiteral("/x/")},
                    {QStringLiteral("mLogEnable"), 1},
                    {QStringLiteral("mPlaySoundOnComplete"), 0},
                    {QStringLiteral("mTotalSaved"), qint64(5)}});
    SystemLogCapture capture;
    SettingsStoreQt store;
    Preferences prefs(store);
    prefs.load();
    EXPECT_EQ(prefs.zipBaseName(), QStringLiteral("Kalvio Archive"));
    EXPECT_EQ(prefs.outputPath(), QStringLiteral("/x/"));
    EXPECT_TRUE(prefs.logEnabled());
    EXPECT_FALSE(prefs.playSoundOnComplete());
    EXPECT_EQ(prefs.totalSaved(), 5);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(Preferences, AnUnknownKeyRevertsTheEditableSettingsAndLogsTheException)
{
    TempHome home;
    // Applied in key order: debug and totalSaved come before "zzz", so they keep
    // what the partial application assigned.
    storePrefsDict({{QStringLiteral("mOutputPath"), QStringLiteral("/x/")},
                    {QStringLiteral("mLogEnable"), 1},
                    {QStringLiteral("mDebug"), 1},
                    {QStringLiteral("mTotalSaved"), qint64(77)},
                    {QStringLiteral("zzz"), QStringLiteral("extra")}});
    SystemLogCapture capture;
    SettingsStoreQt store;
    Preferences prefs(store);
    int moves = 0;
    prefs.setColumnMover([&moves](const QString&, int) { ++moves; });
    prefs.load();

    // The output path and the log switch sort before "zzz" too and were already assigned, but they
    // are editable settings and go back to their defaults.
    expectEditableDefaults(prefs);
    EXPECT_TRUE(prefs.debug());
    EXPECT_EQ(prefs.totalSaved(), 77);
    // The seven columns are put in order on this path as well, just as at a first launch.
    EXPECT_EQ(moves, 7);
    EXPECT_EQ(capture.lines(),
              QStringList({QStringLiteral("Exception: Name: UnknownKeyException, Reason: "
                                          "KalvioPrefs has no property for the key zzz"),
                           QStringLiteral("default set")}));
}

TEST(Preferences, AValueOfTheWrongTypeTakesTheExceptionPath)
{
    // One bad entry for each pass. Conversion has limits: the text "1" or "true" is accepted for a
    // switch, but "often" is not, and a number is not taken as a path.
    const std::pair<QString, QVariant> badEntries[] = {
        {QStringLiteral("mOutputPath"), 5},
        {QStringLiteral("mLogEnable"), QStringLiteral("often")},
        {QStringLiteral("keepCameraData"), QStringLiteral("sometimes")},
        {QStringLiteral("removeLocation"), QVariantList{1}},
        {QStringLiteral("mTotalSaved"), QVariantList{1}},
        {QStringLiteral("mFileList"), QStringLiteral("/a.jpg")},
    };
    for (const auto& [key, value] : badEntries) {
        TempHome home;
        // "Z" is a good value beside the bad one. It must not survive, since the defaults expected
        // below include the standard base name.
        storePrefsDict({{QStringLiteral("mZipFilePath"), QStringLiteral("Z")}, {key, value}});
        SystemLogCapture capture;
        SettingsStoreQt store;
        Preferences prefs(store);
        prefs.load();
        expectEditableDefaults(prefs);
        // Must hold before first() is called, which needs a list that is not empty. A failure here
        // ends the whole test, not only this pass.
        ASSERT_EQ(capture.lines().size(), 2) << key.toStdString();
        EXPECT_TRUE(capture.lines().first().startsWith(
            QStringLiteral("Exception: Name: InvalidArgumentException, Reason: ")))
            << capture.lines().first().toStdString();
        EXPECT_TRUE(capture.lines().first().contains(key));
    }
}

TEST(Preferences, AStoredPrefsThatIsNoDictionaryTakesTheExceptionPath)
{
    SettingsStoreFake store;
    // The value under "Prefs" is itself a text, so there are no entries to apply one by one.
    store.setValue(QStringLiteral("Prefs"), QStringLiteral("garbage"));
    SystemLogCapture capture;
    Preferences prefs(store);
    prefs.load();
    expectEditableDefaults(prefs);
    ASSERT_FALSE(capture.lines().isEmpty());
    EXPECT_TRUE(capture.lines().first().startsWith(kExceptionPrefix));
}

TEST(Preferences, NumbersStoredAsTextAreConverted)
{
    SettingsStoreFake store;
    // Switches may be stored as text, bool or double. The total, 123456789012, does not fit in 32
    // bits, so it also shows that the text is converted at 64 bits. "mShowOnCreationDate" is the
    // key behind keepFileDates().
    store.setValue(QStringLiteral("Prefs"),
                   QVariantMap{{QStringLiteral("mLogEnable"), QStringLiteral("1")},
                               {QStringLiteral("mShowOnCreationDate"), false},
                               {QStringLiteral("mTotalSaved"), QStringLiteral("123456789012")},
                               {QStringLiteral("mDebug"), 1.0},
                               {QStringLiteral("keepCameraData"), QStringLiteral("true")},
                               {QStringLiteral("removeLocation"), true}});
    Preferences prefs(store);
    prefs.load();
    EXPECT_TRUE(prefs.keepCameraData());
    EXPECT_TRUE(prefs.removeLocation());
    EXPECT_TRUE(prefs.logEnabled());
    EXPECT_FALSE(prefs.keepFileDates());
    EXPECT_TRUE(prefs.debug());
    EXPECT_EQ(prefs.totalSaved(), 123456789012);
}

TEST(Preferences, AReloadKeepsTheStartNumberInMemory)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    prefs.load();
    prefs.setZipStartNumber(QStringLiteral("14"));
    prefs.save();
    // The start number is not in the stored dictionary, so a second load() on the same object must
    // leave "14" alone. Only a new object begins at "11".
    prefs.load();
    EXPECT_EQ(prefs.zipStartNumber(), QStringLiteral("14"));
}

TEST(Preferences, SaveFlushesTheStore)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    prefs.load();
    prefs.save();
    // Exactly one sync, from save(); load() adds none.
    EXPECT_EQ(store.syncCount(), 1);
}

TEST(Preferences, RestoreDefaultsLeavesDebugTotalAndListAlone)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    prefs.setDebug(true);
    prefs.setTotalSaved(9);
    // An empty list is still a value, different from having no list, and must not be cleared.
    prefs.setFileList(QVariantList{});
    prefs.setLogEnabled(true);
    prefs.setKeepCameraData(true);
    prefs.setRemoveLocation(true);
    // Called without a load() before it, so the defaults must come from this call alone. It also
    // leaves the store unsynced, as the last check shows.
    prefs.restoreDefaults();
    expectEditableDefaults(prefs);
    EXPECT_TRUE(prefs.debug());
    EXPECT_EQ(prefs.totalSaved(), 9);
    EXPECT_TRUE(prefs.fileList().has_value());
    EXPECT_EQ(store.syncCount(), 0);
}

TEST(Preferences, ValidateDropsAbsentAndNullValues)
{
    // Both forms of nothing are dropped: "b" is an invalid QVariant, "c" a valid one holding a
    // null pointer. The empty text and the zero are real values and stay.
    const QVariantMap input{{QStringLiteral("a"), QStringLiteral("")},
                            {QStringLiteral("b"), QVariant()},
                            {QStringLiteral("c"), QVariant::fromValue(nullptr)},
                            {QStringLiteral("d"), 0}};
    const QVariantMap result = Preferences::validEntries(input, QStringLiteral("Prefs"));
    EXPECT_EQ(result.keys(), QStringList({"a", "d"}));
}

TEST(Preferences, DescriptionFollowsThePartsFormat)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    // Before load() the output path is null and is printed as "(null)" on its own line.
    EXPECT_TRUE(prefs.description().contains(QStringLiteral("\n(null)\n")));
    prefs.load();
    // The hex digits in the parentheses vary, so they are matched by a pattern; the rest is fixed
    // text, spaces and line breaks included. Switches are printed as 0 or 1.
    const QRegularExpression format(QStringLiteral(
        "^KalvioPrefs \\([0-9a-f]+\\)\n~/Pictures/Kalvio/\nmLogEnable 0, mPlaySoundOnComplete 1, "
        "mShowOutputOnComplete 0\nKalvio Archive\n11\n mShowOnCreationDate 1\n"
        " keepCameraData 0, removeLocation 0\n$"));
    EXPECT_TRUE(format.match(prefs.description()).hasMatch()) << prefs.description().toStdString();
}

TEST(PreferencesHub, PostingFromAnotherThreadReachesTheMainThread)
{
    PreferencesHub& hub = PreferencesHub::instance();
    QSignalSpy spy(&hub, &PreferencesHub::changed);
    int received = 0;
    // The hub is the context object, so an automatic connection runs the lambda in the hub's
    // thread. Without a context object it would run in the thread that emits the signal.
    const auto connection = QObject::connect(&hub, &PreferencesHub::changed, &hub, [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++received;
    });
    std::thread poster([&hub] { hub.announceChange(); });
    // Joining only waits for announceChange() to return. The delivery may still be queued, so the
    // next line runs the event loop for up to 5000 ms until the lambda has counted it.
    poster.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 5000));
    // The lambda refers to locals of this test, while the hub is reached by reference and lives
    // on. Left connected, a later change would call into variables that no longer exist.
    QObject::disconnect(connection);
    EXPECT_EQ(spy.count(), 1);
}
