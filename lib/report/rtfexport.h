#pragma once

#include "exportfile.h"

namespace report {

// Writes a prepared report as an RTF document: each page a table on the
// report's grid (see SheetGrid) with the report's column widths, row heights,
// fonts, alignment, borders and fills, on paper of the report's size and
// orientation; page headers and footers are rows of their pages.
class RtfExporter {
public:
    // Progress in pages; false when cancelled, ReportError when the file
    // cannot be written.
    static bool write(const PreparedReport &report, const ExportOptions &options, const ExportProgress &progress = {});
};

} // namespace report
