// SPDX-License-Identifier: GPL-3.0-or-later
// The window's program as the tests use it: fake services around it, its
// output folder and its history log's state folder in temporary folders,
// and, when asked for, the main window attached as the program does it.
// Destruction waits for its batches and loaders first.
#pragma once

#include "app/Application.h"
#include "app/FileTableView.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "fakes/FileManagerRevealFake.h"
#include "fakes/NotifierFake.h"
#include "fakes/SettingsStoreFake.h"
#include "support/TestPhotos.h"

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <filesystem>
#include <memory>
#include <vector>

namespace kalvio::test
{

// Test paths are written as text; these hold only UTF-8 names.
inline PathList pathsOf(const QStringList& texts)
{
    PathList paths;
    for (const QString& text : texts) {
        paths.push_back(pathFromText(text));
    }
    return paths;
}

// The window's widgets, found by their object names as a test (or an
// accessibility tool) finds them: the window itself hands none out.
class WindowParts
{
public:
    explicit WindowParts(const QWidget* window) : mWindow(window) {}

    PictureCompareView* picture() const { return find<PictureCompareView>("CompareView"); }
    PictureInfoView* infoView() const { return find<PictureInfoView>("InfoView"); }
    FileTableView* fileTable() const { return find<FileTableView>("FileTable"); }
    QLabel* status() const { return find<QLabel>("StatusLine"); }
    QPushButton* zipButton() const { return find<QPushButton>("ZipButton"); }
    QPushButton* heifButton() const { return find<QPushButton>("HeifButton"); }
    QProgressBar* heifBusy() const { return find<QProgressBar>("HeifBusy"); }
    QProgressBar* batchProgress() const { return find<QProgressBar>("BatchProgress"); }
    QLabel* progressText() const { return find<QLabel>("ProgressText"); }
    QPushButton* stopButton() const { return find<QPushButton>("StopButton"); }
    QSplitter* splitView() const { return mWindow->findChild<QSplitter*>(); }

private:
    template <typename T> T* find(const char* name) const
    {
        return mWindow->findChild<T*>(QString::fromLatin1(name));
    }

    const QWidget* mWindow;
};

inline WindowParts parts(const QWidget* window)
{
    return WindowParts(window);
}

class AppWithFakes
{
public:
    enum class Window { None, Attached };

    // `sharedStore`, when given, stands in for the program's own store, so
    // that a test can store values before the program reads them and keep
    // them across a restart.
    explicit AppWithFakes(Window window = Window::None, SettingsStoreFake* sharedStore = nullptr)
        : store(sharedStore != nullptr ? *sharedStore : mOwnStore)
    {
        initResources();
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(mState.str()));
        std::filesystem::create_directories(mTmp.path() / "out");
        mApp = std::make_unique<Application>(store, notifier, reveal);
        if (window == Window::Attached) {
            mWindow = std::make_unique<MainWindow>(mApp->compareView(), mApp->infoView());
            mApp->attachWindow(*mWindow);
        }
        mApp->preferences().load();
        mApp->preferences().setOutputPath(outDir());
    }
    ~AppWithFakes()
    {
        mApp->batches().waitUntilIdle();
        mApp->selection().waitForLoaders();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        mWindow.reset();
        mApp.reset();
        qunsetenv("XDG_STATE_HOME");
    }
    AppWithFakes(const AppWithFakes&) = delete;
    AppWithFakes& operator=(const AppWithFakes&) = delete;

    Application& app() const { return *mApp; }
    // Null without Window::Attached.
    MainWindow* window() const { return mWindow.get(); }
    QString outDir() const { return QString::fromStdString(mTmp.file("out")); }
    // A scratch folder of the test's own, beside the output folder.
    const TempDir& tmp() const { return mTmp; }

    // A batch for `paths`, run to its end (the event loop runs meanwhile).
    void runBatch(const QStringList& paths)
    {
        mApp->openFiles(pathsOf(paths));
        mApp->batches().waitUntilIdle();
    }
    // The file list's rows as they stand.
    std::vector<PhotoRow> rows() const
    {
        std::vector<PhotoRow> all;
        const FileTableModel& model = mApp->rows();
        for (int row = 0; row < model.rowCount(); ++row) {
            all.push_back(*model.rowAt(row));
        }
        return all;
    }

private:
    SettingsStoreFake mOwnStore;

public:
    SettingsStoreFake& store;
    NotifierFake notifier;
    FileManagerRevealFake reveal;

private:
    TempDir mTmp;
    TempDir mState;
    std::unique_ptr<Application> mApp;
    std::unique_ptr<MainWindow> mWindow;
};

} // namespace kalvio::test
