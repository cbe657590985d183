// SPDX-License-Identifier: GPL-3.0-or-later
// The file table's model, its status cell and the table view around them:
// rows, texts, updates, drags out and drops in.
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "app/Resources.h"
#include "app/StatusCellDelegate.h"
#include "pipeline/FileList.h"
#include "prefs/Preferences.h"
#include "support/TestPhotos.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTableView>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kalvio;

namespace
{

using Source = FileTableModel;

FileEntryPtr runningRow(const QString& path)
{
    return FileEntry::create(path, 3 * 1024 * 1024);
}

FileEntryPtr finishedRow(const QString& path, const QString& icon, const QString& optimized)
{
    FileEntryPtr row = runningRow(path);
    row->setValues({{FileEntryKey::startStopAnimation, false},
                    {FileEntryKey::indeterminateAnimation, false},
                    {FileEntryKey::showHideProgressControl, true},
                    {FileEntryKey::imageStatusIcon, icon},
                    {FileEntryKey::optimized, optimized},
                    {FileEntryKey::sizeOpt, QStringLiteral("1 MB")},
                    {FileEntryKey::savings, QStringLiteral("67%")},
                    {FileEntryKey::time, QStringLiteral("0.42 sec")}});
    return row;
}

// Mean colour of the opaque pixels: tells a green badge from a red one.
QColor meanColour(const QImage& image)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() > 200) {
                r += c.red();
                g += c.green();
                b += c.blue();
                ++n;
            }
        }
    }
    return n == 0 ? QColor() : QColor(int(r / n), int(g / n), int(b / n));
}

// Pixels of a strong colour: picks the badges out of a painted cell.
int countPixels(const QImage& image, bool (*test)(const QColor&))
{
    int n = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            n += test(argb.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return n;
}

bool isRed(const QColor& c)
{
    return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}

bool isGreen(const QColor& c)
{
    return c.green() > 110 && c.red() < 110 && c.blue() < 110;
}

class FileTableModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initResources(); }

    QString file(const QString& name) const
    {
        return QString::fromStdString(mTemp.file(name.toStdString()));
    }
    QString writeFile(const QString& name) const
    {
        QFile out(file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
        return out.fileName();
    }
    QString writePng(const QString& name) const
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(file(name), "PNG"));
        return file(name);
    }
    QModelIndexList wholeRow(int row) const
    {
        QModelIndexList indexes;
        for (int column = 0; column < Source::ColumnCount; ++column) {
            indexes << mModel.index(row, column);
        }
        return indexes;
    }

    kalvio::test::TempDir mTemp;
    FileList mList;
    Source mModel{mList};
};

TEST_F(FileTableModelTest, PassesTheModelTesterThroughAppendsChangesAndReloads)
{
    QAbstractItemModelTester tester(&mModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    mModel.appendRows({runningRow("/p/a.jpg"), runningRow("/p/b.png")});
    const FileEntryPtr row = mModel.rowAt(1);
    row->setValues({{FileEntryKey::imageStatusIcon, kCheckIcon},
                    {FileEntryKey::showHideProgressControl, true}});
    mModel.rowChanged(row);
    mList.append({runningRow("/p/c.jpg")}); // behind the model's back
    mModel.reload();
    mModel.appendRows({});
    EXPECT_EQ(mModel.rowCount(), 3);
    EXPECT_EQ(mModel.columnCount(), 6);
}

TEST_F(FileTableModelTest, HeaderCarriesTheSixIdentifiersInDefaultOrder)
{
    QStringList ids;
    for (int column = 0; column < mModel.columnCount(); ++column) {
        ids << mModel.headerData(column, Qt::Horizontal, Source::ColumnIdentifierRole).toString();
        EXPECT_EQ(Source::columnForIdentifier(ids.last()), column);
    }
    QStringList expected;
    for (const auto& [identifier, position] : Preferences::defaultColumnOrder()) {
        expected << identifier;
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(Source::columnForIdentifier(QStringLiteral("Nope")), -1);
}

TEST_F(FileTableModelTest, EachColumnShowsItsRowKey)
{
    mModel.appendRows({finishedRow("/photos/IMG_0001.JPG", kCheckIcon, "/out/x.jpg")});
    const FileEntryPtr row = mModel.rowAt(0);
    const std::vector<std::pair<int, QString>> columns = {
        {Source::FileColumn, FileEntryKey::name},
        {Source::SizeColumn, FileEntryKey::size},
        {Source::OptimizedSizeColumn, FileEntryKey::sizeOpt},
        {Source::SavingsColumn, FileEntryKey::savings},
        {Source::TimeColumn, FileEntryKey::time}};
    for (const auto& [column, key] : columns) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(row->text(key).isEmpty());
        EXPECT_EQ(mModel.index(0, column).data().toString(), row->text(key));
    }
    EXPECT_EQ(mModel.index(0, Source::FileColumn).data().toString(),
              QStringLiteral("IMG_0001.JPG"));
    EXPECT_EQ(mModel.index(0, Source::SizeColumn).data().toString(), QStringLiteral("3 MB"));
    EXPECT_FALSE(mModel.index(0, Source::StatusColumn).data().isValid());
    EXPECT_EQ(mModel.index(0, Source::FileColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("/photos/IMG_0001.JPG"));
}

TEST_F(FileTableModelTest, StatusColumnShowsTheRowsIconAndProgress)
{
    mModel.appendRows({runningRow("/p/run.jpg"), finishedRow("/p/ok.jpg", kCheckIcon, "/o/ok.jpg"),
                       finishedRow("/p/bad.jpg", kErrorIcon, "Error: cannot decode")});
    auto status = [this](int row, int role) {
        return mModel.index(row, Source::StatusColumn).data(role);
    };
    EXPECT_FALSE(status(0, Qt::DecorationRole).isValid());
    EXPECT_EQ(status(0, Source::ProgressRole).toInt(), Source::ProgressAnimating);
    EXPECT_EQ(status(1, Source::ProgressRole).toInt(), Source::ProgressHidden);
    EXPECT_EQ(status(2, Qt::ToolTipRole).toString(), QStringLiteral("Error: cannot decode"));

    const QColor check =
        meanColour(status(1, Qt::DecorationRole).value<QIcon>().pixmap(32).toImage());
    const QColor error =
        meanColour(status(2, Qt::DecorationRole).value<QIcon>().pixmap(32).toImage());
    ASSERT_TRUE(check.isValid());
    ASSERT_TRUE(error.isValid());
    EXPECT_GT(check.green(), check.red() + 40);
    EXPECT_GT(error.red(), error.green() + 40);
}

TEST_F(FileTableModelTest, RowChangedRedrawsExactlyThatRow)
{
    mModel.appendRows({runningRow("/p/a.jpg"), runningRow("/p/b.jpg"), runningRow("/p/c.jpg")});
    QSignalSpy changed(&mModel, &QAbstractItemModel::dataChanged);
    const FileEntryPtr row = mModel.rowAt(1);
    row->setValue(FileEntryKey::savings, QStringLiteral("12%"));
    mModel.rowChanged(row);
    mModel.rowChanged(runningRow("/p/not-in-table.jpg"));

    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), mModel.index(1, 0));
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), mModel.index(1, Source::ColumnCount - 1));
    EXPECT_EQ(mModel.index(1, Source::SavingsColumn).data().toString(), QStringLiteral("12%"));
}

TEST_F(FileTableModelTest, AppendRowsAddsAtTheEndOfTableAndList)
{
    mModel.appendRows({runningRow("/p/1.jpg")});
    QSignalSpy inserted(&mModel, &QAbstractItemModel::rowsInserted);
    const FileEntryList batch = {runningRow("/p/2.jpg"), runningRow("/p/3.jpg")};
    mModel.appendRows(batch);

    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(mList.size(), 3);
    EXPECT_EQ(mList.at(2), batch[1]);
    EXPECT_EQ(mModel.rowAt(1), batch[0]);
    EXPECT_EQ(mModel.rowOf(batch[1]), 2);
    EXPECT_EQ(mModel.rowAt(3), nullptr);
    EXPECT_EQ(mModel.rowAt(-1), nullptr);
}

TEST_F(FileTableModelTest, ReloadKeepsTheSelectionAndPicksUpNewRows)
{
    mModel.appendRows({runningRow("/p/1.jpg"), runningRow("/p/2.jpg")});
    QItemSelectionModel selection(&mModel);
    selection.select(mModel.index(1, 0),
                     QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
    QSignalSpy reset(&mModel, &QAbstractItemModel::modelReset);
    mList.append({runningRow("/p/3.jpg")});
    mModel.reload();

    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(mModel.rowCount(), 3);
    EXPECT_TRUE(selection.isRowSelected(1));
    EXPECT_EQ(mModel.index(2, Source::FileColumn).data().toString(), QStringLiteral("3.jpg"));
}

struct DragOutCase {
    const char* what;
    QString optimized; // "$out" is replaced by an existing output file
    bool expectOutput;
};

TEST_F(FileTableModelTest, DragOutCarriesTheOutputWhenItExistsElseTheSource)
{
    const QString source = writeFile("photo.png");
    const QString output = writeFile("photo_optimized.jpg");
    const std::vector<DragOutCase> cases = {
        {"output exists", "$out", true},
        {"source kept", "-", false},
        {"failure text", "Error: unable to write", false},
        {"output gone", file("missing_optimized.jpg"), false},
        {"not processed", QString(), false},
    };
    for (const DragOutCase& c : cases) {
        SCOPED_TRACE(c.what);
        FileEntryPtr row = runningRow(source);
        if (!c.optimized.isNull()) {
            row->setValue(FileEntryKey::optimized, c.optimized == "$out" ? output : c.optimized);
        }
        mModel.appendRows({row});
        const std::unique_ptr<QMimeData> data(mModel.mimeData(wholeRow(mModel.rowOf(row))));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(c.expectOutput ? output : source)});
    }
    EXPECT_EQ(mModel.supportedDragActions(), Qt::CopyAction);
}

TEST_F(FileTableModelTest, DragOutOfSeveralRowsListsEachOnceInRowOrder)
{
    mModel.appendRows({runningRow("/p/a.jpg"), runningRow("/p/b.jpg"), runningRow("/p/c.jpg")});
    const QModelIndexList indexes = wholeRow(2) + wholeRow(0);
    const std::unique_ptr<QMimeData> data(mModel.mimeData(indexes));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(),
              QList<QUrl>({QUrl::fromLocalFile("/p/a.jpg"), QUrl::fromLocalFile("/p/c.jpg")}));
    EXPECT_EQ(mModel.mimeData({}), nullptr);
}

TEST_F(FileTableModelTest, DropsGoToOpenFilesButNotFromTheTableItself)
{
    QStringList opened;
    int calls = 0;
    mModel.setOpenFiles([&](const QStringList& paths) {
        opened = paths;
        ++calls;
    });
    const QString png = writePng("drop.png");
    const QString text = writeFile("notes.txt");
    QMimeData external;
    external.setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(text)});

    EXPECT_FALSE(mModel.canDropMimeData(&external, Qt::MoveAction, -1, -1, {}));
    EXPECT_TRUE(mModel.canDropMimeData(&external, Qt::CopyAction, 0, 3, {}));
    EXPECT_TRUE(mModel.dropMimeData(&external, Qt::CopyAction, -1, -1, {}));
    EXPECT_EQ(opened, QStringList({png, text}));

    mModel.appendRows({runningRow(png)});
    const std::unique_ptr<QMimeData> own(mModel.mimeData(wholeRow(0)));
    EXPECT_FALSE(mModel.canDropMimeData(own.get(), Qt::CopyAction, -1, -1, {}));
    EXPECT_FALSE(mModel.dropMimeData(own.get(), Qt::CopyAction, -1, -1, {}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mModel.rowCount(), 1);
}

TEST_F(FileTableModelTest, ColumnMoverPutsMovedColumnsBackInDefaultOrder)
{
    QTableView table;
    table.setModel(&mModel);
    QHeaderView& header = *table.horizontalHeader();
    header.moveSection(0, 5);
    header.moveSection(3, 1);
    header.swapSections(2, 4);
    Preferences::ColumnMover mover = Source::columnMover(header);
    mover(QStringLiteral("NoSuchColumn"), 0);
    mover(QStringLiteral("File"), 99);
    for (const auto& [identifier, position] : Preferences::defaultColumnOrder()) {
        mover(identifier, position);
    }
    for (int visual = 0; visual < header.count(); ++visual) {
        EXPECT_EQ(header.logicalIndex(visual), visual);
    }
    Source::moveColumn(header, QStringLiteral("time"), 0);
    EXPECT_EQ(header.logicalIndex(0), Source::TimeColumn);
}

TEST_F(FileTableModelTest, ColumnMoverOutlivingItsTableDoesNothing)
{
    auto table = std::make_unique<QTableView>();
    table->setModel(&mModel);
    const Preferences::ColumnMover mover = Source::columnMover(*table->horizontalHeader());
    mover(QStringLiteral("time"), 0);
    EXPECT_EQ(table->horizontalHeader()->logicalIndex(0), Source::TimeColumn);
    table.reset();
    mover(QStringLiteral("File"), 0); // the header is gone: must not touch it
}

class StatusCellTest : public FileTableModelTest
{
protected:
    QImage paintStatus(int row, int frameSteps)
    {
        for (int i = 0; i < frameSteps; ++i) {
            mView.statusDelegate()->advanceFrame();
        }
        QImage image(28, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&mView);
        option.rect = image.rect();
        option.state &= ~QStyle::State_Selected;
        mView.statusDelegate()->paint(&painter, option, mModel.index(row, Source::StatusColumn));
        return image;
    }

    FileTableView mView;
};

TEST_F(StatusCellTest, AnimatesOnlyWhileSomeRowRuns)
{
    mView.setDataSource(&mModel);
    EXPECT_FALSE(mView.statusDelegate()->isAnimating());
    mModel.appendRows({runningRow("/p/a.jpg"), finishedRow("/p/b.jpg", kCheckIcon, "/o/b.jpg")});
    EXPECT_TRUE(mView.statusDelegate()->isAnimating());

    const FileEntryPtr row = mModel.rowAt(0);
    row->setValues({{FileEntryKey::startStopAnimation, false},
                    {FileEntryKey::showHideProgressControl, true},
                    {FileEntryKey::imageStatusIcon, kErrorIcon}});
    mModel.rowChanged(row);
    EXPECT_FALSE(mView.statusDelegate()->isAnimating());
}

TEST_F(StatusCellTest, SpinnerTurnsFromFrameToFrameAndIconsReplaceIt)
{
    mView.setDataSource(&mModel);
    mModel.appendRows({runningRow("/p/a.jpg"), finishedRow("/p/b.jpg", kCheckIcon, "/o/b.jpg")});

    const QImage first = paintStatus(0, 0);
    const QImage next = paintStatus(0, 1);
    const QImage full = paintStatus(0, StatusCellDelegate::FrameCount - 1);
    EXPECT_NE(first, next);
    EXPECT_EQ(first, full); // a whole turn comes back to the start
    QImage blank(first.size(), first.format());
    blank.fill(Qt::white);
    EXPECT_NE(first, blank);

    const QImage done = paintStatus(1, 0);
    EXPECT_GT(countPixels(done, isGreen), 40); // the check badge
    EXPECT_EQ(countPixels(done, isRed), 0);
}

TEST_F(StatusCellTest, TableAnswersDropsWithACopyWhateverIsProposed)
{
    mView.setDataSource(&mModel);
    QStringList opened;
    mModel.setOpenFiles([&](const QStringList& paths) { opened = paths; });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(writePng("in.png"))});
    const QPoint where(10, 10);
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;

    QDragEnterEvent enter(where, both, &data, Qt::LeftButton, Qt::ShiftModifier);
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(mView.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);

    QDropEvent drop(where, both, &data, Qt::LeftButton, Qt::ShiftModifier);
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(mView.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(opened, QStringList{file("in.png")});
}

TEST_F(StatusCellTest, TableRefusesItsOwnRows)
{
    mView.setDataSource(&mModel);
    bool opened = false;
    mModel.setOpenFiles([&](const QStringList&) { opened = true; });
    mModel.appendRows({runningRow(writePng("row.png"))});
    const std::unique_ptr<QMimeData> own(mModel.mimeData(wholeRow(0)));

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, own.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(mView.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, own.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(mView.viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_FALSE(opened);
    EXPECT_EQ(mModel.rowCount(), 1);
}

// The table as a user sees it; KALVIO_SCREENSHOT_DIR keeps the picture.
TEST_F(StatusCellTest, TableShowsRowsInEveryState)
{
    mView.setDataSource(&mModel);
    mModel.appendRows({finishedRow("/photos/DSC_0412.jpg", kCheckIcon, "/o/DSC_0412.jpg"),
                       finishedRow("/photos/broken.png", kErrorIcon, "Error: no picture"),
                       runningRow("/photos/IMG_2210.HEIC"), runningRow("/photos/P1000123.RW2")});
    mModel.rowAt(1)->setValues({{FileEntryKey::sizeOpt, QStringLiteral("-")},
                                {FileEntryKey::savings, QStringLiteral("Error!")}});
    mView.resize(640, 180);
    mView.selectRow(0);
    const QImage shot = mView.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("KALVIO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath("kalvio-table.png")));
    }
    const QRect errorCell =
        mView.visualRect(mModel.index(1, Source::StatusColumn)).translated(mView.viewport()->pos());
    EXPECT_GT(countPixels(shot.copy(errorCell), isRed), 40);
    EXPECT_EQ(countPixels(shot.copy(errorCell), isGreen), 0);
}

} // namespace
