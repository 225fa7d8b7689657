#include "reportdatasets.h"

#include "dataset.h"
#include "decimal.h"

void DatasetReportSource::open()
{
    if (!dataset_.isOpen())
        dataset_.open();
}

QStringList DatasetReportSource::fieldNames() const
{
    QStringList names;
    for (const data::Field &f : dataset_.fields())
        names << f.name;
    return names;
}

int DatasetReportSource::rowCount() const
{
    return dataset_.isOpen() ? dataset_.rowCount() : 0;
}

QVariant DatasetReportSource::value(int row, int field) const
{
    return dataset_.value(row, field);
}

int DatasetReportSource::fieldScale(int field) const
{
    const data::Field f = dataset_.fields().value(field);
    return f.type == QMetaType::fromType<data::Decimal>() ? f.scale : 0;
}

void ShownRowsReportSource::open()
{
    DatasetReportSource::open();
    rows_ = shown_.rows ? shown_.rows() : std::vector<int>();
    fieldShown_.clear();
    for (const data::Field &f : dataset_.fields())
        fieldShown_.push_back(!shown_.fieldShown || shown_.fieldShown(f.name));
}

QVariant ShownRowsReportSource::value(int row, int field) const
{
    if (size_t(field) < fieldShown_.size() && !fieldShown_[size_t(field)])
        return {};
    return dataset_.value(rows_[size_t(row)], field);
}

QStringList ShownRowsReportSource::hiddenFields() const
{
    QStringList hidden;
    if (shown_.fieldShown)
        for (const data::Field &f : dataset_.fields())
            if (!shown_.fieldShown(f.name))
                hidden << f.name;
    return hidden;
}
