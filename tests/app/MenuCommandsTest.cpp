// SPDX-License-Identifier: GPL-3.0-or-later
// Where the preferences dialog opens: over the window, and whole on the
// screen even when the window sits at an edge or the dialog is tall.
#include "app/MenuCommands.h"

#include <gtest/gtest.h>

using namespace kalvio;

TEST(MenuCommands, ADialogOpensOverTheWindowAndWholeOnTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        const char* what;
        QRect parent;
        QSize dialog;
        QPoint expected;
    };
    const Case cases[] = {
        {"centred over a window in the middle", QRect(300, 200, 1000, 600), QSize(600, 400),
         QPoint(500, 300)},
        {"a tall dialog over a window at the top", QRect(250, 0, 1100, 800), QSize(560, 960),
         QPoint(520, 0)},
        {"a window past the right edge", QRect(1200, 300, 800, 500), QSize(600, 400),
         QPoint(1000, 350)},
        {"taller than the screen: the title bar stays reachable", QRect(0, 0, 800, 600),
         QSize(500, 1200), QPoint(150, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint origin = MenuCommands::placedOver(c.parent, c.dialog, screen);
        EXPECT_EQ(origin, c.expected);
        EXPECT_GE(origin.y(), screen.top());
        EXPECT_GE(origin.x(), screen.left());
    }
    // A screen that does not start at 0 (a second monitor, a top panel).
    EXPECT_EQ(MenuCommands::placedOver(QRect(1600, 0, 800, 600), QSize(400, 700),
                                       QRect(1600, 30, 1920, 1050)),
              QPoint(1800, 30));
}
