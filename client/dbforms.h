#pragma once

class QWidget;

// Writes what every data-aware control of a dialog shows into its row, the
// one that still has the focus included, before the dialog posts. A value the
// row cannot take (a cost that is not a number) raises.
void writeControlsIntoRow(QWidget *dialog);
