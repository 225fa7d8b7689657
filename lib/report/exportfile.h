#pragma once

#include "prepared.h"

#include <QFile>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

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

// What a system error number means for a file being written, in words a
// user reads ("на диске нет места").
QString fileErrorText(int error);

// A file written under a temporary name beside the target and renamed over
// it only by commit(), so a failed or cancelled export leaves an existing
// file as it was. The new file keeps the mode of the one it replaces (a new
// one gets the umask's) and reaches the disk before the rename. A read-only
// target is refused, not replaced. A target that is not a regular file (a
// device) is written into, not replaced. Writers that need a path (a library
// that opens the file itself) use tempPath(); the others write to device().
// Every error raised is a ReportError naming the target file.
class ExportFile {
public:
    explicit ExportFile(const QString &fileName);
    ~ExportFile(); // removes the temporary file unless committed

    QString tempPath() const;
    // A write that fails returns -1 and is raised by check() or commit().
    QIODevice &device();
    // Raises when a write to device() failed.
    void check() const;
    // Raises when the data did not all get out or the target was not replaced.
    void commit();
    // Raises with `reason`.
    [[noreturn]] void fail(const QString &reason) const;

    class Sink;

private:
    [[noreturn]] void failWith(int error) const;
    void replaceTarget();
    void copyIntoTarget();

    QString fileName_; // as the user gave it, for messages
    QString target_;   // the file replaced: a link's target, not the link
    bool special_ = false;
    bool exists_ = false;
    std::unique_ptr<Sink> sink_;
    bool committed_ = false;
};

} // namespace report
