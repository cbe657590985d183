// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TransparentWindow.h"

namespace kalvio
{

TransparentWindow::TransparentWindow(QWidget* parent, Qt::WindowFlags)
    : QWidget(parent, windowFlagsUsed())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

Qt::WindowFlags TransparentWindow::windowFlagsUsed()
{
    return Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
           Qt::WindowStaysOnTopHint;
}

} // namespace kalvio
