// SPDX-License-Identifier: GPL-3.0-or-later
// The file list from the keyboard: Ctrl+Home and Ctrl+End select the first
// and the last photo, Delete takes the selected rows off and Ctrl+Z puts them
// back where they were, Clear Finished included.
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "support/AppWithFakes.h"
#include "views/PictureCompareView.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvio;

namespace
{

QStringList namesOf(const FileTableModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names << model.rowAt(row)->name();
    }
    return names;
}

QAction* undoAction(const QWidget* window)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->shortcuts().contains(QKeySequence(QKeySequence::Undo))) {
            return action;
        }
    }
    return nullptr;
}

// Keys go to the active window only, as on a desktop.
bool showActive(MainWindow* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

TEST(RowKeys, HomeEndSelectAndDeleteCanBeUndone)
{
    test::AppWithFakes app(test::AppWithFakes::Window::Attached);
    MainWindow* window = app.window();
    ASSERT_TRUE(showActive(window));
    FileTableModel& model = app.app().rows();
    model.appendRows({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"}, {1, 2, 3, 4, 5});
    FileTableView* table = test::parts(window).fileTable();
    table->setFocus();

    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(window->selectedRows(), QList<int>{4});
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(window->selectedRows(), QList<int>{0});

    QAction* undo = undoAction(window);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo yet";

    // Two removals, taken back newest first, each row at its old place.
    const auto selectOnly = [&](std::initializer_list<int> rows) {
        table->selectionModel()->clearSelection();
        for (const int row : rows) {
            table->selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select |
                                                                     QItemSelectionModel::Rows);
        }
    };
    selectOnly({1});
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_EQ(namesOf(model), (QStringList{"a.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    selectOnly({0, 2});
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_EQ(namesOf(model), (QStringList{"c.jpg", "e.jpg"}));
    EXPECT_TRUE(undo->isEnabled());

    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(namesOf(model), (QStringList{"a.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(namesOf(model), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(window->selectedRows(), QList<int>{1}) << "what came back is selected";

    // A restored row is the row it was: its id still finds it.
    const quint64 idOfB = model.rowAt(1)->id;
    app.app().rowCommands().remove({1});
    app.app().rowCommands().undoRemove();
    EXPECT_EQ(model.rowOf(idOfB), 1);

    // Rows added after a removal stay after the restored ones.
    app.app().rowCommands().remove({3, 4});
    model.appendRows({"/p/f.jpg"}, {6});
    app.app().rowCommands().undoRemove();
    EXPECT_EQ(namesOf(model), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}));
}

// Tab leaves the list for the compare view, which shows it has the keys, and
// the arrow keys then move the slit.
TEST(RowKeys, TabReachesTheCompareViewWhereArrowsMoveTheSlit)
{
    test::AppWithFakes app(test::AppWithFakes::Window::Attached);
    MainWindow* window = app.window();
    ASSERT_TRUE(showActive(window));
    app.app().rows().appendRows({"/p/a.jpg", "/p/b.jpg"}, {1, 2});
    FileTableView* table = test::parts(window).fileTable();
    PictureCompareView* view = test::parts(window).picture();
    table->setFocus();
    ASSERT_TRUE(table->hasFocus());

    QTest::keyClick(table, Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus()) << "focus went to "
                                  << qPrintable(QApplication::focusWidget()->objectName());
    const QImage framed = view->grab().toImage();
    const QColor highlight = view->palette().color(QPalette::Highlight);
    EXPECT_EQ(framed.pixelColor(framed.width() / 2, 1).rgb(), highlight.rgb()) << "a focus frame";
    const double before = view->slitPosition();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_GT(view->slitPosition(), before);
}
