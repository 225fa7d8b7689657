#pragma once

#include "datagridcolumn.h"

#include "dataset.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QPointer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QCollator;

namespace ui {

// The display texts of one column in compact form: each distinct text once,
// as UTF-8 in one arena with its case-folded form beside it (when folding
// changes it), and for each row the number of its text. A filter tests each
// distinct text once; a sort ranks the distinct texts once.
class ColumnTexts {
public:
    int distinctCount() const { return int(spans_.size()); }
    quint32 idOf(int row) const { return ids_[size_t(row)]; }
    const std::vector<quint32> &ids() const { return ids_; }
    std::string_view text(quint32 id) const { return view(spans_[id].text); }
    std::string_view folded(quint32 id) const { return view(spans_[id].folded); }
    QString qtext(quint32 id) const;
    // The number of the text, added when it is new.
    quint32 intern(std::string_view utf8);
    // The number of the text, -1 when no row has ever had it.
    qint64 find(std::string_view utf8) const;

    void clear();
    void reserveRows(size_t rows) { ids_.reserve(rows); }
    void appendRow(quint32 id) { ids_.push_back(id); }
    void insertRow(int row, quint32 id) { ids_.insert(ids_.begin() + row, id); }
    void removeRow(int row) { ids_.erase(ids_.begin() + row); }
    void setRow(int row, quint32 id) { ids_[size_t(row)] = id; }

    // Each distinct text's place in the collation order, 1 and up, equal for
    // texts the collation holds equal; new texts are placed among the ranked ones.
    const std::vector<quint32> &ranks(const QCollator &collator);
    quint32 rankCount() const { return rankCount_; }

    size_t bytes() const;

    // Case folding as QString::toCaseFolded, on UTF-8.
    static void fold(std::string_view utf8, std::string &out);

private:
    struct Span {
        quint64 start;
        quint32 size;
    };
    struct Entry {
        Span text;
        Span folded;
    };
    std::string_view view(Span s) const { return {arena_.data() + s.start, s.size}; }
    Span put(std::string_view bytes);
    void rehash(size_t size);

    std::vector<quint32> ids_;     // per row
    std::vector<Entry> spans_;     // per distinct text
    std::vector<quint32> hashes_;  // per distinct text
    std::vector<quint32> slots_;   // open addressing: distinct text + 1, 0 empty
    std::string arena_;
    std::string scratch_;
    // Ranks: the distinct texts in collation order, whether each equals the one before.
    std::vector<quint32> sorted_;
    std::vector<char> tie_;
    std::vector<quint32> rank_;
    quint32 rankCount_ = 0;
    size_t ranked_ = 0;
};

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
    bool isNull(int row, int column) const;
    QString displayText(int row, int column) const;
    // The display texts of every row in compact form, built the first time a
    // filter, a sort or a list needs them and kept up to date cell by cell.
    const ColumnTexts &texts(int column) const;
    // The display texts of every row as strings (for a short list).
    std::vector<QString> columnTexts(int column) const;
    QStringList distinctValues(int column) const;

    // The sort key of every row: 0 for NULL, then 1..sortRankCount() in the
    // column's order (texts by the Russian collation ignoring case, numbers
    // and date-times by value), equal values equal. Prepared once per column
    // and reused until a value of the column changes.
    const std::vector<quint32> &sortRanks(int column) const;
    quint32 sortRankCount(int column) const;
    // Numbers and date-times as one number that orders like the value.
    static double numberKey(const QVariant &v);

    // The row being edited or inserted: it keeps its place until it is posted
    // or dropped.
    bool isPending(int row) const { return row >= 0 && row == pendingRow_; }

    // The grid's own look, what the callback starts from.
    void setCellLook(const QFont &font, const QColor &background, const QColor &foreground);
    void setCellParamsProvider(CellParamsProvider provider) { provider_ = std::move(provider); }
    CellParams cellParams(int row, int column) const;

private:
    struct Cache {
        ColumnTexts texts;
        bool valid = false;
        std::vector<quint32> ranks; // per row, see sortRanks()
        quint32 rankCount = 0;
        bool ranksValid = false;
    };

    int fieldOf(int column) const { return fields_[size_t(column)]; }
    QString format(const QVariant &value, int column) const;
    quint32 textId(int row, int column) const;
    bool storedCompact(int row, int field) const;
    void buildCache(int column) const;
    void buildRanks(int column) const;
    void recache(int row, int column);
    void forgetRanks(int column) { cache_[size_t(column)].ranksValid = false; }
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
