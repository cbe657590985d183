#include "URLTextField.h"

#include <QDesktopServices>
#include <QMouseEvent>

URLTextField::URLTextField(QWidget* parent)
    : QLabel(parent), mOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

URLTextField::URLTextField(const QString& text, QWidget* parent) : URLTextField(parent)
{
    setText(text);
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        setURL(url);
    }
}

void URLTextField::setURL(const QUrl& url)
{
    mUrl = url;
    updateTextColorAndUnderline(url.toString());
}

void URLTextField::updateTextColorAndUnderline(const QString& text, Qt::Alignment alignment)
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

void URLTextField::mousePressEvent(QMouseEvent* event)
{
    mPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void URLTextField::mouseReleaseEvent(QMouseEvent* event)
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
