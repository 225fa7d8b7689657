#pragma once

#include "reporttemplate.h"

namespace report {

// Takes the column that shows `field` of `dataset` out of a loaded template:
// its cells in the data bands, the headings standing over them and every text
// that shows or totals the field. The other columns of that table widen in
// proportion to take its room, so the table keeps its width; what does not
// stand on the columns' edges (titles, page numbers) stays where it is.
void removeFieldColumn(ReportTemplate &templ, const QString &dataset, const QString &field);

} // namespace report
