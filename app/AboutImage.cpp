// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutImage.h"

#include <QMouseEvent>

namespace kalvio
{

AboutImage::AboutImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void AboutImage::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    window()->hide();
}

} // namespace kalvio
