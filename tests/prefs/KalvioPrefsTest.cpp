/*
 * Exercises the life of one settings object: filling it from a store, falling back to defaults,
 * converting stored values and writing everything back as one dictionary under "Prefs". A test
 * builds the store first, constructs KalvioPrefs on it, and then calls loadPrefs() and savePrefs()
 * or the setters. Where the settings file itself matters, the store is a SettingsStoreQt inside a
 * TempHome; elsewhere SettingsStoreFake stands in and also counts syncs. Log captures and column
 * movers are set up before loadPrefs(), because the load is what triggers them. The last test
 * covers KalvioPrefsHub, which carries a change notice from another thread to the main one.
 */
#include "KalvioPrefs.h"
#include "../platform/TempHome.h"
#include "KalvioPrefsHub.h"
#include "SettingsStoreFake.h"
#include "SettingsStoreQt.h"
#include "SystemLogCapture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using kalvio::test::TempHome;

namespace
{

// Covers the settings that restoreDefaults() resets. mDebug, mTotalSaved and mFileList are left
// out because they keep their values through a reset. The checks are EXPECT, so one wrong default
// does not hide the others.
void expectEditableDefaults(const KalvioPrefs& prefs)
{
    EXPECT_EQ(prefs.mOutputPath(), QStringLiteral("~/Pictures/Kalvio/"));
    EXPECT_EQ(prefs.mZipFilePath(), QStringLiteral("Kalvio Archive"));
    EXPECT_EQ(prefs.mConsectiveNo(), QStringLiteral("11"));
    EXPECT_FALSE(prefs.mShowOutputOnComplete());
    EXPECT_TRUE(prefs.mPlaySoundOnComplete());
    EXPECT_TRUE(prefs.mShowOnCreationDate());
    EXPECT_FALSE(prefs.mLogEnable());
    EXPECT_FALSE(prefs.mKeepCameraData());
    EXPECT_FALSE(prefs.mRemoveLocation());
}

// Stores `dict` under "Prefs" in the real settings file of `home`, as an earlier
// run (or a hand edit) would have left it.
void storePrefsDict(const QVariantMap& dict)
{
    // This store is gone again before the test opens its own, and sync() makes sure the dictionary
    // is written by then. A failed ASSERT here leaves only this helper; the calling test runs on.
    SettingsStoreQt store;
    store.setValue(QStringLiteral("Prefs"), dict);
    ASSERT_TRUE(store.sync());
}

QVariantMap storedPrefsDict()
{
    // Reads through a store of its own, so the result shows what was saved and not what the object
    // under test holds in its fields. Anything that is not a dictionary comes back as an empty
    // map.
    return SettingsStoreQt().value(QStringLiteral("Prefs")).toMap();
}

// Ends before the exception's name, so a test that compares with it accepts whichever exception is
// raised.
const QString kExceptionPrefix = QStringLiteral("Exception: Name: ");

} // namespace

TEST(KalvioPrefs, AFreshObjectHoldsNothing)
{
    SettingsStoreFake store;
    KalvioPrefs prefs(store);
    // Null is checked, not just empty, because the two mean different things here: null is "no
    // value yet", while an empty text is a value the user may have chosen.
    EXPECT_TRUE(prefs.mOutputPath().isNull());
    EXPECT_TRUE(prefs.mZipFilePath().isNull());
    EXPECT_TRUE(prefs.mConsectiveNo().isNull());
    EXPECT_FALSE(prefs.mFileList().has_value());
    // These two are true by default, so false shows that constructing the object applies no
    // defaults; that takes a loadPrefs() or restoreDefaults().
    EXPECT_FALSE(prefs.mPlaySoundOnComplete());
    EXPECT_FALSE(prefs.mShowOnCreationDate());
    EXPECT_EQ(prefs.mTotalSaved(), 0);
}

TEST(KalvioPrefs, FirstLaunchGivesTheDefaultsAndTheColumnOrder)
{
    // Comes before the store, so the settings file is looked up inside the temporary home, and is
    // destroyed after it.
    TempHome home;
    SystemLogCapture capture;
    SettingsStoreQt store;
    KalvioPrefs prefs(store);
    QStringList moves;
    // Set before loadPrefs(), since the load itself hands out the column positions and a later
    // mover would miss them. Each call is kept as text such as "Status=0", which lets one list
    // comparison check names, positions and order.
    prefs.setColumnMover([&moves](const QString& identifier, int position) {
        moves << QStringLiteral("%1=%2").arg(identifier).arg(position);
    });
    prefs.loadPrefs();

    expectEditableDefaults(prefs);
    EXPECT_FALSE(prefs.mDebug());
    EXPECT_EQ(prefs.mTotalSaved(), 0);
    // The first line is particular to an empty store. The second also ends the exception path, so
    // the first is what tells the two cases apart. The texts are compared letter by letter.
    EXPECT_EQ(capture.lines(), QStringList({QStringLiteral("Default preferencese set"),
                                            QStringLiteral("default set")}));
    EXPECT_EQ(moves, QStringList({"Status=0", "File=1", "Size=2", "OptimizedSize=3", "Savings=4",
                                  "time=5"}));
    // The defaults reach the store only at the first save.
    EXPECT_FALSE(QFile::exists(home.configFile()));
}

TEST(KalvioPrefs, SettingsSurviveARelaunchButTheStartNumberDoesNot)
{
    TempHome home;
    {
        // The block ends the life of the first store and object, as quitting would. The pair
        // created below starts with empty fields and has to get its values from the settings.
        SettingsStoreQt store;
        KalvioPrefs prefs(store);
        prefs.loadPrefs();
        prefs.setMOutputPath(QStringLiteral("/data/out/"));
        prefs.setMZipFilePath(QStringLiteral("Holiday"));
        prefs.setMConsectiveNo(QStringLiteral("20"));
        prefs.setMLogEnable(true);
        prefs.setMShowOutputOnComplete(true);
        prefs.setMPlaySoundOnComplete(false);
        prefs.setMShowOnCreationDate(false);
        // The cast makes the shift a 64-bit one; the value is 10 * 1048576 = 10485760.
        prefs.setMTotalSaved(qint64(10) << 20);
        prefs.savePrefs();
    }
    ASSERT_TRUE(QFile::exists(home.configFile()));

    SystemLogCapture capture;
    SettingsStoreQt store;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    EXPECT_EQ(prefs.mOutputPath(), QStringLiteral("/data/out/"));
    EXPECT_EQ(prefs.mZipFilePath(), QStringLiteral("Holiday"));
    // The 20 set above was never written, so a new object starts again at the default.
    EXPECT_EQ(prefs.mConsectiveNo(), QStringLiteral("11"));
    EXPECT_TRUE(prefs.mLogEnable());
    EXPECT_TRUE(prefs.mShowOutputOnComplete());
    EXPECT_FALSE(prefs.mPlaySoundOnComplete());
    EXPECT_FALSE(prefs.mShowOnCreationDate());
    EXPECT_EQ(prefs.mTotalSaved(), qint64(10) << 20);
    // A complete dictionary loads silently. A line here would mean that the load had gone through
    // the defaults or the exception path.
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(KalvioPrefs, TheStoredDictionaryHasNoStartNumberAndNoNulls)
{
    TempHome home;
    SettingsStoreQt store;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    prefs.savePrefs();
    const QVariantMap stored = storedPrefsDict();
    // A QVariantMap returns its keys sorted, so a new stored setting has to be added at its sorted
    // place. mConsectiveNo is missing because it is never stored, mFileList because it holds no
    // value here.
    EXPECT_EQ(stored.keys(),
              QStringList({"keepCameraData", "mDebug", "mLogEnable", "mOutputPath",
                           "mPlaySoundOnComplete", "mShowOnCreationDate", "mShowOutputOnComplete",
                           "mTotalSaved", "mZipFilePath", "removeLocation"}));
    for (const QVariant& value : stored) {
        EXPECT_TRUE(value.isValid() && !value.isNull());
    }
    EXPECT_EQ(stored.value(QStringLiteral("mPlaySoundOnComplete")), 1);
    EXPECT_EQ(stored.value(QStringLiteral("mLogEnable")), 0);
    EXPECT_EQ(stored.value(QStringLiteral("keepCameraData")), 0);
    EXPECT_EQ(stored.value(QStringLiteral("removeLocation")), 0);
}

// "Remove location" keeps its own value while camera data is off, so turning
// that on again brings the choice back.
TEST(KalvioPrefs, TheCameraDataSwitchesSurviveARelaunchInEveryCombination)
{
    // The pair to watch is {false, true}: the second switch has to be stored although the first
    // one is off.
    for (const auto& [keep, remove] :
         {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "keep " << keep << ", remove " << remove);
        // Every pair gets a new home. With a shared one, a switch that was not written could still
        // pass on the value left by the round before.
        TempHome home;
        {
            SettingsStoreQt store;
            KalvioPrefs prefs(store);
            prefs.loadPrefs();
            prefs.setMKeepCameraData(keep);
            prefs.setMRemoveLocation(remove);
            prefs.savePrefs();
        }
        SettingsStoreQt store;
        KalvioPrefs prefs(store);
        prefs.loadPrefs();
        EXPECT_EQ(prefs.mKeepCameraData(), keep);
        EXPECT_EQ(prefs.mRemoveLocation(), remove);
    }
}

// What an earlier version stored has neither key: the first launch after an
// update writes pixels only, as before.
TEST(KalvioPrefs, SettingsStoredBeforeTheCameraDataSwitchesLoadWithThemOff)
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
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    // Absent keys are no error: nothing is logged and nothing is reverted. An unknown key, in
    // contrast, sends the load down the exception path.
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join('\n').toStdString();
    EXPECT_FALSE(prefs.mKeepCameraData());
    EXPECT_FALSE(prefs.mRemoveLocation());
    EXPECT_TRUE(prefs.mLogEnable()) << "the rest applies";
    EXPECT_EQ(prefs.mZipFilePath(), QStringLiteral("Z"));
}

TEST(KalvioPrefs, AFileListIsStoredOnlyWhenItHoldsAValue)
{
    SettingsStoreFake store;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    EXPECT_FALSE(prefs.theSettingsValuesDictionary().contains(QStringLiteral("mFileList")));
    prefs.setMFileList(QVariantList{QStringLiteral("/a.jpg")});
    prefs.savePrefs();

    // A second object is needed here, because the first would still have the list in memory and
    // prove nothing about the store.
    KalvioPrefs reloaded(store);
    reloaded.loadPrefs();
    ASSERT_TRUE(reloaded.mFileList().has_value());
    EXPECT_EQ(*reloaded.mFileList(), QVariantList{QStringLiteral("/a.jpg")});
}

TEST(KalvioPrefs, EmptyTextsStayEmpty)
{
    TempHome home;
    {
        SettingsStoreQt store;
        KalvioPrefs prefs(store);
        prefs.loadPrefs();
        // QStringLiteral("") is empty but not null, unlike QString(). The difference has to
        // survive the settings file: if the text came back as null, it would count as absent and
        // the base name would turn into its default.
        prefs.setMOutputPath(QStringLiteral(""));
        prefs.setMZipFilePath(QStringLiteral(""));
        prefs.savePrefs();
    }
    SettingsStoreQt store;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    EXPECT_TRUE(prefs.mOutputPath().isEmpty());
    EXPECT_FALSE(prefs.mOutputPath().isNull());
    EXPECT_TRUE(prefs.mZipFilePath().isEmpty());
    EXPECT_FALSE(prefs.mZipFilePath().isNull());
}

TEST(KalvioPrefs, AMissingBaseNameTakesTheDefaultAndTheRestApplies)
{
    TempHome home;
    storePrefsDict({{QStringLiteral("mOutputPath"), QStringLiteral("/x/")},
                    {QStringLiteral("mLogEnable"), 1},
                    {QStringLiteral("mPlaySoundOnComplete"), 0},
                    {QStringLiteral("mTotalSaved"), qint64(5)}});
    SystemLogCapture capture;
    SettingsStoreQt store;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    // The gap is filled for this one setting. The load does not fall back as a whole, so the
    // stored path, switches and total below stay as they were.
    EXPECT_EQ(prefs.mZipFilePath(), QStringLiteral("Kalvio Archive"));
    EXPECT_EQ(prefs.mOutputPath(), QStringLiteral("/x/"));
    EXPECT_TRUE(prefs.mLogEnable());
    EXPECT_FALSE(prefs.mPlaySoundOnComplete());
    EXPECT_EQ(prefs.mTotalSaved(), 5);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(KalvioPrefs, AnUnknownKeyRevertsTheEditableSettingsAndLogsTheException)
{
    TempHome home;
    // Applied in key order: mDebug and mTotalSaved come before "zzz", so they keep
    // what the partial application assigned.
    storePrefsDict({{QStringLiteral("mOutputPath"), QStringLiteral("/x/")},
                    {QStringLiteral("mLogEnable"), 1},
                    {QStringLiteral("mDebug"), 1},
                    {QStringLiteral("mTotalSaved"), qint64(77)},
                    {QStringLiteral("zzz"), QStringLiteral("extra")}});
    SystemLogCapture capture;
    SettingsStoreQt store;
    KalvioPrefs prefs(store);
    int moves = 0;
    prefs.setColumnMover([&moves](const QString&, int) { ++moves; });
    prefs.loadPrefs();

    // "/x/" and the log switch sort before "zzz" as well, so they were already applied when the
    // exception came. Restoring the defaults overwrites them again.
    expectEditableDefaults(prefs);
    EXPECT_TRUE(prefs.mDebug());
    EXPECT_EQ(prefs.mTotalSaved(), 77);
    // Six columns, moved once each: the exception path sets the column order just as a first
    // launch does.
    EXPECT_EQ(moves, 6);
    EXPECT_EQ(capture.lines(),
              QStringList({QStringLiteral("Exception: Name: UnknownKeyException, Reason: "
                                          "KalvioPrefs has no property for the key zzz"),
                           QStringLiteral("default set")}));
}

TEST(KalvioPrefs, AValueOfTheWrongTypeTakesTheExceptionPath)
{
    // Conversion has limits, and each entry crosses one. A text setting takes no number, so 5 does
    // not become "5". A switch takes no word such as "often", a number takes no list even if it
    // holds a single number, and the file list takes no bare path.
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
        // "Z" is a valid base name, yet the default is expected afterwards: one bad entry discards
        // the good ones too. This holds whether the bad key sorts before it (keepCameraData) or
        // after it (removeLocation).
        storePrefsDict({{QStringLiteral("mZipFilePath"), QStringLiteral("Z")}, {key, value}});
        SystemLogCapture capture;
        SettingsStoreQt store;
        KalvioPrefs prefs(store);
        prefs.loadPrefs();
        expectEditableDefaults(prefs);
        // The exception line and "default set". ASSERT is used because first() below needs a list
        // that is not empty.
        ASSERT_EQ(capture.lines().size(), 2) << key.toStdString();
        EXPECT_TRUE(capture.lines().first().startsWith(
            QStringLiteral("Exception: Name: InvalidArgumentException, Reason: ")))
            << capture.lines().first().toStdString();
        EXPECT_TRUE(capture.lines().first().contains(key));
    }
}

TEST(KalvioPrefs, AStoredPrefsThatIsNoDictionaryTakesTheExceptionPath)
{
    SettingsStoreFake store;
    // The whole entry is a text here, so the load fails before it can look at a single key.
    store.setValue(QStringLiteral("Prefs"), QStringLiteral("garbage"));
    SystemLogCapture capture;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    expectEditableDefaults(prefs);
    ASSERT_FALSE(capture.lines().isEmpty());
    EXPECT_TRUE(capture.lines().first().startsWith(kExceptionPrefix));
}

TEST(KalvioPrefs, NumbersStoredAsTextAreConverted)
{
    SettingsStoreFake store;
    // Switches may arrive as a number, a boolean, or a text holding either, as a hand-edited file
    // would have them. The total 123456789012 does not fit into 32 bits, so a conversion that
    // passes through int would show up below.
    store.setValue(QStringLiteral("Prefs"),
                   QVariantMap{{QStringLiteral("mLogEnable"), QStringLiteral("1")},
                               {QStringLiteral("mShowOnCreationDate"), false},
                               {QStringLiteral("mTotalSaved"), QStringLiteral("123456789012")},
                               {QStringLiteral("mDebug"), 1.0},
                               {QStringLiteral("keepCameraData"), QStringLiteral("true")},
                               {QStringLiteral("removeLocation"), true}});
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    EXPECT_TRUE(prefs.mKeepCameraData());
    EXPECT_TRUE(prefs.mRemoveLocation());
    EXPECT_TRUE(prefs.mLogEnable());
    EXPECT_FALSE(prefs.mShowOnCreationDate());
    EXPECT_TRUE(prefs.mDebug());
    EXPECT_EQ(prefs.mTotalSaved(), 123456789012);
}

TEST(KalvioPrefs, AReloadKeepsTheStartNumberInMemory)
{
    SettingsStoreFake store;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    prefs.setMConsectiveNo(QStringLiteral("14"));
    prefs.savePrefs();
    // The store has no start number, and this object already holds one, so the second load leaves
    // 14 alone. The default 11 is for an object that has none yet.
    prefs.loadPrefs();
    EXPECT_EQ(prefs.mConsectiveNo(), QStringLiteral("14"));
}

TEST(KalvioPrefs, SaveFlushesTheStore)
{
    SettingsStoreFake store;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    prefs.savePrefs();
    // Exactly one: loading does not sync, and saving does so once.
    EXPECT_EQ(store.syncCount(), 1);
}

TEST(KalvioPrefs, RestoreDefaultsLeavesDebugTotalAndListAlone)
{
    SettingsStoreFake store;
    KalvioPrefs prefs(store);
    prefs.setMDebug(true);
    prefs.setMTotalSaved(9);
    // An empty list is still a value, so has_value() must stay true after the reset.
    prefs.setMFileList(QVariantList{});
    prefs.setMLogEnable(true);
    prefs.setMKeepCameraData(true);
    prefs.setMRemoveLocation(true);
    prefs.restoreDefaults();
    expectEditableDefaults(prefs);
    EXPECT_TRUE(prefs.mDebug());
    EXPECT_EQ(prefs.mTotalSaved(), 9);
    EXPECT_TRUE(prefs.mFileList().has_value());
    // Restoring changes memory only; whoever wants the defaults stored has to call savePrefs()
    // afterwards.
    EXPECT_EQ(store.syncCount(), 0);
}

TEST(KalvioPrefs, ValidateDropsAbsentAndNullValues)
{
    // Only "b", an invalid variant, and "c", a null pointer, count as missing. The empty text and
    // the 0 are real values and stay, otherwise a cleared field or a switch turned off would be
    // lost.
    const QVariantMap input{{QStringLiteral("a"), QStringLiteral("")},
                            {QStringLiteral("b"), QVariant()},
                            {QStringLiteral("c"), QVariant::fromValue(nullptr)},
                            {QStringLiteral("d"), 0}};
    const QVariantMap result = KalvioPrefs::validatePrefsDict(input, QStringLiteral("Prefs"));
    EXPECT_EQ(result.keys(), QStringList({"a", "d"}));
}

TEST(KalvioPrefs, DescriptionFollowsThePartsFormat)
{
    SettingsStoreFake store;
    KalvioPrefs prefs(store);
    EXPECT_TRUE(prefs.description().contains(QStringLiteral("\n(null)\n")));
    prefs.loadPrefs();
    // The part in parentheses differs from object to object, so any lowercase hexadecimal digits
    // pass. The rest is fixed, including the spaces that begin the last two lines.
    const QRegularExpression format(QStringLiteral(
        "^KalvioPrefs \\([0-9a-f]+\\)\n~/Pictures/Kalvio/\nmLogEnable 0, mPlaySoundOnComplete 1, "
        "mShowOutputOnComplete 0\nKalvio Archive\n11\n mShowOnCreationDate 1\n"
        " keepCameraData 0, removeLocation 0\n$"));
    EXPECT_TRUE(format.match(prefs.description()).hasMatch()) << prefs.description().toStdString();
}

TEST(KalvioPrefs, WorkerReadsWhileTheMainThreadReloads)
{
    SettingsStoreFake store;
    KalvioPrefs prefs(store);
    prefs.loadPrefs();
    // Saved before the reader starts, so each reload assigns the same text again. The reader must
    // therefore see this path every time, never a null, a default or a half-written string.
    prefs.setMOutputPath(QStringLiteral("/a/very/long/output/folder/name/"));
    prefs.savePrefs();
    std::atomic<bool> stop = false;
    std::thread reader([&] {
        while (!stop) {
            const QString path = prefs.mOutputPath();
            // A failing ASSERT returns from the lambda and so ends only the reader; the main
            // thread still finishes its loop and joins it.
            ASSERT_EQ(path, QStringLiteral("/a/very/long/output/folder/name/"));
            (void)prefs.mLogEnable();
        }
    });
    for (int i = 0; i < 200; ++i) {
        prefs.loadPrefs();
    }
    // Has to come before join(), as the reader runs until it sees the flag.
    stop = true;
    reader.join();
}

TEST(KalvioPrefsHub, PostingFromAnotherThreadReachesTheMainThread)
{
    KalvioPrefsHub& hub = KalvioPrefsHub::instance();
    QSignalSpy spy(&hub, &KalvioPrefsHub::kalvioPrefsChanged);
    int received = 0;
    // The lambda refers to a local variable while the hub outlives the test, so the connection is
    // cut again below. Otherwise a later signal would write to a variable that is gone.
    const auto connection = QObject::connect(&hub, &KalvioPrefsHub::kalvioPrefsChanged, &hub, [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++received;
    });
    std::thread poster([&hub] { hub.postKalvioPrefsChanged(); });
    poster.join();
    // The posting thread has already ended here. The notice arrives once this thread processes its
    // events, which qWaitFor() does for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 5000));
    QObject::disconnect(connection);
    EXPECT_EQ(spy.count(), 1);
}
