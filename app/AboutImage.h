// SPDX-License-Identifier: GPL-3.0-or-later
// The about window's picture: a press on it hides the window it sits in, which
// is how the about window is closed.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

namespace kalvio
{

class AboutImage : public QLabel
{
    Q_OBJECT
public:
    explicit AboutImage(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace kalvio
