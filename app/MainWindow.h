// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the compare view and information strip above, the file
// table, the status line and the export buttons below, a menu bar with every
// command. It only builds and lays out widgets and forwards what the user
// does to the controller; the behaviour lives in AppController.
//
// Threads: main thread only.
#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace kalvio
{

class AppController;
class FileTableView;
class PictureCompareView;
class PictureInfoView;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(AppController& delegate, QWidget* parent = nullptr);

    PictureCompareView* picture() const { return mPicture; }
    PictureInfoView* infoView() const { return mInfoView; }
    FileTableView* fileTable() const { return mFileTable; }
    QLabel* status() const { return mStatus; }
    QPushButton* zipButton() const { return mZipButton; }
    QPushButton* heifButton() const { return mHeifButton; }
    QSplitter* splitView() const { return mSplitView; }
    QProgressBar* heifBusy() const { return mHeifBusy; }
    // Shows or hides the busy indicator of HEIF conversions running in the
    // background.
    void setHeifBusy(bool busy);

    // A batch's progress beside the status line: "12 of 150 · about 1 min
    // left", a bar and the Stop button; `total` 0 hides them.
    void showProgress(int done, int total, double secondsLeft);
    // Stop was asked for: the button waits for the photo in progress.
    void showStopping();
    QProgressBar* batchProgress() const { return mBatchProgress; }
    QLabel* progressText() const { return mProgressText; }
    QPushButton* stopButton() const { return mStopButton; }
    // The progress text for `done` of `total` with `secondsLeft` to go.
    static QString progressText(int done, int total, double secondsLeft);

    // Makes the window no larger than `available` (a screen's free area) and
    // places it inside.
    void fitInto(const QRect& available);

    // The split view's dividers stay between these positions.
    static constexpr int kMinDivider = 300;
    static constexpr int kMaxDivider = 600;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildViews();
    QWidget* buildFileArea();
    void buildMenus();
    void constrainDivider();

    AppController& mDelegate;
    PictureCompareView* mPicture = nullptr;
    PictureInfoView* mInfoView = nullptr;
    FileTableView* mFileTable = nullptr;
    QLabel* mStatus = nullptr;
    QPushButton* mZipButton = nullptr;
    QPushButton* mHeifButton = nullptr;
    QProgressBar* mHeifBusy = nullptr;
    QProgressBar* mBatchProgress = nullptr;
    QLabel* mProgressText = nullptr;
    QPushButton* mStopButton = nullptr;
    QSplitter* mSplitView = nullptr;
    bool mDropAcceptable = false; // for the drag in progress
};

} // namespace kalvio
