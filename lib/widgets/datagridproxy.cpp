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

// Numbers and date-times as one number that orders like the value, without
// time-zone work.
double numberKey(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return double(dt.date().toJulianDay()) * 86400000.0 + dt.time().msecsSinceStartOfDay();
    }
    case QMetaType::QDate:
        return double(v.toDate().toJulianDay()) * 86400000.0;
    case QMetaType::QTime:
        return v.toTime().msecsSinceStartOfDay();
    default:
        // Only an order: money's distinct values stay distinct as doubles.
        if (dbvalue::isDecimal(v.metaType())) {
            const data::Decimal d = v.value<data::Decimal>();
            return double(d.units()) / std::pow(10.0, d.scale());
        }
        return v.toDouble();
    }
}

QCollator textCollator()
{
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

int threeWay(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

GridProxy::GridProxy(QObject *parent) : QAbstractProxyModel(parent) {}

void GridProxy::setSource(DatasetModel *source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    beginResetModel();
    source_ = source;
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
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
    filters_.assign(size_t(source ? source->columnCount() : 0), Filter{});
    sortKeys_.clear();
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
    if (source_->isPending(row))
        return true; // the row being typed stays in sight whatever the filters say
    for (size_t c = 0; c < filters_.size(); ++c) {
        const Filter &f = filters_[c];
        if (f.text.isEmpty())
            continue;
        if (f.exact ? source_->columnTexts(int(c))[size_t(row)] != f.text
                    : !source_->foldedTexts(int(c))[size_t(row)].contains(f.needle))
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
        if (va.isNull() || vb.isNull())
            c = int(!va.isNull()) - int(!vb.isNull());
        else if (source_->kind(k.column) == DatasetModel::Kind::Text)
            c = collator.compare(va.toString(), vb.toString());
        else
            c = threeWay(numberKey(va), numberKey(vb));
        if (c != 0)
            return k.order == Qt::DescendingOrder ? -c : c;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

void GridProxy::sortRows()
{
    const int n = source_ ? source_->rowCount() : 0;
    order_.resize(size_t(n));
    std::iota(order_.begin(), order_.end(), 0);
    if (sortKeys_.empty() || n < 2)
        return;

    // Keys extracted once: comparing variants or strings in the sort itself
    // would be far slower.
    struct Key {
        bool text = false;
        bool descending = false;
        std::vector<double> numbers;
        std::vector<QCollatorSortKey> texts;
        std::vector<char> nulls;
    };
    const QCollator collator = textCollator();
    std::vector<Key> keys;
    for (const SortKey &sk : sortKeys_) {
        Key key;
        key.descending = sk.order == Qt::DescendingOrder;
        key.text = source_->kind(sk.column) == DatasetModel::Kind::Text;
        key.nulls.resize(size_t(n));
        if (key.text)
            key.texts.reserve(size_t(n));
        else
            key.numbers.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
            const QVariant v = source_->value(r, sk.column);
            key.nulls[size_t(r)] = v.isNull();
            if (key.text)
                key.texts.push_back(collator.sortKey(v.toString()));
            else
                key.numbers[size_t(r)] = numberKey(v);
        }
        keys.push_back(std::move(key));
    }
    auto less = [&keys](int a, int b) {
        for (const Key &k : keys) {
            int c = 0;
            if (k.nulls[size_t(a)] || k.nulls[size_t(b)])
                c = int(!k.nulls[size_t(a)]) - int(!k.nulls[size_t(b)]);
            else if (k.text)
                c = k.texts[size_t(a)].compare(k.texts[size_t(b)]);
            else
                c = threeWay(k.numbers[size_t(a)], k.numbers[size_t(b)]);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    };
    // A row being inserted stays last.
    const data::Dataset *ds = source_->dataset();
    const bool newRow = ds && ds->state() == data::DatasetState::Insert && source_->isPending(n - 1);
    std::stable_sort(order_.begin(), newRow ? order_.end() - 1 : order_.end(), less);
}

void GridProxy::filterRows()
{
    struct Active {
        const std::vector<QString> *cells;
        const Filter *filter;
    };
    std::vector<Active> active;
    for (size_t c = 0; c < filters_.size(); ++c) {
        const Filter &f = filters_[c];
        if (!f.text.isEmpty())
            active.push_back({f.exact ? &source_->columnTexts(int(c)) : &source_->foldedTexts(int(c)), &f});
    }
    if (active.empty()) {
        shown_ = order_;
    } else {
        shown_.clear();
        for (int r : order_) {
            bool pass = true;
            for (const Active &a : active) {
                const QString &cell = (*a.cells)[size_t(r)];
                if (a.filter->exact ? cell != a.filter->text : !cell.contains(a.filter->needle)) {
                    pass = false;
                    break;
                }
            }
            if (pass || source_->isPending(r))
                shown_.push_back(r);
        }
    }
    indexShown();
}

void GridProxy::indexShown()
{
    shownOf_.assign(order_.size(), -1);
    for (size_t i = 0; i < shown_.size(); ++i)
        shownOf_[size_t(shown_[i])] = int(i);
}

void GridProxy::rebuild()
{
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
    if (f.text == text && f.exact == exact)
        return;
    f.text = text;
    f.needle = text.toCaseFolded();
    f.exact = exact;
    const QScopedValueRollback guard(changing_, changing_ + 1);
    beginResetModel();
    filterRows();
    endResetModel();
}

void GridProxy::sourceReset()
{
    const int columns = source_ ? source_->columnCount() : 0;
    if (filters_.size() != size_t(columns)) {
        filters_.assign(size_t(columns), Filter{});
        sortKeys_.clear();
    }
    sortRows();
    filterRows();
    endResetModel();
    --changing_;
}

// Rows come one at a time, appended: the new row shows last until it is posted.
void GridProxy::sourceRowsInserted(const QModelIndex &, int first, int last)
{
    const QScopedValueRollback guard(changing_, changing_ + 1);
    const int count = last - first + 1;
    for (int &r : order_)
        r += r >= first ? count : 0;
    for (int &r : shown_)
        r += r >= first ? count : 0;
    for (int r = first; r <= last; ++r) {
        order_.push_back(r);
        indexShown();
        if (!passes(r))
            continue;
        const int at = int(shown_.size());
        beginInsertRows({}, at, at);
        shown_.push_back(r);
        indexShown();
        endInsertRows();
        if (!source_->isPending(r) && active())
            place(r);
    }
}

void GridProxy::sourceRowsRemoved(const QModelIndex &, int first, int last)
{
    const QScopedValueRollback guard(changing_, changing_ + 1);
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
        if (!source_->isPending(row) && active())
            place(row);
        const int at = shownRow(row);
        if (at >= 0)
            emit dataChanged(index(at, topLeft.column()), index(at, bottomRight.column()), roles);
    }
}

} // namespace ui
