// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutWindow.h"

#include <QKeySequence>
#include <QShortcut>

#include "app/AboutImage.h"
#include "app/Links.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kalvio
{

namespace
{
constexpr int kIconSide = 96;
}

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mImage(new AboutImage(this)), mVersion(new UrlLabel(this)),
      mCompany(new UrlLabel(Links::website, this))
{
    setWindowTitle(tr("About Kalvio"));
    // Closes like any dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    mImage->setPixmap(QIcon(QStringLiteral(":/icons/kalvio.png"))
                          .pixmap(QSize(kIconSide, kIconSide), devicePixelRatioF()));
    mImage->setFixedSize(kIconSide, kIconSide);
    mImage->setToolTip(tr("Click to close"));
    makeCompanyLine();
    setVersion(QCoreApplication::applicationVersion());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(18);
    layout->addWidget(mImage, 0, Qt::AlignTop);
    layout->addWidget(makeTexts(), 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

double AboutWindow::contrastRatio(const QColor& a, const QColor& b)
{
    // WCAG 2's relative luminance of sRGB colours.
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor AboutWindow::secondaryTextColor(const QPalette& palette)
{
    // A softer tone than the name's, as long as it stays readable (WCAG AA,
    // 4.5:1, what greyed-out text does not reach); else the text colour.
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor back = palette.color(QPalette::Active, QPalette::Window);
    const QColor soft = QColor::fromRgbF(float(text.redF() * 0.7 + back.redF() * 0.3),
                                         float(text.greenF() * 0.7 + back.greenF() * 0.3),
                                         float(text.blueF() * 0.7 + back.blueF() * 0.3));
    return contrastRatio(soft, back) >= 4.5 ? soft : text;
}

void AboutWindow::setSecondary(QLabel& label)
{
    QPalette colors = label.palette();
    colors.setColor(QPalette::WindowText, secondaryTextColor(colors));
    label.setPalette(colors);
}

QWidget* AboutWindow::makeTexts()
{
    auto* texts = new QWidget(this);
    auto* name = new QLabel(QStringLiteral("Kalvio"), texts);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    name->setFont(big);
    auto* tagline = new QLabel(tr("Makes your photos smaller."), texts);
    setSecondary(*tagline);
    // The licence's SPDX name is not translated: it is an identifier.
    auto* licence = new QLabel(tr("Free software under the %1 licence, without any warranty.")
                                   .arg(QStringLiteral("GPL-3.0-or-later")),
                               texts);
    setSecondary(*licence);
    licence->setWordWrap(true);

    auto* links = new QHBoxLayout;
    links->addWidget(mCompany);
    links->addStretch(1);
    links->addWidget(mVersion);

    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(name);
    column->addWidget(tagline);
    column->addWidget(licence);
    column->addStretch(1);
    column->addLayout(links);
    texts->setMinimumWidth(300);
    return texts;
}

// The field took its link from its own text (the address); it shows the
// site's name instead and keeps the address as its tool tip.
void AboutWindow::makeCompanyLine()
{
    mCompany->setToolTip(mCompany->text());
    mCompany->updateTextColorAndUnderline(Links::websiteName);
}

void AboutWindow::setVersion(const QString& version)
{
    mVersion->setUrl(QUrl(Links::changeLog));
    mVersion->updateTextColorAndUnderline(tr("Version: %1").arg(version), Qt::AlignRight);
    mVersion->setToolTip(mVersion->url().toString());
}

void AboutWindow::setUrlOpener(const UrlLabel::UrlOpener& opener)
{
    mVersion->setUrlOpener(opener);
    mCompany->setUrlOpener(opener);
}

QPoint AboutWindow::centredOrigin(const QRect& screen, const QSize& window)
{
    return {screen.x() + screen.width() / 2 - window.width() / 2,
            screen.y() + screen.height() / 2 - window.height() / 2};
}

void AboutWindow::showCentered()
{
    adjustSize();
    const QScreen* where = screen();
    const QRect screenFrame = where ? where->geometry() : QRect();
    move(centredOrigin(screenFrame, frameGeometry().size()));
    show();
    raise();
    activateWindow();
}

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kalvio
