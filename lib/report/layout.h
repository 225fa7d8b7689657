#pragma once

#include "prepared.h"
#include "reportdataset.h"
#include "reporttemplate.h"

#include <QDateTime>
#include <QLocale>
#include <functional>

namespace report {

using DatasetLookup = std::function<ReportDataset *(const QString &userName)>;

// Lays a template's bands out into pages over the datasets it names and
// evaluates the memos' expressions and aggregates. Raises ReportError before
// anything is returned, so a report is never shown half-built.
PreparedReport layoutReport(const ReportTemplate &templ, const DatasetLookup &datasets, const QLocale &locale,
                            const QDateTime &now = QDateTime::currentDateTime());

} // namespace report
