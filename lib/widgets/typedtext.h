#pragma once

class QComboBox;

namespace ui {

// An editable combo box that holds exactly what the user typed or chose:
// no inline completion from its items, typed text never added to the list,
// and leaving the box never swaps the text for an item that matches it
// ignoring case. Call after the box became editable.
void keepTypedText(QComboBox *combo);

} // namespace ui
