#pragma once

#include <QStringList>
#include <QVariant>
#include <vector>

namespace report {

// How the engine sees data: a user name, fields and rows. Values are
// data::Decimal (money), integers, doubles, QDate/QDateTime, text or null.
class ReportDataset {
public:
    virtual ~ReportDataset() = default;

    virtual QString userName() const = 0;
    // Opens a closed dataset; an open one is left as it is.
    virtual void open() = 0;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int field) const = 0;
    // Digits after the point of a money field, so that a total over no value
    // still shows them; 0 for other fields.
    virtual int fieldScale(int field) const
    {
        Q_UNUSED(field);
        return 0;
    }

    // Without regard to case; -1 when missing.
    int fieldIndex(const QString &name) const;
};

// Rows held in memory: for tests, benchmarks and fixed lists.
class RowsDataset : public ReportDataset {
public:
    RowsDataset(QString userName, QStringList fields, std::vector<QVariantList> rows = {})
        : userName_(std::move(userName)), fields_(std::move(fields)), rows_(std::move(rows)) {}

    QString userName() const override { return userName_; }
    void open() override { ++opens_; }
    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, int field) const override { return rows_[size_t(row)].value(field); }
    int fieldScale(int field) const override { return scales_.value(field); }

    void addRow(QVariantList row) { rows_.push_back(std::move(row)); }
    void setFieldScale(int field, int scale)
    {
        if (scales_.size() <= field)
            scales_.resize(field + 1);
        scales_[field] = scale;
    }
    int opens() const { return opens_; }

private:
    QString userName_;
    QStringList fields_;
    std::vector<QVariantList> rows_;
    QList<int> scales_;
    int opens_ = 0;
};

} // namespace report
