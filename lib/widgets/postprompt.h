#pragma once

#include "messagebox.h"

namespace data {
class Dataset;
class RowConflictError;
}

namespace ui {

enum class PostOutcome {
    Posted,      // the server keeps the row
    TookTheirs,  // the user dropped the pending values for another desk's
    KeepEditing, // nothing was written; the pending values stay for more editing
};

// Posts the pending row of `dataset`. When another desk changed a field this
// one changes, shows both values and lets the user write theirs over, take
// theirs or go back to editing; when the row was deleted meanwhile, says so
// (the values typed stay, as a new row). Other errors are raised.
PostOutcome postResolvingConflicts(data::Dataset &dataset);

// The question asked about a clash: Yes writes mine, No takes theirs, Cancel goes back to editing.
MessageRequest conflictQuestion(const data::RowConflictError &conflict);

// The question asked before a changed pending row would be lost with the
// program (`subject` names it: "заявка"): Yes writes it, No drops it,
// Cancel goes back to editing.
MessageRequest unsavedQuestion(const QString &subject);

// Before the program ends: an untouched pending row of `dataset` is dropped
// without a word; about a changed one the user chooses to write it (with
// `write`, a post settling clashes when none is given), drop it or go back
// to editing. True when no pending row is left.
bool settleBeforeQuit(data::Dataset &dataset, const QString &subject, const std::function<void()> &write = {});

} // namespace ui
