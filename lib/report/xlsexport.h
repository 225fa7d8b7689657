#pragma once

#include "exportfile.h"

namespace report {

// Writes a prepared report as an Excel 97-2003 workbook (.xls, BIFF8) with
// our own record writer (BiffWorkbook): the same sheet as the XLSX export.
class XlsExporter {
public:
    // Progress in sheet rows; false when cancelled, ReportError when the
    // report does not fit the format or the file cannot be written.
    static bool write(const PreparedReport &report, const ExportOptions &options, const ExportProgress &progress = {});
};

} // namespace report
