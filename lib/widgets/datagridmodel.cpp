#include "datagridmodel.h"

#include "decimal.h"
#include <cmath>

#include "fieldvalue.h"

#include "dataset.h"

#include <QBrush>
#include <QCollator>
#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <numeric>

namespace ui {

namespace {

enum Kind { TextKind = 0, NumberKind = 1, TimeKind = 2 };

Kind kindOf(const QMetaType &type)
{
    if (dbvalue::isNumeric(type))
        return NumberKind;
    switch (type.id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TimeKind;
    default:
        return TextKind;
    }
}

// Date-times as one number that orders like the value, without time-zone work.
double timeKey(const QVariant &v)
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

// Shares the text when folding changes nothing, which is most cells.
QString folded(const QString &text)
{
    QString f = text.toCaseFolded();
    return f == text ? text : f;
}

QCollator textCollator()
{
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(data::Dataset *dataset)
{
    dataset_ = dataset;
    reload();
}

void DatasetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    filters_.assign(size_t(columns_.size()), Filter{});
    sortKeys_.clear();
    load();
    endResetModel();
}

int DatasetModel::findColumn(const QString &field) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

int DatasetModel::datasetRow(int shownRow) const
{
    return shownRow >= 0 && size_t(shownRow) < shown_.size() ? shown_[size_t(shownRow)] : -1;
}

int DatasetModel::shownRow(int datasetRow) const
{
    return datasetRow >= 0 && size_t(datasetRow) < shownOf_.size() ? shownOf_[size_t(datasetRow)] : -1;
}

int DatasetModel::pendingRow() const
{
    if (!dataset_ || dataset_->state() != data::DatasetState::Insert)
        return -1;
    return dataset_->rowCount() - 1;
}

QString DatasetModel::format(const QVariant &value, int column) const
{
    if (value.isNull())
        return {};
    const int field = fieldOf(column);
    const QMetaType type = field >= 0 ? dataset_->fields()[field].type : value.metaType();
    const QString &fmt = columns_[column].displayFormat;
    if (!fmt.isEmpty()) {
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            return locale_.toString(value.toDateTime(), fmt);
        case QMetaType::QDate:
            return locale_.toString(value.toDate(), fmt);
        case QMetaType::QTime:
            return locale_.toString(value.toTime(), fmt);
        default:
            break;
        }
    }
    return dbvalue::format(value, type);
}

QString DatasetModel::displayText(int datasetRow, int column) const
{
    if (column < 0 || column >= columns_.size() || !dataset_ || datasetRow < 0)
        return {};
    const Cache &cache = cache_[size_t(column)];
    if (cache.valid && size_t(datasetRow) < cache.texts.size())
        return cache.texts[size_t(datasetRow)];
    const int field = fieldOf(column);
    return field < 0 ? QString() : format(dataset_->value(datasetRow, field), column);
}

const std::vector<QString> &DatasetModel::columnTexts(int column) const
{
    Cache &cache = cache_[size_t(column)];
    if (!cache.valid) {
        const int n = dataset_ ? dataset_->rowCount() : 0;
        const int field = fieldOf(column);
        cache.texts.clear();
        cache.folded.clear();
        cache.texts.reserve(size_t(n));
        cache.folded.reserve(size_t(n));
        for (int r = 0; r < n; ++r) {
            QString text = field < 0 ? QString() : format(dataset_->value(r, field), column);
            cache.folded.push_back(folded(text));
            cache.texts.push_back(std::move(text));
        }
        cache.valid = true;
    }
    return cache.texts;
}

// Each column's texts are built when a filter, a sort or a list first needs
// them: opening the register pays only for the rows it shows.
void DatasetModel::buildCaches()
{
    cache_.assign(size_t(columns_.size()), Cache{});
}

void DatasetModel::cacheRow(int row, bool inserted)
{
    for (int c = 0; c < columns_.size(); ++c) {
        Cache &cache = cache_[size_t(c)];
        if (!cache.valid)
            continue;
        const int field = fieldOf(c);
        QString text = field < 0 ? QString() : format(dataset_->value(row, field), c);
        QString fold = folded(text);
        if (inserted) {
            cache.texts.insert(cache.texts.begin() + row, std::move(text));
            cache.folded.insert(cache.folded.begin() + row, std::move(fold));
        } else if (size_t(row) < cache.texts.size()) {
            cache.texts[size_t(row)] = std::move(text);
            cache.folded[size_t(row)] = std::move(fold);
        }
    }
}

void DatasetModel::resolveFields()
{
    fields_.assign(size_t(columns_.size()), -1);
    numeric_.assign(size_t(columns_.size()), TextKind);
    if (!dataset_ || !dataset_->isOpen())
        return;
    for (int c = 0; c < columns_.size(); ++c) {
        const int f = dataset_->findField(columns_[c].field);
        fields_[size_t(c)] = f;
        if (f >= 0)
            numeric_[size_t(c)] = kindOf(dataset_->fields()[f].type);
    }
}

void DatasetModel::sortRows()
{
    const int n = dataset_ ? dataset_->rowCount() : 0;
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
        const int field = fieldOf(sk.column);
        if (field < 0)
            continue;
        Key key;
        key.descending = sk.order == Qt::DescendingOrder;
        key.text = numeric_[size_t(sk.column)] == TextKind;
        key.nulls.resize(size_t(n));
        if (key.text)
            key.texts.reserve(size_t(n));
        else
            key.numbers.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
            const QVariant v = dataset_->value(r, field);
            key.nulls[size_t(r)] = v.isNull();
            if (key.text)
                key.texts.push_back(collator.sortKey(v.toString()));
            else
                key.numbers[size_t(r)] = timeKey(v);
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
                c = k.numbers[size_t(a)] < k.numbers[size_t(b)] ? -1 : (k.numbers[size_t(a)] > k.numbers[size_t(b)] ? 1 : 0);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    };
    // The row being inserted stays last.
    auto end = pendingRow() >= 0 ? order_.end() - 1 : order_.end();
    std::stable_sort(order_.begin(), end, less);
}

void DatasetModel::filterRows()
{
    struct Active {
        const std::vector<QString> *cells;
        const Filter *filter;
    };
    std::vector<Active> active;
    for (int c = 0; c < columns_.size(); ++c) {
        const Filter &f = filters_[size_t(c)];
        if (f.text.isEmpty())
            continue;
        columnTexts(c);
        const Cache &cache = cache_[size_t(c)];
        active.push_back({f.exact ? &cache.texts : &cache.folded, &f});
    }
    if (active.empty()) {
        shown_ = order_;
    } else {
        shown_.clear();
        const int pending = pendingRow();
        for (int r : order_) {
            bool pass = true;
            for (const Active &a : active) {
                const QString &cell = (*a.cells)[size_t(r)];
                if (a.filter->exact ? cell != a.filter->text : !cell.contains(a.filter->needle)) {
                    pass = false;
                    break;
                }
            }
            // The row being typed stays in sight whatever the filters say.
            if (pass || r == pending)
                shown_.push_back(r);
        }
    }
    indexShown();
}

void DatasetModel::indexShown()
{
    shownOf_.assign(order_.size(), -1);
    for (size_t i = 0; i < shown_.size(); ++i)
        shownOf_[size_t(shown_[i])] = int(i);
}

void DatasetModel::rebuild()
{
    beginResetModel();
    sortRows();
    filterRows();
    endResetModel();
}

void DatasetModel::load()
{
    locale_ = QLocale();
    locale_.setNumberOptions(locale_.numberOptions() | QLocale::OmitGroupSeparator);
    resolveFields();
    buildCaches();
    sortRows();
    filterRows();
}

void DatasetModel::reload()
{
    beginResetModel();
    load();
    endResetModel();
}

void DatasetModel::setSortKeys(const std::vector<SortKey> &keys)
{
    sortKeys_ = keys;
    rebuild();
}

void DatasetModel::setFilter(int column, const QString &text, bool exact)
{
    Filter &f = filters_[size_t(column)];
    if (f.text == text && f.exact == exact)
        return;
    f.text = text;
    f.needle = text.toCaseFolded();
    f.exact = exact;
    beginResetModel();
    filterRows();
    endResetModel();
}

QStringList DatasetModel::distinctValues(int column) const
{
    const std::vector<QString> &texts = columnTexts(column);
    QSet<QString> seen;
    for (const QString &t : texts)
        if (!t.isEmpty())
            seen.insert(t);
    QStringList values(seen.begin(), seen.end());
    const QCollator collator = textCollator();
    std::sort(values.begin(), values.end(), collator);
    return values;
}

void DatasetModel::rowInserted(int row)
{
    const int n = dataset_ ? dataset_->rowCount() : 0;
    if (size_t(n) != order_.size() + 1 || row < 0 || row >= n) {
        reload();
        return;
    }
    const int at = int(shown_.size());
    beginInsertRows({}, at, at);
    for (int &r : order_)
        r += r >= row ? 1 : 0;
    for (int &r : shown_)
        r += r >= row ? 1 : 0;
    order_.push_back(row);
    shown_.push_back(row);
    cacheRow(row, true);
    indexShown();
    endInsertRows();
}

void DatasetModel::rowRemoved(int row)
{
    const int n = dataset_ ? dataset_->rowCount() : 0;
    if (size_t(n) + 1 != order_.size() || row < 0 || size_t(row) >= order_.size()) {
        reload();
        return;
    }
    const int at = shownOf_[size_t(row)];
    if (at >= 0) {
        beginRemoveRows({}, at, at);
        shown_.erase(shown_.begin() + at);
    }
    order_.erase(std::find(order_.begin(), order_.end(), row));
    for (int &r : order_)
        r -= r > row ? 1 : 0;
    for (int &r : shown_)
        r -= r > row ? 1 : 0;
    for (Cache &cache : cache_) {
        if (!cache.valid)
            continue;
        cache.texts.erase(cache.texts.begin() + row);
        cache.folded.erase(cache.folded.begin() + row);
    }
    indexShown();
    if (at >= 0)
        endRemoveRows();
}

void DatasetModel::rowChanged(int row)
{
    if (row < 0 || size_t(row) >= order_.size())
        return;
    cacheRow(row, false);
    const int at = shownOf_[size_t(row)];
    if (at >= 0 && !columns_.isEmpty())
        emit dataChanged(index(at, 0), index(at, int(columns_.size()) - 1));
}

void DatasetModel::setCellLook(const QFont &font, const QColor &background, const QColor &foreground)
{
    font_ = font;
    background_ = background;
    foreground_ = foreground;
}

CellParams DatasetModel::cellParams(int shownRow, int column) const
{
    CellParams params{background_, foreground_, font_};
    if (columns_[column].bold)
        params.font.setBold(true);
    if (provider_)
        provider_(columns_[column], datasetRow(shownRow), params);
    return params;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columns_.size())
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(datasetRow(index.row()), c);
    case Qt::TextAlignmentRole:
        return int(columns_[c].alignment.toInt());
    case Qt::FontRole: {
        const QFont font = cellParams(index.row(), c).font;
        return font == font_ ? QVariant() : QVariant(font);
    }
    case Qt::BackgroundRole: {
        const QColor color = cellParams(index.row(), c).background;
        return color == background_ ? QVariant() : QVariant(QBrush(color));
    }
    case Qt::ForegroundRole: {
        const QColor color = cellParams(index.row(), c).foreground;
        return color == foreground_ ? QVariant() : QVariant(QBrush(color));
    }
    case CustomBackgroundRole:
        return cellParams(index.row(), c).background != background_;
    case CustomForegroundRole:
        return cellParams(index.row(), c).foreground != foreground_;
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[section].title;
    if (role == Qt::TextAlignmentRole)
        return int(columns_[section].titleAlignment.toInt());
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace ui
