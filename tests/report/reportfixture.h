#pragma once

#include "report.h"
#include "reportdataset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace reporttest {

// What an independent reader makes of a file; "<program failed: …>" when it fails.
QString run(const QString &program, const QStringList &args);
QByteArray readAll(const QString &path);

// A report with every request dataset the templates read (60 requests each,
// Cyrillic texts, money as exact decimals) and the organization's row.
struct RequestReport {
    RequestReport();
    std::unique_ptr<report::Report> report;
    std::vector<std::unique_ptr<report::RowsDataset>> datasets;
};

} // namespace reporttest
