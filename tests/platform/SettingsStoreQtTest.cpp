// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStoreQt.h"
#include "TempHome.h"
#include "fakes/SettingsStoreFake.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kalvio;

using kalvio::test::TempHome;

// Checks that settings are kept in a file below XDG_CONFIG_HOME, that their types survive writing
// and reopening, and that a failed write is reported by sync. Each test of the real store creates
// a TempHome before the store, so that the file lands in a temporary folder and not in the user's
// own settings. The last test covers the in-memory fake.
TEST(SettingsStoreQt, LivesUnderXdgConfigHome)
{
    TempHome home;
    SettingsStoreQt store;
    EXPECT_EQ(store.fileName(), home.configFile());
}

TEST(SettingsStoreQt, ADictionaryRoundTripsWithItsTypesThroughTheFile)
{
    TempHome home;
    const QVariantMap prefs{{QStringLiteral("mOutputPath"), QStringLiteral("~/Out/")},
                            {QStringLiteral("mZipFilePath"), QStringLiteral("")},
                            {QStringLiteral("mLogEnable"), 1},
                            {QStringLiteral("mTotalSaved"), qint64(13) << 32},
                            {QStringLiteral("mFileList"), QVariantList{QStringLiteral("a")}}};
    {
        // The first store ends with this block, so the values read below cannot come from that
        // object.
        SettingsStoreQt store;
        store.setValue(QStringLiteral("Prefs"), prefs);
        store.setValue(QStringLiteral("slitlocation"), 40);
        ASSERT_TRUE(store.sync());
    }
    ASSERT_TRUE(QFileInfo::exists(home.configFile()));

    SettingsStoreQt reopened;
    const QVariant stored = reopened.value(QStringLiteral("Prefs"));
    ASSERT_EQ(stored.typeId(), QMetaType::QVariantMap);
    const QVariantMap back = stored.toMap();
    EXPECT_EQ(back, prefs);
    // QVariant compares numbers by value across integer types, so the equality above would not
    // notice a changed type; the types are checked on their own.
    EXPECT_EQ(back.value(QStringLiteral("mTotalSaved")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(back.value(QStringLiteral("mLogEnable")).typeId(), QMetaType::Int);
    EXPECT_FALSE(back.value(QStringLiteral("mZipFilePath")).toString().isNull());
    EXPECT_EQ(reopened.value(QStringLiteral("slitlocation")).toInt(), 40);
}

TEST(SettingsStoreQt, SeparateKeysComeBackAsTextFromAWrittenFile)
{
    TempHome home;
    // QFile::open creates a file but not its folders, so the folder has to be made first.
    QDir().mkpath(home.path() + QStringLiteral("/.config/Kalvio"));
    QFile file(home.configFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nslitlocation=40\n");
    file.close();

    SettingsStoreQt store;
    const QVariant slit = store.value(QStringLiteral("slitlocation"));
    // A bare value in an INI file carries no type, so 40 comes back as a string and callers have
    // to convert it, as toInt does below.
    EXPECT_EQ(slit.typeId(), QMetaType::QString);
    EXPECT_EQ(slit.toInt(), 40);
}

TEST(SettingsStoreQt, AbsentAndRemovedKeysAreInvalid)
{
    TempHome home;
    SettingsStoreQt store;
    EXPECT_FALSE(store.value(QStringLiteral("Prefs")).isValid());
    EXPECT_FALSE(store.contains(QStringLiteral("LastUpdate")));
    store.setValue(QStringLiteral("LastUpdate"), QDateTime::currentDateTime());
    EXPECT_TRUE(store.contains(QStringLiteral("LastUpdate")));
    store.remove(QStringLiteral("LastUpdate"));
    EXPECT_FALSE(store.contains(QStringLiteral("LastUpdate")));
}

TEST(SettingsStoreQt, SyncFailsWhereTheFolderCannotBeWritten)
{
    TempHome home;
    // A file where the Kalvio folder should be.
    QDir().mkpath(home.path() + QStringLiteral("/.config"));
    QFile blocker(home.path() + QStringLiteral("/.config/Kalvio"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStoreQt store;
    store.setValue(QStringLiteral("slitlocation"), 10);
    // setValue gives no sign of the failure; it shows here, when the value has to reach the disk
    // and the folder cannot be made.
    EXPECT_FALSE(store.sync());
}

TEST(SettingsStoreFake, KeepsValuesAndCountsSyncs)
{
    SettingsStoreFake store;
    store.setValue(QStringLiteral("Prefs"), QVariantMap{{QStringLiteral("mDebug"), 1}});
    EXPECT_TRUE(store.sync());
    EXPECT_EQ(store.syncCount(), 1);
    EXPECT_EQ(store.value(QStringLiteral("Prefs")).toMap().value(QStringLiteral("mDebug")), 1);
}
