// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line label that shows a link: blue, underlined, in the label's own
// font, with the pointing hand over it. A click (press and release inside)
// opens the link in the default browser, then emits activated, link or not.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QUrl>
#include <functional>

namespace kalvio
{

class UrlLabel : public QLabel
{
    Q_OBJECT
public:
    // Opens a link; the default hands it to QDesktopServices. Tests put a
    // recorder in its place so nothing leaves the process.
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit UrlLabel(QWidget* parent = nullptr);
    // A text that is a complete address (with scheme) becomes the link.
    explicit UrlLabel(const QString& text, QWidget* parent = nullptr);

    // Stores the link and shows its full address, left-aligned.
    void setUrl(const QUrl& url);
    QUrl url() const { return mUrl; }
    void updateTextColorAndUnderline(const QString& text, Qt::Alignment alignment = Qt::AlignLeft);
    void setUrlOpener(UrlOpener opener) { mOpener = std::move(opener); }

    static QColor linkColor() { return Qt::blue; }

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUrl mUrl;
    UrlOpener mOpener;
    bool mPressed = false;
};

} // namespace kalvio
