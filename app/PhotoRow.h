// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the file list, as a value: the photo, where it stands, and what
// became of it. The file table's model owns the rows on the main thread; the
// batch only ever hands over outcomes, never touches a row.
#pragma once

#include "pipeline/PhotoOutcome.h"
#include "platform/FilePath.h"

#include <QString>
#include <QtGlobal>
#include <filesystem>

namespace kalvio
{

struct PhotoRow {
    enum class State {
        Waiting, // in the list, its turn has not come or has not ended
        Stopped, // its batch was stopped first: the next batch takes it up
        Done,    // written (a JPEG or a copy of the source)
        Warning, // written, from a source that was damaged
        Failed,  // no output
    };

    // Unique for the program's run; rows are found by it, not by position,
    // since rows may be removed while a batch runs.
    quint64 id = 0;
    std::filesystem::path path; // the file system's bytes
    qint64 size = 0;            // the source's bytes when it was added
    State state = State::Waiting;
    // What the pipeline said; meaningful once processed().
    PhotoOutcome outcome;

    // Done, written or not: a later batch leaves the row alone.
    bool processed() const
    {
        return state == State::Done || state == State::Warning || state == State::Failed;
    }
    bool failed() const { return state == State::Failed; }
    QString name() const { return displayName(path); }
    // The output file, when the row has one; empty otherwise.
    std::filesystem::path output() const
    {
        return state == State::Done || state == State::Warning ? outcome.output
                                                               : std::filesystem::path();
    }

    // The state an outcome puts a row in.
    static State stateOf(const PhotoOutcome& outcome)
    {
        if (outcome.status == PhotoOutcome::Status::Stopped) {
            return State::Stopped;
        }
        if (outcome.failed()) {
            return State::Failed;
        }
        return outcome.warning.isEmpty() ? State::Done : State::Warning;
    }
};

} // namespace kalvio
