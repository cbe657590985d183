// SPDX-License-Identifier: GPL-3.0-or-later
// The about window: the application icon (a click on it closes the window),
// the name, the web-site link and the version line linking to the change log.
//
// Threads: main thread only.
#pragma once

#include "app/UrlLabel.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

class QLabel;

namespace kalvio
{

class AboutImage;

class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    // Shows the application's version until setVersion is called.
    explicit AboutWindow(QWidget* parent = nullptr);

    // "Version: %1", right-aligned, linking to the change log; the tool tip
    // is the link's address.
    void setVersion(const QString& version);
    // Hands both links' opener on (tests record instead of opening).
    void setUrlOpener(const UrlLabel::UrlOpener& opener);
    // Centred on the whole frame of its screen (panels included), then raised.
    void showCentered();
    static QPoint centredOrigin(const QRect& screen, const QSize& window);
    // WCAG 2's contrast ratio of two colours (1 to 21).
    static double contrastRatio(const QColor& a, const QColor& b);
    // The tagline's and licence's colour under `palette`: softer than the
    // text, never below 4.5:1 against the window.
    static QColor secondaryTextColor(const QPalette& palette);

    UrlLabel* aboutVersion() const { return mVersion; }
    UrlLabel* aboutCompany() const { return mCompany; }
    AboutImage* aboutImage() const { return mImage; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeTexts();
    static void setSecondary(QLabel& label);
    void makeCompanyLine();

    AboutImage* mImage;
    UrlLabel* mVersion;
    UrlLabel* mCompany;
};

} // namespace kalvio
