// SPDX-License-Identifier: GPL-3.0-or-later
// The application controller as the tests use it: fake services around it,
// its output folder and its history log's state folder in temporary folders,
// and, when asked for, the main window attached as the program does it.
// Destruction waits for the controller's workers and loaders first.
#pragma once

#include "app/AppController.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "fakes/FileManagerRevealFake.h"
#include "fakes/NotifierFake.h"
#include "fakes/SettingsStoreFake.h"
#include "support/TestPhotos.h"

#include <QApplication>
#include <QByteArray>
#include <filesystem>
#include <memory>

namespace kalvio::test
{

class ControllerWithFakes
{
public:
    enum class Window { None, Attached };

    // `sharedStore`, when given, stands in for the controller's own store, so
    // that a test can store values before the controller reads them and keep
    // them across a restart.
    explicit ControllerWithFakes(Window window = Window::None,
                                 SettingsStoreFake* sharedStore = nullptr)
        : store(sharedStore != nullptr ? *sharedStore : mOwnStore)
    {
        initResources();
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(mState.str()));
        std::filesystem::create_directories(mTmp.path() / "out");
        mController = std::make_unique<AppController>(store, notifier, reveal);
        if (window == Window::Attached) {
            mWindow = std::make_unique<MainWindow>(*mController);
            mController->attachWindow(mWindow.get());
        }
        mController->preferences().load();
        mController->preferences().setOutputPath(outDir());
    }
    ~ControllerWithFakes()
    {
        mController->waitForWorkers();
        mController->waitForLoaders();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        mWindow.reset();
        mController.reset();
        qunsetenv("XDG_STATE_HOME");
    }
    ControllerWithFakes(const ControllerWithFakes&) = delete;
    ControllerWithFakes& operator=(const ControllerWithFakes&) = delete;

    AppController& controller() const { return *mController; }
    // Null without Window::Attached.
    MainWindow* window() const { return mWindow.get(); }
    QString outDir() const { return QString::fromStdString(mTmp.file("out")); }
    // A scratch folder of the test's own, beside the output folder.
    const TempDir& tmp() const { return mTmp; }

private:
    SettingsStoreFake mOwnStore;

public:
    SettingsStoreFake& store;
    NotifierFake notifier;
    FileManagerRevealFake reveal;

private:
    TempDir mTmp;
    TempDir mState;
    std::unique_ptr<AppController> mController;
    std::unique_ptr<MainWindow> mWindow;
};

} // namespace kalvio::test
