#pragma once

#include "prepared.h"
#include "reportdataset.h"
#include "reporttemplate.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace report {

// The report object: one loaded template, the datasets it may read by their
// user names, and the pages of its last run.
class Report {
public:
    // Empties the report first; a missing file leaves it empty and is not an
    // error (false). A file that is not a template raises ReportError.
    bool loadFromFile(const QString &path);
    void clear();
    bool isEmpty() const { return template_.isEmpty(); }
    // The file the last load asked for, found or not.
    const QString &fileName() const { return fileName_; }

    // By name, without regard to case; nullptr when there is none.
    ReportObject *findObject(const QString &name) { return template_.findObject(name); }
    // Sets the whole text of a text object; the text is shown literally.
    // Raises ReportError naming the missing template or object.
    void setText(const QString &objectName, const QString &text);

    // The report does not own its datasets.
    void addDataset(ReportDataset *dataset);
    ReportDataset *findDataset(const QString &userName) const;

    // The locale numbers and dates are shown in; the default locale of the
    // moment of preparing unless one is set.
    void setLocale(const QLocale &locale) { locale_ = locale; }
    QLocale locale() const { return locale_.value_or(QLocale()); }

    // Discards the pages of the previous run and lays the report out again.
    // Raises ReportError (nothing half-built is kept).
    void prepare();
    const PreparedReport &prepared() const { return prepared_; }
    PreparedReport &prepared() { return prepared_; }

    ReportTemplate &reportTemplate() { return template_; }

private:
    [[noreturn]] void missingTemplate() const;

    QString fileName_;
    ReportTemplate template_;
    std::vector<ReportDataset *> datasets_;
    std::optional<QLocale> locale_;
    PreparedReport prepared_;
};

} // namespace report
