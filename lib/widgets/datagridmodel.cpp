#include "datagridmodel.h"

#include "fieldvalue.h"

#include <QBrush>
#include <QCollator>
#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace ui {

namespace {

DatasetModel::Kind kindOf(const QMetaType &type)
{
    if (dbvalue::isNumeric(type))
        return DatasetModel::Kind::Number;
    switch (type.id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return DatasetModel::Kind::Time;
    default:
        return DatasetModel::Kind::Text;
    }
}

// Shares the text when folding changes nothing, which is most cells.
QString folded(const QString &text)
{
    QString f = text.toCaseFolded();
    return f == text ? text : f;
}

} // namespace

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(data::Dataset *dataset)
{
    for (const auto &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    dataset_ = dataset;
    connectDataset();
    reload();
}

void DatasetModel::connectDataset()
{
    data::Dataset *ds = dataset_;
    if (!ds)
        return;
    using data::Dataset;
    connections_ << connect(ds, &Dataset::reloaded, this, &DatasetModel::reload)
                 << connect(ds, &Dataset::rowInserted, this, &DatasetModel::onRowInserted)
                 << connect(ds, &Dataset::rowRemoved, this, &DatasetModel::onRowRemoved)
                 << connect(ds, &Dataset::rowChanged, this, &DatasetModel::onRowChanged)
                 << connect(ds, &Dataset::fieldChanged, this, &DatasetModel::onFieldChanged)
                 << connect(ds, &Dataset::stateChanged, this, &DatasetModel::onStateChanged)
                 << connect(ds, &QObject::destroyed, this, [this] {
                        connections_.clear();
                        reload();
                    });
}

void DatasetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    resolveFields();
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
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetModel::value(int row, int column) const
{
    const int field = column >= 0 && column < columns_.size() ? fieldOf(column) : -1;
    return field >= 0 && dataset_ ? dataset_->value(row, field) : QVariant();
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

QString DatasetModel::displayText(int row, int column) const
{
    if (column < 0 || column >= columns_.size() || row < 0 || row >= rows_)
        return {};
    const Cache &cache = cache_[size_t(column)];
    if (cache.valid)
        return cache.texts[size_t(row)];
    return format(value(row, column), column);
}

// Each column's texts are built when a filter, a sort or a list first needs
// them: opening the register pays only for the rows it shows.
void DatasetModel::buildCache(int column) const
{
    Cache &cache = cache_[size_t(column)];
    if (cache.valid)
        return;
    cache.texts.clear();
    cache.folded.clear();
    cache.texts.reserve(size_t(rows_));
    cache.folded.reserve(size_t(rows_));
    for (int r = 0; r < rows_; ++r) {
        QString text = format(value(r, column), column);
        cache.folded.push_back(folded(text));
        cache.texts.push_back(std::move(text));
    }
    cache.valid = true;
}

const std::vector<QString> &DatasetModel::columnTexts(int column) const
{
    buildCache(column);
    return cache_[size_t(column)].texts;
}

const std::vector<QString> &DatasetModel::foldedTexts(int column) const
{
    buildCache(column);
    return cache_[size_t(column)].folded;
}

void DatasetModel::recache(int row, int column)
{
    Cache &cache = cache_[size_t(column)];
    if (!cache.valid || row < 0 || size_t(row) >= cache.texts.size())
        return;
    QString text = format(value(row, column), column);
    cache.folded[size_t(row)] = folded(text);
    cache.texts[size_t(row)] = std::move(text);
}

QStringList DatasetModel::distinctValues(int column) const
{
    const std::vector<QString> &texts = columnTexts(column);
    QSet<QString> seen;
    for (const QString &t : texts)
        if (!t.isEmpty())
            seen.insert(t);
    QStringList values(seen.begin(), seen.end());
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(values.begin(), values.end(), collator);
    return values;
}

void DatasetModel::resolveFields()
{
    fields_.assign(size_t(columns_.size()), -1);
    kinds_.assign(size_t(columns_.size()), Kind::Text);
    cache_.assign(size_t(columns_.size()), Cache{});
    locale_ = QLocale();
    locale_.setNumberOptions(locale_.numberOptions() | QLocale::OmitGroupSeparator);
    const data::Dataset *ds = dataset_;
    rows_ = ds && ds->isOpen() ? ds->rowCount() : 0;
    pendingRow_ = ds && ds->isEditing() ? ds->currentRow() : -1;
    if (!ds || !ds->isOpen())
        return;
    for (int c = 0; c < columns_.size(); ++c) {
        const int f = ds->findField(columns_[c].field);
        fields_[size_t(c)] = f;
        if (f >= 0)
            kinds_[size_t(c)] = kindOf(ds->fields()[f].type);
    }
}

void DatasetModel::reload()
{
    beginResetModel();
    resolveFields();
    endResetModel();
}

void DatasetModel::onRowInserted(int row)
{
    if (row < 0 || row > rows_) {
        reload();
        return;
    }
    beginInsertRows({}, row, row);
    ++rows_;
    // A pending row at the insertion point is the new row itself.
    if (pendingRow_ > row)
        ++pendingRow_;
    for (int c = 0; c < columns_.size(); ++c) {
        Cache &cache = cache_[size_t(c)];
        if (!cache.valid)
            continue;
        QString text = format(value(row, c), c);
        cache.folded.insert(cache.folded.begin() + row, folded(text));
        cache.texts.insert(cache.texts.begin() + row, std::move(text));
    }
    endInsertRows();
}

void DatasetModel::onRowRemoved(int row)
{
    if (row < 0 || row >= rows_) {
        reload();
        return;
    }
    beginRemoveRows({}, row, row);
    --rows_;
    if (pendingRow_ == row)
        pendingRow_ = -1;
    else if (pendingRow_ > row)
        --pendingRow_;
    for (Cache &cache : cache_) {
        if (!cache.valid)
            continue;
        cache.texts.erase(cache.texts.begin() + row);
        cache.folded.erase(cache.folded.begin() + row);
    }
    endRemoveRows();
}

void DatasetModel::rowDataChanged(int row)
{
    if (row < 0 || row >= rows_ || columns_.isEmpty())
        return;
    for (int c = 0; c < columns_.size(); ++c)
        recache(row, c);
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void DatasetModel::onRowChanged(int row)
{
    rowDataChanged(row);
}

// One typed value: the cells of that field in the current row, nothing else.
void DatasetModel::onFieldChanged(int field)
{
    const int row = dataset_ ? dataset_->currentRow() : -1;
    if (row < 0 || row >= rows_)
        return;
    for (int c = 0; c < columns_.size(); ++c) {
        if (fieldOf(c) != field)
            continue;
        recache(row, c);
        emit dataChanged(index(row, c), index(row, c));
    }
}

// A pending row that ends (posted or dropped) shows its stored values and
// takes its place among the others again.
void DatasetModel::onStateChanged(data::DatasetState state)
{
    const data::Dataset *ds = dataset_;
    if (state == data::DatasetState::Edit || state == data::DatasetState::Insert) {
        pendingRow_ = ds ? ds->currentRow() : -1;
        return;
    }
    const int ended = pendingRow_;
    pendingRow_ = -1;
    // A dropped new row is gone already; its removal follows.
    if (ds && ended >= 0 && ended < ds->rowCount())
        rowDataChanged(ended);
}

void DatasetModel::setCellLook(const QFont &font, const QColor &background, const QColor &foreground)
{
    font_ = font;
    background_ = background;
    foreground_ = foreground;
}

CellParams DatasetModel::cellParams(int row, int column) const
{
    CellParams params{background_, foreground_, font_};
    if (columns_[column].bold)
        params.font.setBold(true);
    if (provider_)
        provider_(columns_[column], row, params);
    return params;
}

void DatasetModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    const bool valid = index.isValid() && index.column() < columns_.size() && index.row() < rows_;
    const int row = index.row();
    const int c = index.column();
    std::optional<CellParams> params;
    auto cell = [&]() -> const CellParams & {
        if (!params)
            params = cellParams(row, c);
        return *params;
    };
    for (QModelRoleData &rd : roleDataSpan) {
        if (!valid) {
            rd.clearData();
            continue;
        }
        switch (rd.role()) {
        case Qt::DisplayRole:
            rd.setData(displayText(row, c));
            break;
        case Qt::TextAlignmentRole:
            rd.setData(int(columns_[c].alignment.toInt()));
            break;
        case Qt::FontRole: {
            const QFont &font = cell().font;
            rd.setData(font == font_ ? QVariant() : QVariant(font));
            break;
        }
        case Qt::BackgroundRole: {
            const QColor &color = cell().background;
            rd.setData(color == background_ ? QVariant() : QVariant(QBrush(color)));
            break;
        }
        case Qt::AccessibleDescriptionRole: {
            const QString &text = cell().description;
            rd.setData(text.isEmpty() ? QVariant() : QVariant(text));
            break;
        }
        case Qt::ForegroundRole: {
            const QColor &color = cell().foreground;
            rd.setData(color == foreground_ ? QVariant() : QVariant(QBrush(color)));
            break;
        }
        default:
            rd.clearData();
        }
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    QModelRoleData rd(role);
    multiData(index, rd);
    return rd.data();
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
