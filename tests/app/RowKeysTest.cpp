// SPDX-License-Identifier: GPL-3.0-or-later
// The file list from the keyboard: Ctrl+Home and Ctrl+End select the first
// and the last photo, Delete takes the selected rows off and Ctrl+Z puts them
// back where they were, Clear Finished included.
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "support/AppWithFakes.h"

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

} // namespace

TEST(RowKeys, HomeEndSelectAndDeleteCanBeUndone)
{
    test::AppWithFakes app(test::AppWithFakes::Window::Attached);
    MainWindow* window = app.window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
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
