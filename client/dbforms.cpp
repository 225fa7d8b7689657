/*
 * Shared steps for data-aware cards and lists. Each step first writes what the dialog's controls
 * show into the dataset's pending row, then posts the row, drops it or deletes it.
 */
#include "dbforms.h"

#include "dbbinding.h"
#include "messagebox.h"

#include <QWidget>

void writeControlsIntoRow(QWidget *dialog)
{
    ui::FieldBinding::commitAll(dialog);
}

ui::PostOutcome postFromDialog(QWidget *dialog, data::Dataset &dataset)
{
    // With nothing pending, the call counts as posted, so the card simply closes.
    if (!dataset.isEditing())
        return ui::PostOutcome::Posted;
    writeControlsIntoRow(dialog);
    return ui::postResolvingConflicts(dataset);
}

bool leaveCardByCloseBox(QWidget *dialog, data::Dataset &dataset)
{
    if (!dataset.isEditing())
        return true;
    try {
        writeControlsIntoRow(dialog);
    } catch (const data::Error &e) {
        data::showDefaultError(e);
        return false;
    }
    // This comes only after the controls are written, so a row the user typed into stays pending.
    dataset.dropUntouched();
    return true;
}

void confirmAndDelete(data::Dataset &dataset)
{
    if (ui::confirm(QStringLiteral("Вы действительно хотите удалить запись?")))
        dataset.remove();
}
