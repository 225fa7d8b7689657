#pragma once

#include <QAbstractProxyModel>
#include <QPointer>
#include <string>
#include <vector>

namespace ui {

class DatasetModel;

// The rows a data grid shows: the dataset model's rows filtered and sorted,
// by index only. A filter tests each distinct text of its column once and
// then only looks rows up; a filter that narrows the previous one (more
// text typed) looks only at the rows shown. A sort orders rows by the
// column's prepared ranks (counting sorts, no comparisons). A row that
// changes is placed again by itself (moved, dropped or let in); the row
// being typed keeps its place and stays in sight until it is posted or dropped.
class GridProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    struct SortKey {
        int column;
        Qt::SortOrder order;
        bool operator==(const SortKey &) const = default;
    };

    explicit GridProxy(QObject *parent = nullptr);

    void setSource(DatasetModel *source);
    DatasetModel *source() const { return source_; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int sourceRow(int shownRow) const;
    int shownRow(int sourceRow) const; // -1 when filtered out

    void setSortKeys(const std::vector<SortKey> &keys);
    const std::vector<SortKey> &sortKeys() const { return sortKeys_; }

    // Contains (case-insensitive) or, when exact, equals the display text.
    void setFilter(int column, const QString &text, bool exact);
    QString filterText(int column) const;
    bool filterExact(int column) const;

    // True while rows are being added, removed, moved or reset: the view's
    // cursor moves then are the model's doing, not the user's.
    bool isChanging() const { return changing_ > 0; }

signals:
    // A changed row no longer passes the filters and left the shown rows,
    // from where it stood.
    void rowFilteredOut(int sourceRow, int formerShownRow);

private:
    struct Filter {
        QString text;
        QString needle; // case-folded text
        bool exact = false;
        std::string bytes; // UTF-8 of the text (exact) or of the needle
        // The distinct texts of the column that passed when last tested, and
        // how many distinct texts there were then.
        std::vector<quint32> matched;
        size_t tested = 0;
    };

    bool active() const;
    bool passes(int sourceRow) const;
    int compareRows(int a, int b) const;
    void sortRows();
    void filterRows();
    // One byte per distinct text of the column: 1 when it passes the
    // filter. With `narrowing`, only the texts that passed before are tested.
    std::vector<char> matchTable(int column, bool narrowing);
    void narrowRows(int column);
    void indexShown();
    void rebuild();
    void place(int sourceRow);

    void sourceReset();
    void sourceRowsInserted(const QModelIndex &, int first, int last);
    void sourceRowsRemoved(const QModelIndex &, int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    QPointer<DatasetModel> source_;
    std::vector<int> order_;   // every source row, sorted; pending new rows last
    std::vector<int> shown_;   // the rows that pass the filters, in order
    std::vector<int> shownOf_; // source row -> shown row or -1
    std::vector<SortKey> sortKeys_;
    std::vector<Filter> filters_;
    int changing_ = 0;
};

} // namespace ui
