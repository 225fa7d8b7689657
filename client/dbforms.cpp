#include "dbforms.h"

#include "dbcombobox.h"
#include "dbdatetimeedit.h"
#include "dbedit.h"
#include "dblookupcombobox.h"
#include "dbmemo.h"
#include "messagebox.h"

#include <QWidget>

namespace {
template <class Control>
void writeAll(QWidget *dialog)
{
    for (Control *c : dialog->findChildren<Control *>()) {
        if constexpr (requires { c->isReadOnly(); })
            if (c->isReadOnly())
                continue; // shows the row, never writes it
        c->updateRecord();
    }
}
} // namespace

void writeControlsIntoRow(QWidget *dialog)
{
    writeAll<ui::DBEdit>(dialog);
    writeAll<ui::DBMemo>(dialog);
    writeAll<ui::DBComboBox>(dialog);
    writeAll<ui::DBLookupComboBox>(dialog);
    writeAll<ui::DBDateTimeEdit>(dialog);
}

ui::PostOutcome postFromDialog(QWidget *dialog, data::Dataset &dataset)
{
    if (!dataset.isEditing())
        return ui::PostOutcome::Posted;
    writeControlsIntoRow(dialog);
    return ui::postResolvingConflicts(dataset);
}

void confirmAndDelete(data::Dataset &dataset)
{
    if (ui::confirm(QStringLiteral("Вы действительно хотите удалить запись?")))
        dataset.remove();
}
