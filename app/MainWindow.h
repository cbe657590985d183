// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the compare view and information strip above, the file
// table, the status line and the export buttons below, a menu bar with every
// command. It lays out widgets, says what the user asked for through its
// signals and shows what it is told; it knows no controller. The two photo
// views are made by the caller, which drives them, and laid out here.
//
// Threads: main thread only.
#pragma once

#include "platform/FilePath.h"

#include "app/SessionState.h"
#include "prefs/Preferences.h"

#include <QList>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace kalvio
{

class FileTableModel;
class FileTableView;
class PictureCompareView;
class PictureInfoView;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(PictureCompareView* picture, PictureInfoView* info, QWidget* parent = nullptr);

    void setModel(FileTableModel* model);
    // The selected rows, in the order selected: the last is the one the views
    // follow (-1 from currentRow() when none).
    QList<int> selectedRows() const;
    int currentRow() const;
    void selectRow(int row);
    // Exactly `rows`, the first of them scrolled into view.
    void selectRows(const QList<int>& rows);
    // Moves the table's columns as the settings ask.
    Preferences::ColumnMover columnMover();

    void showStatus(const QString& text, Qt::TextFormat format);
    // The zip and HEIF buttons, and whether there is a result to zip.
    // Zip wants a result; HEIF a readable source.
    void showExportButtons(bool visible, bool zipEnabled = true, bool heifEnabled = true);
    // Asked before the window closes (and so the program quits): false keeps
    // it open.
    void setCloseGuard(std::function<bool()> guard) { mCloseGuard = std::move(guard); }
    // Shows or hides the busy indicator of HEIF conversions running in the
    // background.
    void setHeifBusy(bool busy);
    // Whether Edit > Undo Remove (Ctrl+Z) has rows to put back.
    void setUndoRemoveEnabled(bool enabled);
    // A batch's progress beside the status line: "12 of 150 · about 1 min
    // left", a bar and the Stop button; `total` 0 hides them.
    void showProgress(int done, int total, double secondsLeft);
    // Stop was asked for: the button waits for the photo in progress.
    void showStopping();
    // The progress text for `done` of `total` with `secondsLeft` to go.
    static QString progressText(int done, int total, double secondsLeft);

    // The size, place, splitter and column widths, to store and restore; the
    // restored layout is fitted to the window's screen.
    SessionState::WindowLayout layout() const;
    void restoreLayout(const SessionState::WindowLayout& layout);
    // The divider between the views and the file area, from the top.
    void setDividerPosition(int position);
    // Makes the window no larger than `available` (a screen's free area) and
    // places it inside.
    void fitInto(const QRect& available);

    // The split view's dividers stay between these positions.
    static constexpr int kMinDivider = 300;
    static constexpr int kMaxDivider = 600;

signals:
    void filesDropped(const PathList& paths);
    void openRequested();
    void openFolderRequested();
    void zipRequested();
    void heifRequested();
    void outputFolderRequested();
    void stopRequested();
    void removeRowsRequested();
    void clearFinishedRequested();
    void undoRemoveRequested();
    void preferencesRequested();
    void lightBackgroundToggled();
    void logMetadataToggled();
    void manualRequested();
    void supportRequested();
    void updatesRequested();
    void aboutRequested();
    void selectionChanged();
    // Enter on a row, a double click, a context menu at `where` (global).
    void rowActivated(int row);
    void rowDoubleClicked(int row);
    void rowMenuRequested(int row, const QPoint& where);
    void statusLinkActivated(const QString& link);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows mStatusText in the status line, each line cut in its middle to
    // the line's width (the whole text then in its tooltip).
    void fitStatus();
    QWidget* buildViews(PictureCompareView* picture, PictureInfoView* info);
    QWidget* buildFileArea();
    void buildMenus();
    void constrainDivider();

    PictureCompareView* mPicture = nullptr;
    FileTableView* mFileTable = nullptr;
    QLabel* mStatus = nullptr;
    QString mStatusText; // whole, as given; the label may show it cut
    std::function<bool()> mCloseGuard;
    QPushButton* mZipButton = nullptr;
    QPushButton* mHeifButton = nullptr;
    QAction* mZipAction = nullptr;
    QAction* mUndoRemoveAction = nullptr;
    QAction* mHeifAction = nullptr;
    QProgressBar* mHeifBusy = nullptr;
    QProgressBar* mBatchProgress = nullptr;
    QLabel* mProgressText = nullptr;
    QPushButton* mStopButton = nullptr;
    QSplitter* mSplitView = nullptr;
    bool mDropAcceptable = false; // for the drag in progress
};

} // namespace kalvio
