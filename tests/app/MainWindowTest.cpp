// SPDX-License-Identifier: GPL-3.0-or-later
// The window and its controller together, offscreen: start-up, a batch from
// a drop to the summary, the selection loader, quit.
#include "app/MainWindow.h"
#include "app/Application.h"
#include "app/ExportActions.h"
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "app/MenuCommands.h"
#include "app/Resources.h"
#include "app/RowTexts.h"
#include "fakes/FileManagerRevealFake.h"
#include "fakes/NotifierFake.h"
#include "fakes/SettingsStoreFake.h"
#include "fakes/SystemLogCapture.h"
#include "imageio/PhotoFormats.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/SourceRenderer.h"
#include "prefs/Preferences.h"
#include "support/AppWithFakes.h"
#include "support/TestPhotos.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kalvio;

using kalvio::test::TempDir;

namespace
{

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A loader request for a source and its output (empty for none).
SelectionLoader::Request load(const QString& source, const QString& optimized)
{
    SelectionLoader::Request request;
    request.source = pathFromText(source);
    request.optimized = pathFromText(optimized);
    return request;
}

// Runs the event loop until `done` or a generous limit (a hang fails the test,
// it is no speed check).
template <typename F> bool spinUntil(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

class MainWindowFixture : public testing::Test
{
protected:
    void TearDown() override
    {
        if (mApp) {
            mDelegate->batches().waitUntilIdle();
            settle();
        }
        mApp.reset();
    }

    void start()
    {
        mApp = std::make_unique<kalvio::test::AppWithFakes>(
            kalvio::test::AppWithFakes::Window::Attached, &mStore);
        mDelegate = &mApp->app();
        mWindow = mApp->window();
        mDelegate->start();
        mDelegate->preferences().setOutputPath(mApp->outDir());
    }

    void runBatch(const QStringList& paths)
    {
        mDelegate->openFiles(kalvio::test::pathsOf(paths));
        ASSERT_TRUE(spinUntil([this] { return !mDelegate->batches().busy(); }));
        // The queued hand-offs of the batch's end select the last row, which
        // starts the selection loader.
        ASSERT_TRUE(spinUntil([this] {
            return kalvio::test::parts(mWindow).zipButton()->isVisibleTo(mWindow) &&
                   kalvio::test::parts(mWindow).fileTable()->selectionModel()->hasSelection();
        }));
        settle();
    }

    // Lets every loader finish and the main thread run what they queued.
    void settle()
    {
        mDelegate->selection().waitForLoaders();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    // The window as a user sees it, kept in $KALVIO_SCREENSHOT_DIR when set.
    void screenshot(double slit, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KALVIO_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            return;
        }
        mWindow->resize(1100, 800);
        kalvio::test::parts(mWindow).picture()->setSlitPosition(slit);
        kalvio::test::parts(mWindow).picture()->updateImage();
        mWindow->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // A file named like a photo that is none: its row fails.
    QString writeLetter()
    {
        const QString letter = q(mTmp.file("letter.jpg"));
        QFile file(letter);
        if (!file.open(QIODevice::WriteOnly) || file.write("Dear photographer, no JPEG.") <= 0) {
            return {};
        }
        return letter;
    }

    SettingsStoreFake mStore;
    TempDir mTmp;
    std::unique_ptr<kalvio::test::AppWithFakes> mApp;
    Application* mDelegate = nullptr;
    MainWindow* mWindow = nullptr;
};

} // namespace

TEST_F(MainWindowFixture, FirstStartLaysOutTheWindow)
{
    mStore.setValue(QStringLiteral("slitlocation"), 70);
    start();
    EXPECT_EQ(kalvio::test::parts(mWindow).status()->text(), QStringLiteral("Drop files above"));
    EXPECT_FALSE(kalvio::test::parts(mWindow).zipButton()->isVisible());
    EXPECT_FALSE(kalvio::test::parts(mWindow).heifButton()->isVisible());
    // No "LastUpdate" yet: the first-start layout wins over the stored slit.
    EXPECT_EQ(kalvio::test::parts(mWindow).picture()->slitPosition(), 50);
    EXPECT_EQ(kalvio::test::parts(mWindow).splitView()->sizes().value(0), 450);
    EXPECT_TRUE(mStore.contains(QStringLiteral("LastUpdate")));
}

// Zip and HEIF export a selected photo's result: nothing is offered with
// nothing selected, and Zip is not offered for a row without a result (a
// stopped or a waiting one), whose archive could only fail.
TEST_F(MainWindowFixture, ExportsAreOfferedOnlyForWhatTheyCanExport)
{
    start();
    const auto action = [this](const QString& text) -> QAction* {
        for (QAction* a : mWindow->menuBar()->findChildren<QAction*>()) {
            if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    };
    QAction* zip = action(QStringLiteral("&Zip Selected Result"));
    QAction* heif = action(QStringLiteral("Convert Selected to &HEIF"));
    ASSERT_NE(zip, nullptr);
    ASSERT_NE(heif, nullptr);
    EXPECT_FALSE(zip->isEnabled()) << "an empty table";
    EXPECT_FALSE(heif->isEnabled()) << "an empty table";
    QAction* preferences = action(QStringLiteral("&Preferences…"));
    ASSERT_NE(preferences, nullptr);
    EXPECT_TRUE(preferences->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)))
        << "the key people try for preferences";

    FileTableModel& model = mDelegate->rows();
    const std::vector<quint64> ids = model.appendRows({"/p/stopped.jpg", "/p/done.jpg"}, {10, 10});
    PhotoOutcome stopped;
    stopped.source = "/p/stopped.jpg";
    stopped.status = PhotoOutcome::Status::Stopped;
    model.finishRow(ids[0], stopped);
    PhotoOutcome done;
    done.source = "/p/done.jpg";
    done.output = "/o/done_optimized.jpg";
    done.status = PhotoOutcome::Status::Optimized;
    model.finishRow(ids[1], done);
    kalvio::test::parts(mWindow).fileTable()->selectRow(0);
    settle();
    EXPECT_FALSE(kalvio::test::parts(mWindow).zipButton()->isEnabled()) << "a stopped row";
    EXPECT_FALSE(zip->isEnabled()) << "a stopped row";
    EXPECT_TRUE(heif->isEnabled()) << "its source can still be converted";
    PhotoOutcome unreadable;
    unreadable.source = "/p/letter.jpg";
    unreadable.status = PhotoOutcome::Status::Failed;
    unreadable.failure = PhotoOutcome::Failure::Unreadable;
    model.finishRow(model.appendRows({"/p/letter.jpg"}, {10}).front(), unreadable);
    kalvio::test::parts(mWindow).fileTable()->selectRow(2);
    settle();
    EXPECT_FALSE(heif->isEnabled()) << "a source that could not be read";
    EXPECT_FALSE(kalvio::test::parts(mWindow).heifButton()->isEnabled());
    kalvio::test::parts(mWindow).fileTable()->selectRow(1);
    settle();
    EXPECT_TRUE(kalvio::test::parts(mWindow).zipButton()->isEnabled());
    EXPECT_TRUE(zip->isEnabled());
}

// The window's size is the user's: a long message is cut to the status
// line's width, whole in its tooltip, and a short one shows as it is.
TEST_F(MainWindowFixture, ALongStatusIsCutNotTheWindowWidened)
{
    start();
    mWindow->resize(900, 700);
    settle();
    const int width = mWindow->width();
    const QString longText =
        QStringLiteral("File: ") + QString(400, QLatin1Char('x')) + QStringLiteral(".jpg");
    mWindow->showStatus(longText, Qt::PlainText);
    settle();
    EXPECT_EQ(mWindow->width(), width);
    EXPECT_NE(kalvio::test::parts(mWindow).status()->text(), longText);
    EXPECT_TRUE(kalvio::test::parts(mWindow).status()->text().contains(QChar(0x2026)));
    EXPECT_EQ(kalvio::test::parts(mWindow).status()->toolTip(), longText);
    mWindow->showStatus(QStringLiteral("Short"), Qt::PlainText);
    EXPECT_EQ(kalvio::test::parts(mWindow).status()->text(), QStringLiteral("Short"));
    EXPECT_TRUE(kalvio::test::parts(mWindow).status()->toolTip().isEmpty());
}

TEST_F(MainWindowFixture, LaterStartsKeepTheStoredSlit)
{
    struct Case {
        QVariant stored;
        qint64 expected;
    };
    for (const Case& c : {Case{70, 70}, Case{QStringLiteral("20"), 20}, Case{140, 50}, Case{-1, 50},
                          Case{QVariant(), 50}}) {
        mStore.setValue(QStringLiteral("LastUpdate"), QDateTime::currentDateTime());
        if (c.stored.isValid()) {
            mStore.setValue(QStringLiteral("slitlocation"), c.stored);
        } else {
            mStore.remove(QStringLiteral("slitlocation"));
        }
        start();
        EXPECT_EQ(kalvio::test::parts(mWindow).picture()->slitPosition(), c.expected)
            << c.stored.toString().toStdString();
        mApp.reset();
    }
}

TEST_F(MainWindowFixture, ABatchEndsWithItsSummaryAndTheLastRowShown)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    runBatch({q(kalvio::test::photo("canon_eos_50d_adobe_rgb.jpg")),
              q(kalvio::test::photo("orientation_6.jpg"))});
    FileTableModel* model = &mDelegate->rows();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(
        kalvio::test::parts(mWindow).status()->text().contains(QStringLiteral("Batch saved")));
    EXPECT_TRUE(kalvio::test::parts(mWindow).zipButton()->isVisibleTo(mWindow));
    const QModelIndexList selected =
        kalvio::test::parts(mWindow).fileTable()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 1);
    // The selection loader put the last file in both views.
    ASSERT_TRUE(spinUntil(
        [this] { return !kalvio::test::parts(mWindow).picture()->afterImage().isNull(); }));
    EXPECT_EQ(kalvio::test::parts(mWindow).picture()->afterImage().size(), QSize(231, 308));
    EXPECT_FALSE(kalvio::test::parts(mWindow).picture()->afterSize().isEmpty());
    EXPECT_EQ(kalvio::test::parts(mWindow)
                  .infoView()
                  ->metadata()
                  ->value(QStringLiteral("Orientation"))
                  .toInt(),
              6);

    // Selecting the camera photo brings its exposure and lens into the strip.
    kalvio::test::parts(mWindow).fileTable()->selectRow(0);
    settle();
    EXPECT_EQ(kalvio::test::parts(mWindow)
                  .infoView()
                  ->metadata()
                  ->value(QStringLiteral("PixelWidth"))
                  .toInt(),
              720);
    screenshot(45, QStringLiteral("main-window"));

    // The next batch ends without taking away the photo being compared.
    runBatch({q(kalvio::test::photo("orientation_3.jpg"))});
    ASSERT_EQ(model->rowCount(), 3);
    const QModelIndexList kept =
        kalvio::test::parts(mWindow).fileTable()->selectionModel()->selectedRows();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].row(), 0);
}

TEST_F(MainWindowFixture, TwoQuickSelectionsEndWithTheSecond)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    const QString first = q(kalvio::test::photo("canon_eos_5d_mark_iii_22mp.jpg"));
    const QString second = q(kalvio::test::photo("orientation_3.jpg"));
    mDelegate->selection().loader().show(load(first, first));
    mDelegate->selection().loader().show(load(second, QString()));
    settle();
    EXPECT_EQ(kalvio::test::parts(mWindow)
                  .infoView()
                  ->metadata()
                  ->value(QStringLiteral("Orientation"))
                  .toInt(),
              3);
    EXPECT_EQ(kalvio::test::parts(mWindow).picture()->beforeImage().size(), QSize(308, 410));
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->afterImage().isNull());
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->afterSize().isEmpty());
}

TEST_F(MainWindowFixture, ClearingTheSelectionEmptiesTheViews)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    runBatch({q(kalvio::test::photo("orientation_1.jpg"))});
    ASSERT_FALSE(kalvio::test::parts(mWindow).picture()->beforeImage().isNull());
    kalvio::test::parts(mWindow).fileTable()->clearSelection();
    settle();
    EXPECT_FALSE(kalvio::test::parts(mWindow).zipButton()->isVisibleTo(mWindow));
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->beforeImage().isNull());
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->afterImage().isNull());
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->beforeSize().isEmpty());
    EXPECT_FALSE(kalvio::test::parts(mWindow).infoView()->metadata().has_value());
}

// The view takes both halves' rectangles from the "before" picture, so the
// "after" one must match it in size and place: a camera photo larger than the
// preview (both at the preview's scale), and a kept copy of a turned photo,
// which carries its EXIF orientation (both upright). The same file stands on
// both sides here, so the halves must show the same colours at each point.
TEST_F(MainWindowFixture, BothHalvesShowTheSamePlace)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    for (const char* name : {"canon_eos_5d_mark_iii_22mp.jpg", "orientation_6.jpg"}) {
        SCOPED_TRACE(name);
        const QString photo = q(kalvio::test::photo(name));
        mDelegate->selection().loader().show(load(photo, photo));
        settle();
        const QImage before = kalvio::test::parts(mWindow).picture()->beforeImage();
        const QImage after = kalvio::test::parts(mWindow).picture()->afterImage();
        ASSERT_FALSE(before.isNull());
        ASSERT_EQ(after.size(), before.size());
        EXPECT_LE(std::max(before.width(), before.height()), SourceRenderer::kPreviewEdge);
        const int w = before.width();
        const int h = before.height();
        for (const QPoint at :
             {QPoint(10, 10), QPoint(w - 10, 20), QPoint(w / 3, h / 2), QPoint(w / 2, h - 10)}) {
            const QColor l = before.pixelColor(at);
            const QColor r = after.pixelColor(at);
            EXPECT_NEAR(l.red(), r.red(), 12) << at.x() << "," << at.y();
            EXPECT_NEAR(l.green(), r.green(), 12) << at.x() << "," << at.y();
            EXPECT_NEAR(l.blue(), r.blue(), 12) << at.x() << "," << at.y();
        }
        if (std::string(name).find("22mp") != std::string::npos) {
            screenshot(50, QStringLiteral("large-photo"));
        }
    }
}

// A photo made smaller is compared with its source made as small: both
// halves the output's size, the same place under the slit.
TEST_F(MainWindowFixture, AResizedOutputIsComparedWithItsSourceAtItsSize)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    TempDir out;
    OptimizeSettings settings;
    settings.outputFolder = out.path();
    settings.maxEdge = 300;
    const std::string photo = kalvio::test::photo("orientation_6.jpg");
    const PhotoOutcome outcome = BatchRunner::optimizePhoto(photo, settings);
    ASSERT_EQ(outcome.status, PhotoOutcome::Status::Optimized) << outcome.reason.toStdString();
    ASSERT_TRUE(outcome.resized);
    SelectionLoader::Request request = load(q(photo), q(outcome.output.string()));
    request.outputPixels = outcome.pixelSize;
    mDelegate->selection().loader().show(request);
    settle();
    const QImage before = kalvio::test::parts(mWindow).picture()->beforeImage();
    const QImage after = kalvio::test::parts(mWindow).picture()->afterImage();
    ASSERT_EQ(before.size(), outcome.pixelSize);
    ASSERT_EQ(after.size(), before.size());
    const int w = before.width();
    const int h = before.height();
    for (const QPoint at : {QPoint(10, 10), QPoint(w - 10, h / 3), QPoint(w / 2, h - 10)}) {
        const QColor l = before.pixelColor(at);
        const QColor r = after.pixelColor(at);
        EXPECT_NEAR(l.red(), r.red(), 16) << at.x() << "," << at.y();
        EXPECT_NEAR(l.green(), r.green(), 16) << at.x() << "," << at.y();
        EXPECT_NEAR(l.blue(), r.blue(), 16) << at.x() << "," << at.y();
    }
}

// A selection cleared while the loader of the previous one is still drawing
// its photo must end with empty views, not with that photo.
TEST_F(MainWindowFixture, ClearingWhileAPhotoIsDrawnEndsEmpty)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    mDelegate->selection().loader().show(
        load(q(kalvio::test::photo("canon_eos_5d_mark_iii_22mp.jpg")), QString()));
    ASSERT_TRUE(mDelegate->selection().loader().loading());
    mDelegate->selection().loader().clear();
    settle();
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->beforeImage().isNull());
    EXPECT_FALSE(kalvio::test::parts(mWindow).infoView()->metadata().has_value());
}

// One filter of every photo type Kalvio reads, first, then one for each
// type (the camera raws together), so a user can narrow the list.
TEST(OpenDialog, AllPhotosFirstThenEachType)
{
    const QStringList filters = MenuCommands::openDialogFilters().split(QStringLiteral(";;"));
    ASSERT_GE(filters.size(), 10);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("All photos (*.jpg *.JPG")));
    for (const char* type : {"JPEG (", "PNG (", "TIFF (", "WebP (", "BMP (", "GIF (", "HEIC (",
                             "AVIF (", "Camera raw ("}) {
        EXPECT_EQ(filters.filter(QLatin1String(type)).size(), 1) << type;
    }
    const QString heic = filters.filter(QStringLiteral("HEIC (")).value(0);
    EXPECT_TRUE(heic.contains(QStringLiteral("*.heif")) && heic.contains(QStringLiteral("*.HEIC")))
        << heic.toStdString();
    const QString raw = filters.filter(QStringLiteral("Camera raw (")).value(0);
    EXPECT_TRUE(raw.contains(QStringLiteral("*.nef")) && raw.contains(QStringLiteral("*.CR3")))
        << raw.toStdString();
}

TEST(OpenDialog, EveryTypeInBothCasesWithItsOtherSpellings)
{
    const QStringList patterns = PhotoFormats::openDialogPatterns();
    for (const char* pattern :
         {"*.jpg",  "*.JPG",  "*.jpeg", "*.JPEG", "*.png", "*.PNG", "*.tif",
          "*.tiff", "*.TIFF", "*.nef",  "*.NEF",  "*.dng", "*.cr2", "*.sr2",
          "*.pef",  "*.mrw",  "*.raw",  "*.nrw",  "*.erf", "*.mos", "*.heic",
          "*.HEIF", "*.avif", "*.webp", "*.gif",  "*.bmp", "*.cr3", "*.ARW"}) {
        EXPECT_TRUE(patterns.contains(QLatin1String(pattern))) << pattern;
    }
    // The types offered before come first, in their old order.
    EXPECT_EQ(patterns.mid(0, 2), QStringList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}));
    EXPECT_EQ(patterns.size(), PhotoFormats::extensions().size() * 2);
}

// The README and the manual page name every type Kalvio reads, raws by their
// extension: the texts come from the one table of formats.
TEST(PhotoFormats, TheDocumentsNameEveryType)
{
    const QString expected = PhotoFormats::typesText(true);
    EXPECT_TRUE(expected.contains(QStringLiteral("AVIF")));
    for (const char* document : {"/README.md", "/cli/kalvio-optimize.1"}) {
        SCOPED_TRACE(document);
        QFile file(QStringLiteral(KALVIO_SOURCE_DIR) + QLatin1String(document));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll()).simplified();
        for (const QString& extension : PhotoFormats::extensions()) {
            if (extension == QLatin1String("jpe") || extension == QLatin1String("jpeg") ||
                extension == QLatin1String("tiff")) {
                continue; // spellings of JPEG and TIFF, named as such
            }
            EXPECT_TRUE(
                text.contains(extension, Qt::CaseInsensitive) ||
                (extension == QLatin1String("jpg") && text.contains(QLatin1String("JPEG"))) ||
                (extension == QLatin1String("tif") && text.contains(QLatin1String("TIFF"))) ||
                (extension == QLatin1String("heif") && text.contains(QLatin1String("HEIF"))))
                << extension.toStdString();
        }
    }
}

// The end of a batch stores the settings and the all-time total, so that a
// kill later loses neither; quit stores them again, with the slit.
TEST_F(MainWindowFixture, BatchEndAndQuitStoreTheTotalAndSettings)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    mDelegate->preferences().setTotalSaved(10 << 20);
    const bool keepDates = mDelegate->preferences().keepFileDates();
    mDelegate->preferences().setKeepFileDates(!keepDates);
    runBatch({q(kalvio::test::photo("nikon_d750_small.jpg"))});
    qint64 saved = mDelegate->totals().batchTotalsSaved();
    ASSERT_GT(saved, 0);
    const QVariantMap afterBatch = mStore.value(QStringLiteral("Prefs")).toMap();
    EXPECT_EQ(afterBatch.value(QStringLiteral("mTotalSaved")).toLongLong(), (10 << 20) + saved);
    {
        SettingsStoreFake reread;
        reread.setValue(QStringLiteral("Prefs"), afterBatch);
        Preferences stored(reread);
        stored.load();
        EXPECT_EQ(stored.keepFileDates(), !keepDates);
    }
    // A second batch adds its own saving once, not the first one again.
    runBatch({q(kalvio::test::photo("orientation_3.jpg"))});
    const qint64 bothSaved = mDelegate->totals().batchTotalsSaved();
    EXPECT_EQ(mStore.value(QStringLiteral("Prefs"))
                  .toMap()
                  .value(QStringLiteral("mTotalSaved"))
                  .toLongLong(),
              (10 << 20) + bothSaved);
    saved = bothSaved;
    kalvio::test::parts(mWindow).picture()->setSlitPosition(64);
    mDelegate->saveOnQuit();
    EXPECT_EQ(mStore.value(QStringLiteral("slitlocation")).toInt(), 64);
    EXPECT_EQ(mDelegate->preferences().totalSaved(), (10 << 20) + saved);
    const QVariantMap stored = mStore.value(QStringLiteral("Prefs")).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("mTotalSaved")).toLongLong(), (10 << 20) + saved);
}

TEST_F(MainWindowFixture, DoubleClickRevealsTheSourceNotTheOutput)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    const QString photo = q(kalvio::test::photo("orientation_2.jpg"));
    runBatch({photo});
    mWindow->resize(900, 700);
    mWindow->show();
    FileTableView* table = kalvio::test::parts(mWindow).fileTable();
    QWidget* rows = table->viewport();
    const QRect first = table->visualRect(table->model()->index(0, 1));
    ASSERT_LT(first.bottom() + 40, rows->height()) << "no empty space below the row";
    SystemLogCapture log;
    QTest::mouseDClick(rows, Qt::LeftButton, {}, QPoint(first.center().x(), first.bottom() + 30));
    EXPECT_TRUE(log.contains(QStringLiteral("Row num is called:-1")));
    EXPECT_TRUE(mApp->reveal.reveals().isEmpty());
    QTest::mouseDClick(rows, Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(log.contains(QStringLiteral("Row num is called:0")));
    ASSERT_EQ(mApp->reveal.reveals().size(), 1);
    EXPECT_EQ(mApp->reveal.reveals()[0], QStringList{photo});
}

// The HEIF encode runs off the main thread: the window keeps answering and
// shows that something is under way until the file is there.
TEST_F(MainWindowFixture, HeifConversionRunsInTheBackgroundWithABusyIndicator)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    const QString photo = q(kalvio::test::photo("orientation_6.jpg"));
    runBatch({photo});
    mWindow->show();
    ASSERT_TRUE(kalvio::test::parts(mWindow).heifButton()->isVisible());
    EXPECT_FALSE(kalvio::test::parts(mWindow).heifBusy()->isVisible());

    QTest::mouseClick(kalvio::test::parts(mWindow).heifButton(), Qt::LeftButton);
    EXPECT_TRUE(kalvio::test::parts(mWindow).heifBusy()->isVisible());
    const QString heif = mApp->outDir() + QStringLiteral("/HEIF/orientation_6.heic");
    ASSERT_TRUE(
        spinUntil([this] { return !kalvio::test::parts(mWindow).heifBusy()->isVisible(); }));
    EXPECT_TRUE(QFileInfo(heif).isFile());
    EXPECT_GT(QFileInfo(heif).size(), 1000);
}

// The compare view and the strip describe one photo: the batch's photo shows
// only while no row is selected, and then alone; a selected row keeps the view.
TEST_F(MainWindowFixture, TheViewNeverShowsTwoPhotos)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    runBatch({q(kalvio::test::photo("orientation_1.jpg"))});
    ASSERT_FALSE(kalvio::test::parts(mWindow).picture()->afterImage().isNull())
        << "the last row is selected";
    const QImage selectedBefore = kalvio::test::parts(mWindow).picture()->beforeImage();

    QImage other(40, 30, QImage::Format_RGB32);
    other.fill(Qt::red);
    const QVariantMap otherMetadata{{QStringLiteral("PixelWidth"), 40}};
    mDelegate->selection().showProcessedPhoto(otherMetadata, other);
    EXPECT_EQ(kalvio::test::parts(mWindow).picture()->beforeImage(), selectedBefore)
        << "a selected row keeps the view";
    EXPECT_NE(kalvio::test::parts(mWindow).infoView()->metadata(),
              std::optional<QVariantMap>(otherMetadata));

    kalvio::test::parts(mWindow).fileTable()->clearSelection();
    settle();
    mDelegate->selection().showProcessedPhoto(otherMetadata, other);
    EXPECT_EQ(kalvio::test::parts(mWindow).picture()->beforeImage(), other);
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->afterImage().isNull())
        << "nothing of another photo beside it";
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->afterSize().isEmpty());
    EXPECT_EQ(kalvio::test::parts(mWindow).infoView()->metadata(),
              std::optional<QVariantMap>(otherMetadata));

    // A photo that did not open takes the last one's picture and data away.
    mDelegate->selection().showProcessedPhoto(std::nullopt, QImage());
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->beforeImage().isNull());
    EXPECT_FALSE(kalvio::test::parts(mWindow).infoView()->metadata().has_value());
}

// A failed row shows no picture of another photo: the view and the status
// line say why it failed; its time is a dash, its text stays "Error! 2".
TEST_F(MainWindowFixture, AFailedRowSaysWhyInsteadOfShowingAPicture)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    const QString letter = writeLetter();
    ASSERT_FALSE(letter.isEmpty());
    runBatch({q(kalvio::test::photo("orientation_1.jpg")), letter});
    FileTableModel* model = &mDelegate->rows();
    const PhotoRow* failed = model->rowAt(1);
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(failed->failed());
    EXPECT_EQ(RowTexts::savingsText(*failed), QStringLiteral("Error! 2"));
    EXPECT_EQ(RowTexts::timeText(*failed), QStringLiteral("\u2013"));

    kalvio::test::parts(mWindow).fileTable()->selectRow(0);
    settle();
    ASSERT_FALSE(kalvio::test::parts(mWindow).picture()->beforeImage().isNull());
    const QString summary = kalvio::test::parts(mWindow).status()->text();

    kalvio::test::parts(mWindow).fileTable()->selectRow(1);
    settle();
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->beforeImage().isNull());
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->afterImage().isNull());
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->message().startsWith(
        QStringLiteral("Kalvio cannot read this photo")))
        << kalvio::test::parts(mWindow).picture()->message().toStdString();
    EXPECT_TRUE(kalvio::test::parts(mWindow).status()->text().startsWith(
        QStringLiteral("letter.jpg: Kalvio cannot")))
        << kalvio::test::parts(mWindow).status()->text().toStdString();

    // Another photo shows at once that it is coming, not the failure before.
    kalvio::test::parts(mWindow).fileTable()->selectRow(0);
    EXPECT_EQ(kalvio::test::parts(mWindow).picture()->message(), QStringLiteral("Loading…"));
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->beforeImage().isNull());
    settle();
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->message().isEmpty());
    EXPECT_FALSE(kalvio::test::parts(mWindow).picture()->beforeImage().isNull());
    EXPECT_EQ(kalvio::test::parts(mWindow).status()->text(), summary) << "the summary comes back";

    // A failed row cleared from the list takes its words along.
    kalvio::test::parts(mWindow).fileTable()->selectRow(1);
    settle();
    ASSERT_FALSE(kalvio::test::parts(mWindow).picture()->message().isEmpty());
    mDelegate->rowCommands().clearFinished();
    settle();
    EXPECT_TRUE(kalvio::test::parts(mWindow).picture()->message().isEmpty());
    EXPECT_FALSE(
        kalvio::test::parts(mWindow).status()->text().contains(QStringLiteral("letter.jpg")))
        << kalvio::test::parts(mWindow).status()->text().toStdString();
}

// The window never opens larger than its screen, and comes back with the
// size, splitter and column widths the user left.
TEST_F(MainWindowFixture, TheWindowFitsItsScreenAndKeepsItsLayout)
{
    start();
    const QRect available = mWindow->screen()->availableGeometry();
    mWindow->resize(available.width() * 2, available.height() * 2);
    mWindow->restoreLayout({});
    EXPECT_LE(mWindow->width(), available.width());
    EXPECT_LE(mWindow->height(), available.height());

    mWindow->resize(available.size() * 0.8);
    kalvio::test::parts(mWindow).fileTable()->horizontalHeader()->resizeSection(
        FileTableModel::SizeColumn, 111);
    const QList<int> sizes = kalvio::test::parts(mWindow).splitView()->sizes();
    kalvio::test::parts(mWindow).splitView()->setSizes({sizes.value(0) - 20, sizes.value(1) + 20});
    const QList<int> leftSizes = kalvio::test::parts(mWindow).splitView()->sizes();
    const QSize leftSize = mWindow->size();
    mDelegate->saveOnQuit();
    mApp.reset();

    start(); // a later start with the same settings
    EXPECT_EQ(mWindow->size(), leftSize);
    EXPECT_EQ(kalvio::test::parts(mWindow).fileTable()->horizontalHeader()->sectionSize(
                  FileTableModel::SizeColumn),
              111);
    EXPECT_EQ(kalvio::test::parts(mWindow).splitView()->sizes(), leftSizes);
}

namespace
{

// Catches what the window asks the desktop to open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// A row's menu and Enter reach its result; Delete and "Clear Finished" tidy
// the list without touching a file; rows never reorder.
TEST_F(MainWindowFixture, RowsOfferTheirResultAndLeaveTheListOnRequest)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    const QString letter = writeLetter();
    ASSERT_FALSE(letter.isEmpty());
    runBatch({q(kalvio::test::photo("orientation_1.jpg")), letter,
              q(kalvio::test::photo("orientation_3.jpg"))});
    FileTableModel* model = &mDelegate->rows();
    ASSERT_EQ(model->rowCount(), 3);
    const QString result = displayPath(model->rowAt(0)->output());

    // The menu of a done row offers everything; a failed row has no result.
    for (const int row : {0, 1}) {
        std::unique_ptr<QMenu> menu(mDelegate->rowCommands().rowMenu(row, {row}, mWindow));
        QStringList enabled;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled()) {
                enabled << action->text();
            }
        }
        const QStringList expected =
            row == 0 ? QStringList{"Open Result", "Show Result in Folder", "Show Source in Folder",
                                   "Copy Result Path", "Remove from List"}
                     : QStringList{"Show Source in Folder", "Remove from List"};
        EXPECT_EQ(enabled, expected) << row;
    }
    {
        OpenedUrls opened;
        kalvio::test::parts(mWindow).fileTable()->setFocus();
        kalvio::test::parts(mWindow).fileTable()->setCurrentIndex(model->index(0, 1));
        QTest::keyClick(kalvio::test::parts(mWindow).fileTable(), Qt::Key_Return);
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(result));
    }
    mDelegate->rowCommands().copyResultPath(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), result);
    mDelegate->rowCommands().revealResult(0);
    EXPECT_EQ(mApp->reveal.reveals().last(), QStringList{result});

    // Delete takes the selected row off; its file stays.
    kalvio::test::parts(mWindow).fileTable()->selectRow(1);
    QTest::keyClick(kalvio::test::parts(mWindow).fileTable(), Qt::Key_Delete);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->rowAt(0)->path, kalvio::test::photo("orientation_1.jpg"));
    EXPECT_EQ(model->rowAt(1)->path, kalvio::test::photo("orientation_3.jpg"));
    EXPECT_TRUE(QFile::exists(letter));

    // A new photo, not yet processed, stays when the finished ones go.
    model->appendRows({pathFromText(letter)}, {11});
    mDelegate->rowCommands().clearFinished();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->rowAt(0)->path, pathFromText(letter));
    EXPECT_TRUE(QFile::exists(result)) << "outputs are never touched";
}

#include "MainWindowTest.moc"

// An export says what it wrote, with a link that shows the file; a missing
// output folder is made for it.
TEST_F(MainWindowFixture, ZipSaysWhatItWroteWithALinkToIt)
{
    KALVIO_REQUIRE_PHOTOS();
    start();
    runBatch({q(kalvio::test::photo("orientation_1.jpg"))});
    // A new output folder is chosen after the batch: the archive goes there,
    // and the folder is made for it.
    const QString folder = q(mTmp.file("archives/2026"));
    mDelegate->preferences().setOutputPath(folder);

    mDelegate->exports().zip(mDelegate->selection().currentRow());
    const QString status = kalvio::test::parts(mWindow).status()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Zipped: "))) << status.toStdString();
    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    const QRegularExpressionMatch found = link.match(status);
    ASSERT_TRUE(found.hasMatch()) << status.toStdString();
    const QString archive = ExportActions::revealedPath(found.captured(1));
    EXPECT_TRUE(archive.endsWith(QStringLiteral(".zip")) && QFileInfo(archive).isFile())
        << archive.toStdString();
    EXPECT_EQ(QFileInfo(archive).absolutePath(), folder);
    emit kalvio::test::parts(mWindow).status()->linkActivated(found.captured(1));
    EXPECT_EQ(mApp->reveal.reveals().last(), QStringList{archive});
}
