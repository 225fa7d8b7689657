#pragma once

#include "exportfile.h"

namespace report {

// Writes a prepared report as an Excel workbook (.xlsx) through libxlsxwriter:
// one sheet laid out on the report's grid (see SheetGrid), typed numbers and
// dates, merged cells, fonts, alignment, borders, fills, and a page break
// where each page ended.
class XlsxExporter {
public:
    // Progress in sheet rows; false when cancelled, ReportError when the file
    // cannot be written.
    static bool write(const PreparedReport &report, const ExportOptions &options, const ExportProgress &progress = {});
};

} // namespace report
