// SPDX-License-Identifier: GPL-3.0-or-later
// The file table's model, its status cell and the table view around them:
// rows, texts, updates, drags out and drops in.
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "app/Resources.h"
#include "app/StatusCellDelegate.h"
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
#include <optional>

using namespace kalvio;

namespace
{

using Source = FileTableModel;

// Feeds FileTableModel with rows, moves them through waiting, in progress and finished, and checks
// what a view would read: texts, icons, signals, drag data and drop answers. Rows are followed by
// the id that appending returns, because removals shift row numbers. The base fixture works on the
// model alone, and a derived one puts the real table view on top to test painting, animation and
// drag events. Outcomes are made up by helpers, so no photo is ever processed here. Paths on disk
// matter just where a drag or a drop uses real files.
const qint64 kSourceSize = 3 * 1024 * 1024;

PhotoOutcome written(const QString& output)
{
    PhotoOutcome outcome;
    outcome.status = PhotoOutcome::Status::Optimized;
    outcome.output = pathFromText(output);
    outcome.before = kSourceSize;
    outcome.after = 1024 * 1024;
    // Matches the sizes above, (3 - 1) / 3 = 66.7 percent rounded, but is set by hand. The model
    // shows this number and does not work it out from the sizes.
    outcome.savingPercent = 67;
    outcome.seconds = 0.42;
    return outcome;
}

PhotoOutcome notWritten(const QString& engineText)
{
    // The status stays at its default. The failure kind is what marks this outcome as failed in
    // the tests below.
    PhotoOutcome outcome;
    outcome.failure = PhotoOutcome::Failure::NotWritten;
    outcome.engineText = engineText;
    outcome.before = kSourceSize;
    return outcome;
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
            // Leaves out the half-transparent edge pixels, whose colour would blur the mean.
            if (c.alpha() > 200) {
                r += c.red();
                g += c.green();
                b += c.blue();
                ++n;
            }
        }
    }
    // With no opaque pixel the result is an invalid colour, so an empty icon fails the isValid
    // checks instead of passing as black.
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

// All three channels are tested so that white, with red at 255 but green and blue there too, does
// not count. No colour passes both this test and isGreen, since red cannot be above 150 and below
// 110.
bool isRed(const QColor& c)
{
    return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}

bool isGreen(const QColor& c)
{
    return c.green() > 110 && c.red() < 110 && c.blue() < 110;
}

// Gives each test a fresh model and a temporary folder of its own, so ids, rows and files do not
// carry over.
class FileTableModelTest : public ::testing::Test
{
protected:
    // Runs once per suite, before its first test. StatusCellTest inherits it and so runs it for
    // its own suite as well.
    static void SetUpTestSuite() { initResources(); }

    QString file(const QString& name) const
    {
        return QString::fromStdString(mTemp.file(name.toStdString()));
    }
    QString writeFile(const QString& name) const
    {
        QFile out(file(name));
        // A function that returns a value cannot use ASSERT, so a failed open is recorded and the
        // code goes on.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
        return out.fileName();
    }
    QString writePng(const QString& name) const
    {
        // A real picture, unlike the one-byte file of writeFile, for drops that should look like
        // photos.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(file(name), "PNG"));
        return file(name);
    }
    QModelIndexList wholeRow(int row) const
    {
        // One index per column, as a view hands over a selected row. Drag code therefore gets
        // seven indexes for one row and must not list the file seven times.
        QModelIndexList indexes;
        for (int column = 0; column < Source::ColumnCount; ++column) {
            indexes << mModel.index(row, column);
        }
        return indexes;
    }

    // New waiting rows; their ids.
    std::vector<quint64> add(const QStringList& paths)
    {
        PathList list;
        for (const QString& path : paths) {
            list.push_back(pathFromText(path));
        }
        // The sizes run parallel to the paths, and each row gets the same one. The files need not
        // exist.
        return mModel.appendRows(list, std::vector<qint64>(size_t(paths.size()), kSourceSize));
    }
    quint64 add(const QString& path) { return add(QStringList{path}).at(0); }
    quint64 addFinished(const QString& path, const PhotoOutcome& outcome)
    {
        // Goes from waiting straight to finished, without marking the row as in progress in
        // between.
        const quint64 id = add(path);
        mModel.finishRow(id, outcome);
        return id;
    }

    kalvio::test::TempDir mTemp;
    Source mModel;
};

TEST_F(FileTableModelTest, PassesTheModelTesterThroughAppendsFinishesAndRemovals)
{
    // Attached while the model is still empty, so it watches each change that follows. In fatal
    // mode a broken model rule ends the run at once.
    QAbstractItemModelTester tester(&mModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::vector<quint64> ids = add({"/p/a.jpg", "/p/b.png", "/p/c.jpg", "/p/d.jpg"});
    mModel.finishRow(ids[1], written("/o/b_optimized.jpg"));
    // An empty append must announce nothing: with four rows present it would be an insertion from
    // row 4 to row 3, which Qt does not allow.
    mModel.appendRows({}, {});
    // The two known ids are not neighbours, so they cannot go as one range, and 9999 belongs to no
    // row. What stays moves up: b from row 1 to 0, d from row 3 to 1.
    mModel.removeRows({ids[0], ids[2], 9999});
    mModel.finishRow(ids[0], written("/o/gone.jpg")); // off the list: passed over
    EXPECT_EQ(mModel.rowCount(), 2);
    EXPECT_EQ(mModel.columnCount(), 7);
    EXPECT_EQ(mModel.rowOf(ids[1]), 0);
    EXPECT_EQ(mModel.rowOf(ids[3]), 1);
    EXPECT_EQ(mModel.rowOf(ids[0]), -1);
    // Row b has an outcome already, which leaves d.
    EXPECT_EQ(mModel.unprocessedRows(), std::vector<quint64>{ids[3]});
}

TEST_F(FileTableModelTest, HeaderCarriesTheIdentifiersInDefaultOrder)
{
    QStringList ids;
    for (int column = 0; column < mModel.columnCount(); ++column) {
        ids << mModel.headerData(column, Qt::Horizontal, Source::ColumnIdentifierRole).toString();
        // Checks the way back too: the identifier read from the header must lead to the same
        // column number.
        EXPECT_EQ(Source::columnForIdentifier(ids.last()), column);
    }
    QStringList expected;
    // The position is not compared. The order in which the defaults are listed stands for it, and
    // must match the model's column order.
    for (const auto& [identifier, position] : Preferences::defaultColumnOrder()) {
        expected << identifier;
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(Source::columnForIdentifier(QStringLiteral("Nope")), -1);
}

TEST_F(FileTableModelTest, EachColumnShowsItsRowsText)
{
    // Sizes are divided by 1024 twice, so 3 * 1024 * 1024 bytes read as 3.0 MB. The outcome says
    // nothing about encoding, so "Filter" is what the row shows without it.
    addFinished("/photos/IMG_0001.JPG", written("/out/x.jpg"));
    const std::vector<std::pair<int, QString>> columns = {
        {Source::FileColumn, QStringLiteral("IMG_0001.JPG")},
        {Source::SizeColumn, QStringLiteral("3.0 MB")},
        {Source::OptimizedSizeColumn, QStringLiteral("1.0 MB")},
        {Source::SavingsColumn, QStringLiteral("67%")},
        {Source::TimeColumn, QStringLiteral("0.42 sec")},
        {Source::EncodingColumn, QStringLiteral("Filter")}};
    for (const auto& [column, text] : columns) {
        SCOPED_TRACE(column);
        EXPECT_EQ(mModel.index(0, column).data().toString(), text);
    }
    // The status cell has no text of its own. It speaks through icon, progress and tooltip, and
    // the tooltip of a written photo is its output path.
    EXPECT_FALSE(mModel.index(0, Source::StatusColumn).data().isValid());
    EXPECT_EQ(mModel.index(0, Source::FileColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("/photos/IMG_0001.JPG"));
    EXPECT_EQ(mModel.index(0, Source::StatusColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("/out/x.jpg"));
}

TEST_F(FileTableModelTest, StatusColumnShowsTheRowsIconAndProgress)
{
    // The rows are in fixed order from here on: 0 is to run, 1 succeeded, 2 failed, 3 stays
    // queued.
    const quint64 running = add(QStringLiteral("/p/run.jpg"));
    addFinished("/p/ok.jpg", written("/o/ok.jpg"));
    addFinished("/p/bad.jpg", notWritten("Error: cannot decode"));
    add("/p/queued.jpg");
    auto status = [this](int row, int role) {
        return mModel.index(row, Source::StatusColumn).data(role);
    };
    // Only the photo being worked on spins; a queued one says so in words.
    EXPECT_EQ(status(0, Source::ProgressRole).toInt(), Source::ProgressHidden);
    mModel.addRowInProgress(running);
    // A spinning row offers no icon, so the delegate never has both to draw.
    EXPECT_FALSE(status(0, Qt::DecorationRole).isValid());
    EXPECT_EQ(status(0, Source::ProgressRole).toInt(), Source::ProgressAnimating);
    EXPECT_EQ(status(3, Source::ProgressRole).toInt(), Source::ProgressHidden);
    EXPECT_EQ(mModel.index(3, Source::SavingsColumn).data().toString(), QStringLiteral("Waiting"));
    EXPECT_NE(mModel.index(0, Source::SavingsColumn).data().toString(), QStringLiteral("Waiting"));
    EXPECT_EQ(status(1, Source::ProgressRole).toInt(), Source::ProgressHidden);
    EXPECT_EQ(status(2, Qt::ToolTipRole).toString(),
              QStringLiteral("File: /p/bad.jpg\n\tError: cannot decode\n"));

    // The mean colour with a margin of 40 tells the badges apart without tying the test to an
    // exact shade or shape.
    const QColor check =
        meanColour(status(1, Qt::DecorationRole).value<QIcon>().pixmap(32).toImage());
    const QColor error =
        meanColour(status(2, Qt::DecorationRole).value<QIcon>().pixmap(32).toImage());
    ASSERT_TRUE(check.isValid());
    ASSERT_TRUE(error.isValid());
    EXPECT_GT(check.green(), check.red() + 40);
    EXPECT_GT(error.red(), error.green() + 40);
}

TEST_F(FileTableModelTest, AFinishedRowRedrawsExactlyThatRow)
{
    const std::vector<quint64> ids = add({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
    // Made after the rows were added, so that it counts just the updates.
    QSignalSpy changed(&mModel, &QAbstractItemModel::dataChanged);
    PhotoOutcome outcome = written("/o/b.jpg");
    // The sizes alone would give 67 percent, so a cell reading 12% proves the text was taken from
    // this outcome.
    outcome.savingPercent = 12;
    mModel.finishRow(ids[1], outcome);
    // An id that no row has must stay silent, or the count below would be 2.
    mModel.finishRow(4711, outcome);

    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), mModel.index(1, 0));
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), mModel.index(1, Source::ColumnCount - 1));
    EXPECT_EQ(mModel.index(1, Source::SavingsColumn).data().toString(), QStringLiteral("12%"));
}

TEST_F(FileTableModelTest, AppendRowsAddsAtTheEndInOrderWithNewIds)
{
    const quint64 first = add("/p/1.jpg");
    // Watches from the second append on. One signal for two files means they arrive as one block,
    // rows 1 to 2, and not one by one.
    QSignalSpy inserted(&mModel, &QAbstractItemModel::rowsInserted);
    const std::vector<quint64> batch = add({"/p/2.jpg", "/p/3.jpg"});

    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_NE(batch[0], first);
    EXPECT_NE(batch[0], batch[1]);
    EXPECT_EQ(mModel.rowAt(1)->path, "/p/2.jpg");
    EXPECT_EQ(mModel.rowAt(1)->size, kSourceSize);
    EXPECT_EQ(mModel.rowOf(batch[1]), 2);
    EXPECT_EQ(mModel.rowById(batch[1])->path, "/p/3.jpg");
    // Three rows end at index 2, so 3 is the first row past the end. Callers get null there and
    // for negative rows.
    EXPECT_EQ(mModel.rowAt(3), nullptr);
    EXPECT_EQ(mModel.rowAt(-1), nullptr);
}

TEST_F(FileTableModelTest, RemovalKeepsTheSelectionOfTheRowsThatStay)
{
    const std::vector<quint64> ids = add({"/p/1.jpg", "/p/2.jpg", "/p/3.jpg"});
    // Stands in for a view. It follows its rows through insert and remove signals, but a model
    // reset would clear it, which is why no reset may occur. The selected row 2 becomes row 1.
    QItemSelectionModel selection(&mModel);
    selection.select(mModel.index(2, 0),
                     QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
    QSignalSpy reset(&mModel, &QAbstractItemModel::modelReset);
    mModel.removeRows({ids[0]});

    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(mModel.rowCount(), 2);
    EXPECT_TRUE(selection.isRowSelected(1));
    EXPECT_EQ(mModel.index(1, Source::FileColumn).data().toString(), QStringLiteral("3.jpg"));
}

// One outcome and the file its drag should carry. No outcome means the row is never finished, and
// expectOutput false means the source is expected.
struct DragOutCase {
    const char* what;
    std::optional<PhotoOutcome> outcome;
    bool expectOutput;
};

TEST_F(FileTableModelTest, DragOutCarriesTheOutputWhenItExistsElseTheSource)
{
    const QString source = writeFile("photo.png");
    const QString output = writeFile("photo_optimized.jpg");
    PhotoOutcome kept = written(output);
    kept.status = PhotoOutcome::Status::Kept;
    PhotoOutcome unreadable;
    unreadable.failure = PhotoOutcome::Failure::Unreadable;
    // This file does exist, so a check for existence alone would wrongly offer it.
    unreadable.output = pathFromText(output); // a failure never offers a file
    const std::vector<DragOutCase> cases = {
        {"output exists", written(output), true},
        {"source kept as the output", kept, true},
        {"failure", notWritten("Error: unable to write"), false},
        {"unreadable", unreadable, false},
        {"output gone", written(file("missing_optimized.jpg")), false},
        {"not processed", std::nullopt, false},
    };
    for (const DragOutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The same source is appended again for each case, so the row is found by its id and not
        // by its path.
        const quint64 id = add(source);
        if (c.outcome) {
            mModel.finishRow(id, *c.outcome);
        }
        // mimeData returns a new object that belongs to the caller.
        const std::unique_ptr<QMimeData> data(mModel.mimeData(wholeRow(mModel.rowOf(id))));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(c.expectOutput ? output : source)});
    }
    // With copy as the sole action, a drop target cannot ask for a move that would take the photo
    // away.
    EXPECT_EQ(mModel.supportedDragActions(), Qt::CopyAction);
}

TEST_F(FileTableModelTest, DragOutOfSeveralRowsListsEachOnceInRowOrder)
{
    add({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
    // Fourteen indexes with the later row first: the result must be two files, a before c.
    const QModelIndexList indexes = wholeRow(2) + wholeRow(0);
    const std::unique_ptr<QMimeData> data(mModel.mimeData(indexes));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(),
              QList<QUrl>({QUrl::fromLocalFile("/p/a.jpg"), QUrl::fromLocalFile("/p/c.jpg")}));
    EXPECT_EQ(mModel.mimeData({}), nullptr);
}

TEST_F(FileTableModelTest, DropsGoToOpenFilesButNotFromTheTableItself)
{
    PathList opened;
    int calls = 0;
    mModel.setOpenFiles([&](const PathList& paths) {
        opened = paths;
        ++calls;
    });
    const QString png = writePng("drop.png");
    const QString text = writeFile("notes.txt");
    QMimeData external;
    external.setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(text)});

    // A move is refused even for files from outside. The cell under the pointer does not matter,
    // as the copy onto row 0, column 3 shows.
    EXPECT_FALSE(mModel.canDropMimeData(&external, Qt::MoveAction, -1, -1, {}));
    EXPECT_TRUE(mModel.canDropMimeData(&external, Qt::CopyAction, 0, 3, {}));
    EXPECT_TRUE(mModel.dropMimeData(&external, Qt::CopyAction, -1, -1, {}));
    // The text file is passed on as well: sorting out what is a photo is left to the function that
    // opens files.
    EXPECT_EQ(opened, PathList({pathFromText(png), pathFromText(text)}));

    add(png);
    // Carries the same file address as a drop from outside would, so the model has to recognise
    // its own drag by something other than the URL.
    const std::unique_ptr<QMimeData> own(mModel.mimeData(wholeRow(0)));
    EXPECT_FALSE(mModel.canDropMimeData(own.get(), Qt::CopyAction, -1, -1, {}));
    EXPECT_FALSE(mModel.dropMimeData(own.get(), Qt::CopyAction, -1, -1, {}));
    // Still the one call from the outside drop.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mModel.rowCount(), 1);
}

TEST_F(FileTableModelTest, ColumnMoverPutsMovedColumnsBackInDefaultOrder)
{
    QTableView table;
    table.setModel(&mModel);
    QHeaderView& header = *table.horizontalHeader();
    // Mixes the header up first, as otherwise the mover would have nothing to put back.
    header.moveSection(0, 5);
    header.moveSection(3, 1);
    header.swapSections(2, 4);
    Preferences::ColumnMover mover = Source::columnMover(header);
    // An unknown identifier and a position beyond the seven columns may come from stored settings;
    // neither may keep the loop below from restoring the order.
    mover(QStringLiteral("NoSuchColumn"), 0);
    mover(QStringLiteral("File"), 99);
    // Goes from left to right. Each column comes in from the right of those already placed, so
    // these are not shifted again.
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
    // Held by pointer so that the table can be destroyed while the mover lives on.
    auto table = std::make_unique<QTableView>();
    table->setModel(&mModel);
    const Preferences::ColumnMover mover = Source::columnMover(*table->horizontalHeader());
    // Shows that the mover works while the header exists, so that doing nothing later is down to
    // the missing header.
    mover(QStringLiteral("time"), 0);
    EXPECT_EQ(table->horizontalHeader()->logicalIndex(0), Source::TimeColumn);
    table.reset();
    mover(QStringLiteral("File"), 0); // the header is gone: must not touch it
}

// Adds the real view, whose status delegate draws the spinner and the badges. Tests attach the
// model themselves with setDataSource, and the view, a member of the derived class, is destroyed
// before the model it shows.
class StatusCellTest : public FileTableModelTest
{
protected:
    QImage paintStatus(int row, int frameSteps)
    {
        // Turns the spinner by hand, so no test waits for a timer. Steps add up over several
        // calls, since the delegate keeps its frame.
        for (int i = 0; i < frameSteps; ++i) {
            mView.statusDelegate()->advanceFrame();
        }
        QImage image(28, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&mView);
        option.rect = image.rect();
        // A selection colour behind the badge would disturb the pixel counts and comparisons.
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
    const quint64 running = add("/p/a.jpg");
    addFinished("/p/b.jpg", written("/o/b.jpg"));
    EXPECT_FALSE(mView.statusDelegate()->isAnimating()) << "a queued row does not spin";
    mModel.addRowInProgress(running);
    EXPECT_TRUE(mView.statusDelegate()->isAnimating());

    // A failure stops the spinner just as a success does.
    mModel.finishRow(running, notWritten("Error: no"));
    EXPECT_FALSE(mView.statusDelegate()->isAnimating());

    // One photo is written while the next is filtered: both spin until each
    // is done, and neither says "Waiting" meanwhile.
    const quint64 writing = add("/p/c.jpg");
    const quint64 filtering = add("/p/d.jpg");
    const quint64 queued = add("/p/e.jpg");
    mModel.addRowInProgress(writing);
    mModel.addRowInProgress(filtering);
    // Looks the row up by id at each call, so the helper does not depend on row numbers.
    const auto savings = [this](quint64 id) {
        return mModel.index(mModel.rowOf(id), Source::SavingsColumn).data().toString();
    };
    const auto spins = [this](quint64 id) {
        return mModel.index(mModel.rowOf(id), Source::StatusColumn)
                   .data(Source::ProgressRole)
                   .toInt() == Source::ProgressAnimating;
    };
    EXPECT_TRUE(spins(writing) && spins(filtering));
    EXPECT_NE(savings(writing), QStringLiteral("Waiting"));
    EXPECT_EQ(savings(queued), QStringLiteral("Waiting"));
    mModel.finishRow(writing, written("/o/c.jpg"));
    EXPECT_FALSE(spins(writing));
    EXPECT_TRUE(spins(filtering));
    EXPECT_TRUE(mView.statusDelegate()->isAnimating());
    // Ends the spinning of a row that never got an outcome, as when work stops early.
    mModel.clearRowsInProgress();
    EXPECT_FALSE(spins(filtering));
    EXPECT_FALSE(mView.statusDelegate()->isAnimating());
}

TEST_F(StatusCellTest, SpinnerTurnsFromFrameToFrameAndIconsReplaceIt)
{
    mView.setDataSource(&mModel);
    mModel.addRowInProgress(add("/p/a.jpg"));
    addFinished("/p/b.jpg", written("/o/b.jpg"));

    const QImage first = paintStatus(0, 0);
    const QImage next = paintStatus(0, 1);
    // The steps add up to one turn: 1 for the second picture and FrameCount - 1 here. With 8
    // frames that would be 1 + 7 = 8, back at the first picture.
    const QImage full = paintStatus(0, StatusCellDelegate::FrameCount - 1);
    EXPECT_NE(first, next);
    EXPECT_EQ(first, full); // a whole turn comes back to the start
    QImage blank(first.size(), first.format());
    blank.fill(Qt::white);
    // Rules out a first frame that draws nothing.
    EXPECT_NE(first, blank);

    const QImage done = paintStatus(1, 0);
    // The cell has 28 * 24 = 672 pixels, so 40 asks for a clear badge but not for an exact shape.
    EXPECT_GT(countPixels(done, isGreen), 40); // the check badge
    EXPECT_EQ(countPixels(done, isRed), 0);
}

TEST_F(StatusCellTest, TableAnswersDropsWithACopyWhateverIsProposed)
{
    mView.setDataSource(&mModel);
    PathList opened;
    mModel.setOpenFiles([&](const PathList& paths) { opened = paths; });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(writePng("in.png"))});
    const QPoint where(10, 10);
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;

    // Shift and the move set below imitate a file manager that proposes a move. The table must
    // accept and turn the action into a copy. Item views receive drag events on their viewport,
    // hence the target.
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
    EXPECT_EQ(opened, PathList{pathFromText(file("in.png"))});
}

TEST_F(StatusCellTest, TableRefusesItsOwnRows)
{
    mView.setDataSource(&mModel);
    bool opened = false;
    mModel.setOpenFiles([&](const PathList&) { opened = true; });
    add(writePng("row.png"));
    const std::unique_ptr<QMimeData> own(mModel.mimeData(wholeRow(0)));

    // Copy is allowed here, so the refusal is due to where the data comes from and not to the
    // action.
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
    addFinished("/photos/DSC_0412.jpg", written("/o/DSC_0412.jpg"));
    addFinished("/photos/broken.png", notWritten("Error: no picture"));
    add({"/photos/IMG_2210.HEIC", "/photos/P1000123.RW2"});
    mView.resize(640, 180);
    // Selects the first row, which keeps the highlight away from the error cell measured in the
    // second.
    mView.selectRow(0);
    const QImage shot = mView.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("KALVIO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath("kalvio-table.png")));
    }
    // visualRect counts from the viewport, but the picture covers the whole widget with its
    // header, so the cell is shifted by the viewport's position.
    const QRect errorCell =
        mView.visualRect(mModel.index(1, Source::StatusColumn)).translated(mView.viewport()->pos());
    EXPECT_GT(countPixels(shot.copy(errorCell), isRed), 40);
    EXPECT_EQ(countPixels(shot.copy(errorCell), isGreen), 0);
}

} // namespace
