#pragma once

#include "reportdataset.h"

#include <functional>
#include <vector>

namespace data {
class Dataset;
}

// A dataset of the data module as the report engine sees it, under a user
// name. The engine reads rows by index: the dataset's current row, and with
// it every bound control, stays where it is. Money stays data::Decimal.
class DatasetReportSource : public report::ReportDataset {
public:
    DatasetReportSource(data::Dataset &dataset, QString userName) : dataset_(dataset), userName_(std::move(userName)) {}

    QString userName() const override { return userName_; }
    void open() override;
    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    int fieldScale(int field) const override;

protected:
    data::Dataset &dataset_;

private:
    QString userName_;
};

// The rows a view shows, in its order: which dataset rows, and whether a
// field's column is shown at all (a hidden column prints empty).
struct ShownRows {
    std::function<std::vector<int>()> rows;
    std::function<bool(const QString &field)> fieldShown;
};

// The register as the main window shows it: the rows its grid's filters let
// through, in the grid's sort order, taken afresh at every run.
class ShownRowsReportSource : public DatasetReportSource {
public:
    ShownRowsReportSource(data::Dataset &dataset, QString userName, ShownRows shown)
        : DatasetReportSource(dataset, std::move(userName)), shown_(std::move(shown)) {}

    void open() override;
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, int field) const override;
    // The fields the view hides now.
    QStringList hiddenFields() const;

private:
    ShownRows shown_;
    std::vector<int> rows_;
    std::vector<bool> fieldShown_;
};
