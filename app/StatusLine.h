// SPDX-License-Identifier: GPL-3.0-or-later
// The window's status line: what the program last said (a batch's progress,
// its summary, an export's report), and, while a failed or damaged row is
// selected, that row's own words, until the selection moves on and the last
// status comes back.
//
// Threads: main thread.
#pragma once

#include <QString>
#include <Qt>
#include <functional>

namespace kalvio
{

class StatusLine
{
public:
    using Sink = std::function<void(const QString& text, Qt::TextFormat format)>;

    // Where the texts go (the window); none: they are only kept.
    void setSink(Sink sink) { mSink = std::move(sink); }

    void show(const QString& text) { say(text, Qt::PlainText); }
    // Rich text: the batch summary, an export's report with its link.
    void showRich(const QString& html) { say(html, Qt::RichText); }
    // A selected row's failure or warning, in place of the last status.
    void showRowMessage(const QString& text);
    // The selected row has nothing to say: the last status comes back.
    void endRowMessage();

    QString text() const { return mText; }

private:
    void say(const QString& text, Qt::TextFormat format);

    Sink mSink;
    QString mText;
    Qt::TextFormat mFormat = Qt::PlainText;
    bool mShowingRowMessage = false;
};

} // namespace kalvio
