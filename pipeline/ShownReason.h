// SPDX-License-Identifier: GPL-3.0-or-later
// Why a photo failed, or what is wrong with it, is composed in English where
// it is found (the decoders, the pipeline): the log and the tool's report
// carry it as it is, and code that tells failures apart reads it. The window
// shows it in the user's language through this.
#pragma once

#include <QString>

namespace kalvio
{

// `reason` in the installed translation: each of the known reason texts,
// with what it says about the file (a library's message, a size) put in its
// place; a reason made of several joined by "; " is translated part by part.
// A text it does not know comes back as it is.
QString shownReason(const QString& reason);

// Whether `reason` is one of the known reason texts (or made of them).
bool isKnownReason(const QString& reason);

} // namespace kalvio
