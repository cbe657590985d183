// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusLine.h"

namespace kalvio
{

void StatusLine::say(const QString& text, Qt::TextFormat format)
{
    mText = text;
    mFormat = format;
    mShowingRowMessage = false;
    if (mSink) {
        mSink(text, format);
    }
}

void StatusLine::showRowMessage(const QString& text)
{
    mShowingRowMessage = true;
    if (mSink) {
        mSink(text, Qt::PlainText);
    }
}

void StatusLine::endRowMessage()
{
    if (!mShowingRowMessage) {
        return;
    }
    mShowingRowMessage = false;
    if (mSink) {
        mSink(mText, mFormat);
    }
}

} // namespace kalvio
