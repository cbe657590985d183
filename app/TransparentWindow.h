// SPDX-License-Identifier: GPL-3.0-or-later
// A window with no frame, no shadow and a see-through background that floats
// above normal windows: for overlays that draw their own shape. The requested
// window flags are ignored, as the look is the point of the class.
//
// Threads: main thread only.
#pragma once

#include <QWidget>

namespace kalvio
{

class TransparentWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TransparentWindow(QWidget* parent = nullptr, Qt::WindowFlags requested = {});

    static Qt::WindowFlags windowFlagsUsed();
};

} // namespace kalvio
