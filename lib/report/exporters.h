#pragma once

#include "exportfile.h"

#include <vector>

namespace report {

// One export format as the preview offers it.
struct ExportFormat {
    QString menuText; // "PDF..."
    QString title;    // of its options dialog and progress window
    QString filter;   // for the file dialog
    QString suffix;   // ".pdf"
    bool (*write)(const PreparedReport &, const ExportOptions &, const ExportProgress &);
};

// Every format, in the order of the preview's export menu.
const std::vector<ExportFormat> &exportFormats();

} // namespace report
