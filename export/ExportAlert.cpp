// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportAlert.h"

#include <QMessageBox>
#include <QPushButton>

namespace kalvio
{

std::unique_ptr<QMessageBox> ExportAlert::create(const QString& informativeText, QWidget* parent)
{
    const QString title = tr("Error");
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(tr(informativeText.toUtf8().constData()));
    QPushButton* done = box->addButton(tr("Done"), QMessageBox::AcceptRole);
    box->setDefaultButton(done);
    box->setEscapeButton(done);
    return box;
}

void ExportAlert::show(const QString& informativeText, QWidget* parent)
{
    create(informativeText, parent)->exec();
}

} // namespace kalvio
