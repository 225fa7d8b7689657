#pragma once

#include "exportfile.h"

namespace report {

using PdfOptions = ExportOptions;

// Writes a prepared report as PDF through the one page painter, fonts
// embedded, through an ExportFile.
class PdfExporter {
public:
    using Progress = ExportProgress; // after each page

    // False when cancelled; raises ReportError when the file cannot be written.
    static bool write(const PreparedReport &report, const PdfOptions &options, const Progress &progress = {});
};

} // namespace report
