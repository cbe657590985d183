// SPDX-License-Identifier: GPL-3.0-or-later
// The export actions' modal alert: the title "Error", the failure text and the
// single button "Done".
//
// Threads: main thread only (it is a dialog).
#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace kalvio
{

class ExportAlert
{
    Q_DECLARE_TR_FUNCTIONS(ExportAlert)

public:
    // The alert, ready to run; tests look at it without running it. Destroy it
    // before its parent.
    static std::unique_ptr<QMessageBox> create(const QString& informativeText,
                                               QWidget* parent = nullptr);
    // Shows the alert and returns when the user has dismissed it.
    static void show(const QString& informativeText, QWidget* parent = nullptr);
};

} // namespace kalvio
