#include "KvTransparentWindow.h"

KvTransparentWindow::KvTransparentWindow(QWidget* parent, Qt::WindowFlags)
    : QWidget(parent, windowFlagsUsed())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

Qt::WindowFlags KvTransparentWindow::windowFlagsUsed()
{
    return Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
           Qt::WindowStaysOnTopHint;
}
