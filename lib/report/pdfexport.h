#pragma once

#include "prepared.h"

#include <QList>
#include <QString>
#include <functional>

namespace report {

struct PdfOptions {
    QString fileName;
    QList<int> pages; // zero-based, in order; empty: every page
    QString creator;
};

// Pages as the user writes them ("1-3, 5"), checked against the report's
// page count; raises ReportError with the offending part.
QList<int> parsePageRange(const QString &text, int pageCount);

// Writes a prepared report as PDF through the one page painter, fonts
// embedded. The file is written aside and renamed over the target only when
// it is whole: a failed or cancelled export leaves an existing file as it was.
class PdfExporter {
public:
    // Called after each page with the pages done and the total; false cancels.
    using Progress = std::function<bool(int done, int total)>;

    // False when cancelled; raises ReportError when the file cannot be written.
    static bool write(const PreparedReport &report, const PdfOptions &options, const Progress &progress = {});
};

} // namespace report
