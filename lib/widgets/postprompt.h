#pragma once

namespace data {
class Dataset;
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

} // namespace ui
