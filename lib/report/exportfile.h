#pragma once

#include "prepared.h"

#include <QFile>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QTemporaryFile;

namespace report {

// What every export is asked for: the file, the pages, who wrote it.
struct ExportOptions {
    QString fileName;
    QList<int> pages; // zero-based, in order; empty: every page
    QString creator;
};

// Called as the export goes with the steps done and the total; false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

// Pages as the user writes them ("1-3, 5"), checked against the report's
// page count; raises ReportError with the offending part.
QList<int> parsePageRange(const QString &text, int pageCount);

// The pages an export writes, checked against the report; raises ReportError.
QList<int> exportPages(const PreparedReport &report, const QList<int> &pages);

// A file written under a temporary name beside the target and renamed over
// it only by commit(), so a failed or cancelled export leaves an existing
// file as it was. Writers that need a path (a library that opens the file
// itself) use tempPath(); the others write to device().
class ExportFile {
public:
    // Raises ReportError naming the file when the folder cannot take it.
    explicit ExportFile(const QString &fileName);
    ~ExportFile(); // removes the temporary file unless committed

    QString tempPath() const;
    QIODevice &device();
    // Raises ReportError naming the file when the data did not all get out.
    void commit();
    // Raises ReportError naming the target file with `reason`.
    [[noreturn]] void fail(const QString &reason) const;

private:
    QString fileName_;
    std::unique_ptr<QTemporaryFile> temp_;
    bool committed_ = false;
};

} // namespace report
