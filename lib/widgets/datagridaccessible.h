#pragma once

namespace ui {

// Makes the data grid's parts reachable by assistive technology: the grid is
// a table of cells, column titles and row markers whose children go on with
// the row of filter editors and the footer, so a walk of the window's tree
// finds every filter and every count. Installed once per process; the grid
// calls it when it is built.
void installGridAccessibility();

} // namespace ui
