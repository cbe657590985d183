// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UrlLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace kalvio
{

UrlLabel::UrlLabel(QWidget* parent)
    : QLabel(parent), mOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

UrlLabel::UrlLabel(const QString& text, QWidget* parent) : UrlLabel(parent)
{
    setText(text);
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        setUrl(url);
    }
}

void UrlLabel::setUrl(const QUrl& url)
{
    mUrl = url;
    updateTextColorAndUnderline(url.toString());
}

void UrlLabel::updateTextColorAndUnderline(const QString& text, Qt::Alignment alignment)
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, linkColor());
    setPalette(colors);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setAlignment(alignment | Qt::AlignVCenter);
    setText(text);
}

void UrlLabel::mousePressEvent(QMouseEvent* event)
{
    mPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = mPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    mPressed = false;
    if (!click) {
        return;
    }
    event->accept();
    if (mUrl.isValid() && mOpener) {
        mOpener(mUrl);
    }
    emit activated();
}

} // namespace kalvio
