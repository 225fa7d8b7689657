#pragma once

#include "datagridcolumn.h"

#include "dataset.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QPointer>
#include <functional>
#include <vector>

namespace ui {

// The rows a data grid shows: the dataset's rows, sorted and filtered, by
// index only. Display texts are cached per column so that filtering and
// sorting 100,000 rows stays a linear scan. The grid forwards the dataset's
// signals here so that it can tell its own moves from the model's.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using CellParamsProvider = std::function<void(const GridColumn &, int datasetRow, CellParams &)>;
    struct SortKey {
        int column;
        Qt::SortOrder order;
        bool operator==(const SortKey &) const = default;
    };
    // True when the cell's background or foreground came from the callback.
    static constexpr int CustomBackgroundRole = Qt::UserRole + 1;
    static constexpr int CustomForegroundRole = Qt::UserRole + 2;

    explicit DatasetModel(QObject *parent = nullptr);

    void setDataset(data::Dataset *dataset);
    data::Dataset *dataset() const { return dataset_; }

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return columns_; }
    GridColumn &column(int c) { return columns_[c]; }
    const GridColumn &column(int c) const { return columns_[c]; }
    int findColumn(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int datasetRow(int shownRow) const;
    int shownRow(int datasetRow) const; // -1 when filtered out
    int shownRowCount() const { return int(shown_.size()); }
    QString displayText(int datasetRow, int column) const;
    // The display texts of every loaded row, by dataset row.
    const std::vector<QString> &columnTexts(int column) const;

    void setSortKeys(const std::vector<SortKey> &keys);
    const std::vector<SortKey> &sortKeys() const { return sortKeys_; }

    // Contains (case-insensitive) or, when exact, equals the display text.
    void setFilter(int column, const QString &text, bool exact);
    QString filterText(int column) const { return filters_[size_t(column)].text; }
    bool filterExact(int column) const { return filters_[size_t(column)].exact; }
    QStringList distinctValues(int column) const;

    // The grid's own look, what the callback starts from.
    void setCellLook(const QFont &font, const QColor &background, const QColor &foreground);
    void setCellParamsProvider(CellParamsProvider provider) { provider_ = std::move(provider); }
    CellParams cellParams(int shownRow, int column) const;

    // The dataset's events, forwarded by the grid.
    void reload();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);

private:
    struct Filter {
        QString text;
        QString needle; // case-folded text
        bool exact = false;
    };
    struct Cache {
        std::vector<QString> texts;
        std::vector<QString> folded;
        bool valid = false;
    };

    int pendingRow() const;
    int fieldOf(int column) const { return fields_[size_t(column)]; }
    QString format(const QVariant &value, int column) const;
    void resolveFields();
    void buildCaches();
    void cacheRow(int row, bool inserted);
    void sortRows();
    void filterRows();
    void indexShown();
    void rebuild();
    void load();

    QPointer<data::Dataset> dataset_;
    QList<GridColumn> columns_;
    std::vector<int> fields_;        // dataset field of each column, -1 when missing
    std::vector<int> numeric_;       // per column: 1 numbers, 2 date-times, 0 texts
    mutable std::vector<Cache> cache_;
    std::vector<int> order_;         // every dataset row, sorted
    std::vector<int> shown_;         // the rows that pass the filters, in order
    std::vector<int> shownOf_;       // dataset row -> shown row or -1
    std::vector<SortKey> sortKeys_;
    std::vector<Filter> filters_;
    QLocale locale_;
    QFont font_;
    QColor background_;
    QColor foreground_;
    CellParamsProvider provider_;
};

} // namespace ui
