#pragma once

#include "postprompt.h"

class QWidget;
namespace data {
class Dataset;
}

// Writes what every data-aware control of a dialog shows into its row, the
// one that still has the focus included, before the dialog posts. A value the
// row cannot take (a cost that is not a number) raises.
void writeControlsIntoRow(QWidget *dialog);

// A card's "ОК": when its dataset has a pending row, writes what the card's
// controls show into it and posts it, letting the user settle a clash with
// another desk. KeepEditing means the card must stay open.
ui::PostOutcome postFromDialog(QWidget *dialog, data::Dataset &dataset);

// A card's close box: what the user typed stays pending (the next move posts
// it), a row nobody typed into is dropped at once. False when a control holds
// a value the row refuses: the error is shown and the card must stay open.
bool leaveCardByCloseBox(QWidget *dialog, data::Dataset &dataset);

// A list's "Удалить": asks, and deletes the current row only on Yes.
void confirmAndDelete(data::Dataset &dataset);
