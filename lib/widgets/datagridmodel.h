#pragma once

#include "datagridcolumn.h"

#include "dataset.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QPointer>
#include <functional>
#include <vector>

namespace ui {

// The rows of one dataset in the dataset's own order, one column per declared
// grid column. It observes the dataset itself and reports exactly what
// changed: a typed value is one cell, a post or a cancel one row, an append
// or a removal one row inserted or removed, a reopen a reset.
//
// Display texts are cached per column the first time a filter, a sort or a
// list needs all of them, and kept up to date cell by cell afterwards.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using CellParamsProvider = std::function<void(const GridColumn &, int datasetRow, CellParams &)>;
    enum class Kind { Text, Number, Time };

    explicit DatasetModel(QObject *parent = nullptr);

    void setDataset(data::Dataset *dataset);
    data::Dataset *dataset() const { return dataset_; }

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return columns_; }
    GridColumn &column(int c) { return columns_[c]; }
    const GridColumn &column(int c) const { return columns_[c]; }
    int findColumn(const QString &field) const;
    Kind kind(int column) const { return kinds_[size_t(column)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Every role a painted cell needs from one call of the cell-parameters callback.
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The stored or typed value behind a cell; null for a column without a field.
    QVariant value(int row, int column) const;
    QString displayText(int row, int column) const;
    // The display texts of every row, as shown and case-folded.
    const std::vector<QString> &columnTexts(int column) const;
    const std::vector<QString> &foldedTexts(int column) const;
    QStringList distinctValues(int column) const;

    // The row being edited or inserted: it keeps its place until it is posted
    // or dropped.
    bool isPending(int row) const { return row >= 0 && row == pendingRow_; }

    // The grid's own look, what the callback starts from.
    void setCellLook(const QFont &font, const QColor &background, const QColor &foreground);
    void setCellParamsProvider(CellParamsProvider provider) { provider_ = std::move(provider); }
    CellParams cellParams(int row, int column) const;

private:
    struct Cache {
        std::vector<QString> texts;
        std::vector<QString> folded;
        bool valid = false;
    };

    int fieldOf(int column) const { return fields_[size_t(column)]; }
    QString format(const QVariant &value, int column) const;
    void buildCache(int column) const;
    void recache(int row, int column);
    void resolveFields();
    void connectDataset();

    // The dataset's events.
    void reload();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onFieldChanged(int field);
    void onStateChanged(data::DatasetState state);
    void rowDataChanged(int row);

    QPointer<data::Dataset> dataset_;
    QList<QMetaObject::Connection> connections_;
    QList<GridColumn> columns_;
    std::vector<int> fields_; // dataset field of each column, -1 when missing
    std::vector<Kind> kinds_;
    mutable std::vector<Cache> cache_;
    int rows_ = 0;            // rows as last reported to the views
    int pendingRow_ = -1;
    QLocale locale_;
    QFont font_;
    QColor background_;
    QColor foreground_;
    CellParamsProvider provider_;
};

} // namespace ui
