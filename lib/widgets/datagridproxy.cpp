/*
 * Presents a DatasetModel's rows to a grid as one flat list, filtered and sorted. order_ holds
 * every source row in sort order, shown_ the subset that passes the filters in that order, and
 * shownOf_ maps each source row back to its shown position; indexShown must run whenever shown_
 * changes outside narrowRows. Full rebuilds (new source, new sort keys, source reset) run sortRows
 * before filterRows inside a model reset. Single-row inserts, removals and edits patch the three
 * vectors in place and emit insert, remove or move signals, with place() finding a row's new spot
 * by compareRows. changing_ counts the updates under way so isChanging can tell model moves from
 * user moves.
 */
#include "datagridproxy.h"

#include "datagridmodel.h"
#include "decimal.h"
#include "fieldvalue.h"

#include <QCollator>
#include <QDateTime>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

namespace {

QCollator textCollator()
{
    // Built once, as a function-local static in compareRows, and shared by every comparison.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

int threeWay(double a, double b)
{
    // NaN compares neither less nor greater, so it yields 0 and ties with any number.
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::string utf8Of(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

bool containsBytes(std::string_view hay, const std::string &needle)
{
    // The size check skips the search when the needle cannot fit; an empty needle matches any
    // text.
    return hay.size() >= needle.size() && hay.find(needle) != std::string_view::npos;
}

} // namespace

GridProxy::GridProxy(QObject *parent) : QAbstractProxyModel(parent) {}

void GridProxy::setSource(DatasetModel *source)
{
    // Drops every connection from the old source to this proxy so its signals no longer touch the
    // vectors.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    beginResetModel();
    source_ = source;
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // The reset opened here is closed by sourceReset, which also undoes this increment of
        // changing_, so both source signals must arrive as a pair.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            ++changing_;
            beginResetModel();
        });
        connect(source, &QAbstractItemModel::modelReset, this, &GridProxy::sourceReset);
        connect(source, &QAbstractItemModel::rowsInserted, this, &GridProxy::sourceRowsInserted);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &GridProxy::sourceRowsRemoved);
        connect(source, &QAbstractItemModel::dataChanged, this, &GridProxy::sourceDataChanged);
        connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }
    // One empty filter per column; filters and sort keys never survive a change of source.
    filters_.assign(size_t(source ? source->columnCount() : 0), Filter{});
    sortKeys_.clear();
    // filterRows reads order_, so the sort must come first.
    sortRows();
    filterRows();
    endResetModel();
}

QModelIndex GridProxy::index(int row, int column, const QModelIndex &parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex GridProxy::parent(const QModelIndex &) const
{
    return {};
}

int GridProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int GridProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !source_ ? 0 : source_->columnCount();
}

QModelIndex GridProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    // sourceRow gives -1 outside shown_, which turns into an invalid index.
    const int row = proxyIndex.isValid() ? sourceRow(proxyIndex.row()) : -1;
    return row >= 0 ? source_->index(row, proxyIndex.column()) : QModelIndex();
}

QModelIndex GridProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    const int row = sourceIndex.isValid() ? shownRow(sourceIndex.row()) : -1;
    return row >= 0 ? index(row, sourceIndex.column()) : QModelIndex();
}

void GridProxy::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    const QModelIndex source = mapToSource(index);
    if (source.isValid()) {
        source_->multiData(source, roleDataSpan);
        return;
    }
    // A proxy index with no source row answers every requested role with empty data.
    for (QModelRoleData &rd : roleDataSpan)
        rd.clearData();
}

QVariant GridProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    return orientation == Qt::Horizontal && source_ ? source_->headerData(section, orientation, role) : QVariant();
}

int GridProxy::sourceRow(int shownRow) const
{
    return shownRow >= 0 && size_t(shownRow) < shown_.size() ? shown_[size_t(shownRow)] : -1;
}

int GridProxy::shownRow(int sourceRow) const
{
    return sourceRow >= 0 && size_t(sourceRow) < shownOf_.size() ? shownOf_[size_t(sourceRow)] : -1;
}

QString GridProxy::filterText(int column) const
{
    return column >= 0 && size_t(column) < filters_.size() ? filters_[size_t(column)].text : QString();
}

bool GridProxy::filterExact(int column) const
{
    return column >= 0 && size_t(column) < filters_.size() && filters_[size_t(column)].exact;
}

bool GridProxy::active() const
{
    if (!sortKeys_.empty())
        return true;
    return std::any_of(filters_.begin(), filters_.end(), [](const Filter &f) { return !f.text.isEmpty(); });
}

bool GridProxy::passes(int row) const
{
    // A filter compares the id of the row's distinct text: exact compares raw bytes, otherwise the
    // folded text must contain the folded needle's bytes.
    if (source_->isPending(row))
        return true; // the row being typed stays in sight whatever the filters say
    for (size_t c = 0; c < filters_.size(); ++c) {
        const Filter &f = filters_[c];
        if (f.text.isEmpty())
            continue;
        const ColumnTexts &texts = source_->texts(int(c));
        const quint32 id = texts.idOf(row);
        if (f.exact ? texts.text(id) != f.bytes : !containsBytes(texts.folded(id), f.bytes))
            return false;
    }
    return true;
}

// The order the full sort gives: the keys, NULL first, then the dataset's own order.
int GridProxy::compareRows(int a, int b) const
{
    static const QCollator collator = textCollator();
    for (const SortKey &k : sortKeys_) {
        const QVariant va = source_->value(a, k.column);
        const QVariant vb = source_->value(b, k.column);
        int c = 0;
        // A NULL value sorts before any other value: with va NULL and vb not, c is 0 - 1 = -1; two
        // NULLs tie and fall through to the next key.
        if (va.isNull() || vb.isNull())
            c = int(!va.isNull()) - int(!vb.isNull());
        else if (source_->kind(k.column) == DatasetModel::Kind::Text)
            c = collator.compare(va.toString(), vb.toString());
        else
            c = threeWay(DatasetModel::numberKey(va), DatasetModel::numberKey(vb));
        if (c != 0)
            return k.order == Qt::DescendingOrder ? -c : c;
    }
    // The row-index tie-break makes the order total and equal to what the stable counting sort in
    // sortRows produces.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Stable counting sorts by each key's ranks, the last key first: equal keys
// keep the dataset's order, NULL comes first ascending and last descending.
void GridProxy::sortRows()
{
    const int n = source_ ? source_->rowCount() : 0;
    order_.resize(size_t(n));
    // Starts from the dataset order, which is also the result when there are no sort keys.
    std::iota(order_.begin(), order_.end(), 0);
    if (sortKeys_.empty() || n < 2)
        return;
    // A row being inserted stays last.
    const data::Dataset *ds = source_->dataset();
    // With m = n - 1 the pending row, left at index n - 1 by iota, is never touched by the passes.
    const bool newRow = ds && ds->state() == data::DatasetState::Insert && source_->isPending(n - 1);
    const size_t m = size_t(newRow ? n - 1 : n);
    std::vector<int> next(m);
    std::vector<quint32> count;
    for (auto k = sortKeys_.rbegin(); k != sortKeys_.rend(); ++k) {
        const std::vector<quint32> &ranks = source_->sortRanks(k->column);
        const quint32 top = source_->sortRankCount(k->column);
        const bool descending = k->order == Qt::DescendingOrder;
        // The +2 slots fit ranks 0..top shifted by one; descending maps rank r to top - r and rank
        // 0 to top, so with top = 3 ranks 1, 2, 3 go to buckets 2, 1, 0 and rank 0 to bucket 3,
        // last.
        count.assign(size_t(top) + 2, 0);
        for (size_t i = 0; i < m; ++i) {
            const quint32 r = ranks[size_t(order_[i])];
            ++count[size_t(descending ? (r == 0 ? top : top - r) : r) + 1];
        }
        // After the prefix sum, count[b] is the first output slot of bucket b.
        for (size_t b = 1; b < count.size(); ++b)
            count[b] += count[b - 1];
        for (size_t i = 0; i < m; ++i) {
            const int row = order_[i];
            const quint32 r = ranks[size_t(row)];
            // Scattering in the current order keeps ties stable; as the last key is sorted first,
            // earlier keys decide and later ones only break their ties.
            next[count[size_t(descending ? (r == 0 ? top : top - r) : r)]++] = row;
        }
        // Only the first m entries are overwritten, so the pending row stays last.
        std::copy(next.begin(), next.end(), order_.begin());
    }
}

std::vector<char> GridProxy::matchTable(int column, bool narrowing)
{
    Filter &f = filters_[size_t(column)];
    const ColumnTexts &texts = source_->texts(column);
    const size_t distinct = size_t(texts.distinctCount());
    std::vector<char> match(distinct, 0);
    std::vector<quint32> passed;
    const auto test = [&](quint32 id) {
        if (f.exact ? texts.text(id) == f.bytes : containsBytes(texts.folded(id), f.bytes)) {
            match[id] = 1;
            passed.push_back(id);
        }
    };
    // An exact filter can match at most one distinct text, found directly instead of scanned.
    if (f.exact) {
        const qint64 id = texts.find(f.bytes);
        if (id >= 0)
            test(quint32(id));
    } else if (narrowing) {
        // Narrowing retests only texts that passed last time plus the distinct texts added since
        // f.tested; anything that failed before cannot pass a longer needle.
        for (const quint32 id : f.matched)
            test(id);
        for (size_t id = f.tested; id < distinct; ++id)
            test(quint32(id));
    } else {
        for (size_t id = 0; id < distinct; ++id)
            test(quint32(id));
    }
    // Saved so the next narrowing call can start from this result.
    f.matched = std::move(passed);
    f.tested = distinct;
    return match;
}

void GridProxy::filterRows()
{
    struct Active {
        const std::vector<quint32> *ids;
        // ids maps each source row to its distinct-text id, so a row's test is match[ids[row]]
        // with no string work.
        std::vector<char> match;
    };
    std::vector<Active> active;
    for (size_t c = 0; c < filters_.size(); ++c)
        if (!filters_[c].text.isEmpty())
            active.push_back({&source_->texts(int(c)).ids(), matchTable(int(c), false)});
    if (active.empty()) {
        shown_ = order_;
    } else {
        shown_.clear();
        // Walking order_ keeps shown_ in sort order; a pending row is kept even when it fails.
        for (int r : order_) {
            bool pass = true;
            for (const Active &a : active)
                if (!a.match[(*a.ids)[size_t(r)]]) {
                    pass = false;
                    break;
                }
            if (pass || source_->isPending(r))
                shown_.push_back(r);
        }
    }
    indexShown();
}

// The filter of `column` became narrower: the rows shown now are the only
// ones that can still pass, and only its own test needs repeating.
void GridProxy::narrowRows(int column)
{
    const std::vector<char> match = matchTable(column, true);
    const std::vector<quint32> &ids = source_->texts(column).ids();
    std::vector<int> kept;
    kept.reserve(shown_.size());
    // shownOf_ is updated here directly: rows that drop out get -1, the rest their new position,
    // and rows already hidden keep -1.
    for (int r : shown_) {
        if (!match[ids[size_t(r)]] && !source_->isPending(r)) {
            shownOf_[size_t(r)] = -1;
            continue;
        }
        shownOf_[size_t(r)] = int(kept.size());
        kept.push_back(r);
    }
    shown_ = std::move(kept);
}

void GridProxy::indexShown()
{
    shownOf_.assign(order_.size(), -1);
    for (size_t i = 0; i < shown_.size(); ++i)
        shownOf_[size_t(shown_[i])] = int(i);
}

void GridProxy::rebuild()
{
    // The rollback restores changing_ on every exit from the scope.
    const QScopedValueRollback guard(changing_, changing_ + 1);
    beginResetModel();
    sortRows();
    filterRows();
    endResetModel();
}

void GridProxy::setSortKeys(const std::vector<SortKey> &keys)
{
    sortKeys_ = keys;
    rebuild();
}

void GridProxy::setFilter(int column, const QString &text, bool exact)
{
    if (column < 0 || size_t(column) >= filters_.size())
        return;
    Filter &f = filters_[size_t(column)];
    // An unchanged filter returns without resetting the model.
    if (f.text == text && f.exact == exact)
        return;
    const QString needle = text.toCaseFolded();
    // Narrower: no filter before, or more of the same text typed.
    const bool narrower = !text.isEmpty()
                          && (f.text.isEmpty() || (!exact && !f.exact && needle.contains(f.needle)));
    const bool wasEmpty = f.text.isEmpty();
    f.text = text;
    f.needle = needle;
    f.exact = exact;
    f.bytes = utf8Of(exact ? text : needle);
    // Coming from no filter there is no previous match list, so tested = 0 makes the narrowing
    // scan every distinct text.
    if (wasEmpty) {
        f.matched.clear();
        f.tested = 0;
    }
    const QScopedValueRollback guard(changing_, changing_ + 1);
    beginResetModel();
    if (narrower && source_)
        narrowRows(column);
    else
        filterRows();
    endResetModel();
}

void GridProxy::sourceReset()
{
    const int columns = source_ ? source_->columnCount() : 0;
    // Filters and sort keys survive a reset only when the column count is unchanged.
    if (filters_.size() != size_t(columns)) {
        filters_.assign(size_t(columns), Filter{});
        sortKeys_.clear();
    }
    sortRows();
    filterRows();
    endResetModel();
    // Pairs with the increment made when the source announced the reset.
    --changing_;
}

// Rows come one at a time, appended: the new row shows last until it is posted.
void GridProxy::sourceRowsInserted(const QModelIndex &, int first, int last)
{
    const QScopedValueRollback guard(changing_, changing_ + 1);
    const int count = last - first + 1;
    // Rows at or after the insertion point move down by count before the new rows are added.
    for (int &r : order_)
        r += r >= first ? count : 0;
    for (int &r : shown_)
        r += r >= first ? count : 0;
    for (int r = first; r <= last; ++r) {
        order_.push_back(r);
        // indexShown grows shownOf_ to cover the new row even when it stays hidden.
        indexShown();
        if (!passes(r))
            continue;
        const int at = int(shown_.size());
        beginInsertRows({}, at, at);
        shown_.push_back(r);
        indexShown();
        endInsertRows();
        // Each new row first goes to the end, then place() moves it to its sorted spot unless it
        // is pending or no sort or filter is active.
        if (!source_->isPending(r) && active())
            place(r);
    }
}

void GridProxy::sourceRowsRemoved(const QModelIndex &, int first, int last)
{
    const QScopedValueRollback guard(changing_, changing_ + 1);
    // Going from last to first means the index shift after each removal never touches a row still
    // to be removed.
    for (int row = last; row >= first; --row) {
        const int at = shownRow(row);
        if (at >= 0)
            beginRemoveRows({}, at, at);
        std::erase(order_, row);
        std::erase(shown_, row);
        for (int &r : order_)
            r -= r > row ? 1 : 0;
        for (int &r : shown_)
            r -= r > row ? 1 : 0;
        indexShown();
        if (at >= 0)
            endRemoveRows();
    }
}

// A row that changed outside typing takes the place its new values give it.
void GridProxy::place(int row)
{
    const QScopedValueRollback guard(changing_, changing_ + 1);
    const int at = shownRow(row);
    std::erase(order_, row);
    auto end = order_.end();
    const data::Dataset *ds = source_->dataset();
    // The lower_bound below relies on order_ staying sorted by compareRows; a pending last row is
    // excluded from the search.
    if (end != order_.begin() && ds && ds->state() == data::DatasetState::Insert && source_->isPending(*(end - 1)))
        --end; // the row being inserted stays last
    const auto pos = std::lower_bound(order_.begin(), end, row, [this](int x, int r) { return compareRows(x, r) < 0; });
    const auto offset = pos - order_.begin();
    order_.insert(pos, row);

    const bool pass = passes(row);
    int newAt = 0;
    if (pass)
        for (qsizetype i = 0; i < offset; ++i)
            newAt += shownOf_[size_t(order_[size_t(i)])] >= 0 ? 1 : 0;

    if (at >= 0 && pass) {
        if (newAt == at)
            return;
        // Qt's destination is counted before removal: moving from 2 down to 5 passes 6, moving up
        // passes newAt as is.
        beginMoveRows({}, at, at, {}, newAt > at ? newAt + 1 : newAt);
        shown_.erase(shown_.begin() + at);
        shown_.insert(shown_.begin() + newAt, row);
        indexShown();
        endMoveRows();
    } else if (at >= 0) {
        beginRemoveRows({}, at, at);
        shown_.erase(shown_.begin() + at);
        indexShown();
        endRemoveRows();
        // Emitted after the removal, with the shown position the row had.
        emit rowFilteredOut(row, at);
    } else if (pass) {
        beginInsertRows({}, newAt, newAt);
        shown_.insert(shown_.begin() + newAt, row);
        indexShown();
        endInsertRows();
    }
}

void GridProxy::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // Placing first makes the dataChanged below use the row's new shown position; a row that
        // was filtered out gets none.
        if (!source_->isPending(row) && active())
            place(row);
        const int at = shownRow(row);
        if (at >= 0)
            emit dataChanged(index(at, topLeft.column()), index(at, bottomRight.column()), roles);
    }
}

} // namespace ui
