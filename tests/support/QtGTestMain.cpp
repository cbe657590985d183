// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry for tests that need Qt: a QApplication exists for the whole run,
// as in the program. Without a display (ctest, CI, test discovery at build
// time) the offscreen platform stands in.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
