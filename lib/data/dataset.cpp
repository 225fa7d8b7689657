#include "dataset.h"

#include "resultreader.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringEncoder>
#include <algorithm>
#include <functional>

namespace data {

namespace {

QString quoted(const QString &identifier)
{
    return QLatin1Char('`') + identifier + QLatin1Char('`');
}

// Datetimes come back as wall-clock values of the server; keep them that way.
QVariant fromServer(const QVariant &v)
{
    if (v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    return v;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

QVariant wireValue(const QVariant &value)
{
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return value;
    }
}

Dataset::Dataset(Connection &connection, const QString &name, QObject *parent)
    : QObject(parent), connection_(connection), name_(name)
{
    setObjectName(name);
    connect(&connection_, &Connection::aboutToClose, this, &Dataset::close);
}

Dataset::~Dataset() = default;

void Dataset::fail(const QString &message) const
{
    throw DataError(name_ + QStringLiteral(": ") + message);
}

void Dataset::requireOpen() const
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Dataset::requireEditing() const
{
    requireOpen();
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
}

void Dataset::setState(DatasetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

namespace {

// ":name" placeholders outside quoted text, replaced through `replace`.
QString replacePlaceholders(const QString &sql, const std::function<QString(const QString &)> &replace)
{
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            out += c;
            continue;
        }
        if (c == u':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
                ++j;
            out += replace(sql.mid(i + 1, j - i - 1));
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

bool isTextValue(const QVariant &v)
{
    return !v.isNull() && (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray);
}

} // namespace

// Texts are compared with the tables' own collation only when they arrive as
// statement parameters, so those go through a prepared statement. Dates and
// numbers are bound to session variables instead, and the select runs as
// plain text: the way the rows are fetched fastest.
QSqlQuery Dataset::runSelect(bool &plainText)
{
    const QString sql = selectStatement();
    const QVariantMap params = selectValues();
    plainText = true;
    if (params.isEmpty())
        return connection_.exec(sql);
    if (std::any_of(params.begin(), params.end(), isTextValue)) {
        plainText = false;
        QVariantMap wire;
        for (auto it = params.begin(); it != params.end(); ++it)
            wire.insert(it.key(), wireValue(it.value()));
        return connection_.execNamed(sql, wire);
    }
    QStringList sets;
    QVariantList values;
    for (auto it = params.begin(); it != params.end(); ++it) {
        const int type = it.value().typeId();
        const QString mark = type == QMetaType::QDateTime ? QStringLiteral("CAST(? AS DATETIME)")
                             : type == QMetaType::QDate   ? QStringLiteral("CAST(? AS DATE)")
                                                          : QStringLiteral("?");
        sets << QStringLiteral("@tarvesk_%1 = %2").arg(it.key(), mark);
        values << wireValue(it.value());
    }
    connection_.exec(QStringLiteral("SET ") + sets.join(QStringLiteral(", ")), values);
    return connection_.exec(replacePlaceholders(sql, [&](const QString &name) {
        return params.contains(name) ? QStringLiteral("@tarvesk_") + name : QLatin1Char(':') + name;
    }));
}

void Dataset::open()
{
    if (isOpen())
        return;
    if (!connection_.isOpen())
        fail(QStringLiteral("Connection is closed"));
    bool plainText = false;
    QSqlQuery q = runSelect(plainText);
    QList<Field> fields;
    std::vector<QVariant> cells;
    readResult(q, plainText, fields, cells);

    fields_ = std::move(fields);
    cells_ = std::move(cells);
    pending_.clear();
    modified_ = false;
    current_ = storedRows() > 0 ? 0 : -1;
    setState(DatasetState::Browse);
    emit reloaded();
    emit currentRowChanged(current_);
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // Closing drops a pending row.
    pending_.clear();
    modified_ = false;
    cells_.clear();
    cells_.shrink_to_fit();
    fields_.clear();
    current_ = -1;
    setState(DatasetState::Inactive);
    emit reloaded();
    emit currentRowChanged(current_);
}

void Dataset::refresh()
{
    requireOpen();
    endPendingChange();
    const QString key = keyField();
    const int keyIndex = key.isEmpty() ? -1 : findField(key);
    const QVariant currentKey = (keyIndex >= 0 && current_ >= 0) ? cell(current_, keyIndex) : QVariant();
    const int oldRow = current_;
    close();
    open();
    int row = -1;
    if (!currentKey.isNull())
        for (int r = 0; r < storedRows() && row < 0; ++r)
            if (cell(r, keyIndex) == currentKey)
                row = r;
    if (row < 0 && oldRow >= 0 && storedRows() > 0)
        row = qMin(oldRow, storedRows() - 1);
    if (row >= 0 && row != current_) {
        current_ = row;
        emit currentRowChanged(current_);
    }
}

int Dataset::rowCount() const
{
    return storedRows() + (state_ == DatasetState::Insert ? 1 : 0);
}

void Dataset::setCurrentRow(int row)
{
    requireOpen();
    if (rowCount() == 0)
        return;
    row = qBound(0, row, rowCount() - 1);
    if (row == current_)
        return;
    endPendingChange();
    row = qBound(0, row, rowCount() - 1);
    if (row == current_)
        return;
    current_ = row;
    emit currentRowChanged(current_);
}

int Dataset::findField(const QString &name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Dataset::fieldIndex(const QString &name) const
{
    const int i = findField(name);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

QVariant Dataset::value(int row, int field) const
{
    if (field < 0 || field >= fields_.size() || row < 0 || row >= rowCount())
        return QVariant();
    if (isEditing() && row == current_)
        return pending_.value(field);
    return storedCell(row, field);
}

QVariant Dataset::storedCell(int row, int field) const
{
    const QVariant &v = cell(row, field);
    // Stored date-times are wall-clock values kept in UTC form.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.timeSpec() == Qt::UTC)
            return QDateTime(dt.date(), dt.time());
    }
    return v;
}

QVariant Dataset::fieldValue(int field) const
{
    return value(current_, field);
}

QVariant Dataset::fieldValue(const QString &field) const
{
    requireOpen();
    return fieldValue(fieldIndex(field));
}

QVariant Dataset::storedValue(const QString &field) const
{
    requireOpen();
    const int f = fieldIndex(field);
    return current_ >= 0 && current_ < storedRows() ? storedCell(current_, f) : QVariant();
}

void Dataset::setFieldValue(const QString &field, const QVariant &v)
{
    requireOpen();
    setFieldValue(fieldIndex(field), v);
}

void Dataset::setFieldValue(int field, const QVariant &v)
{
    requireEditing();
    if (field < 0 || field >= fields_.size())
        fail(QStringLiteral("Field index %1 out of range").arg(field));
    QVariant stored = v;
    if (stored.typeId() == QMetaType::QString && stored.toString().isNull())
        stored = QVariant();
    if (sameValue(pending_[field], stored))
        return;
    pending_[field] = stored;
    changedFields_[size_t(field)] = true;
    modified_ = true;
    emit fieldChanged(field);
}

void Dataset::append()
{
    requireOpen();
    if (updateTable().isEmpty())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    endPendingChange();
    pending_ = QVariantList(fields_.size());
    changedFields_.assign(size_t(fields_.size()), false);
    modified_ = false;
    current_ = storedRows();
    setState(DatasetState::Insert);
    emit rowInserted(current_);
    emit currentRowChanged(current_);
}

void Dataset::edit()
{
    requireOpen();
    if (isEditing())
        return;
    if (updateTable().isEmpty())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    if (isEmpty()) {
        append();
        return;
    }
    pending_.clear();
    pending_.reserve(fields_.size());
    for (int f = 0; f < fields_.size(); ++f)
        pending_.append(storedCell(current_, f));
    changedFields_.assign(size_t(fields_.size()), false);
    modified_ = false;
    setState(DatasetState::Edit);
}

void Dataset::endPendingChange()
{
    if (!isEditing())
        return;
    if (modified_)
        post();
    else
        cancel();
}

void Dataset::checkStorable() const
{
    for (int f = 0; f < fields_.size(); ++f) {
        if (!changedFields_[size_t(f)] || pending_[f].typeId() != QMetaType::QString)
            continue;
        QStringEncoder encoder("windows-1251");
        (void)encoder.encode(pending_[f].toString());
        if (encoder.hasError())
            fail(QStringLiteral("Поле «%1» содержит символы, которые нельзя сохранить в базе "
                                "(кодировка Windows-1251)").arg(fields_[f].name));
    }
}

void Dataset::post()
{
    requireEditing();
    checkStorable();
    if (state_ == DatasetState::Insert)
        postInsert();
    else
        postUpdate();
    pending_.clear();
    modified_ = false;
    setState(DatasetState::Browse);
}

QString Dataset::whereOldRow(QVariantList &values) const
{
    const QString key = keyField();
    if (!key.isEmpty()) {
        values << wireValue(cell(current_, fieldIndex(key)));
        return QStringLiteral(" WHERE %1 = ?").arg(quoted(key));
    }
    // No key: the one row equal to the old values, NULLs included.
    QStringList terms;
    for (int f = 0; f < fields_.size(); ++f) {
        terms << quoted(fields_[f].name) + QStringLiteral(" <=> ?");
        values << wireValue(cell(current_, f));
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1");
}

void Dataset::postInsert()
{
    QStringList columns, marks;
    QVariantList values;
    for (int f = 0; f < fields_.size(); ++f) {
        if (!changedFields_[size_t(f)])
            continue;
        columns << quoted(fields_[f].name);
        marks << QStringLiteral("?");
        values << wireValue(pending_[f]);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(updateTable()), columns.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
    QSqlQuery q = connection_.exec(sql, values);
    const int row = storedRows();
    cells_.insert(cells_.end(), pending_.begin(), pending_.end());
    const QString key = keyField();
    if (!key.isEmpty()) {
        const QVariant id = q.lastInsertId();
        cell(row, fieldIndex(key)) = id;
        reloadRow(row, id);
    }
    emit rowChanged(row);
}

void Dataset::postUpdate()
{
    QStringList sets;
    QVariantList values;
    for (int f = 0; f < fields_.size(); ++f) {
        if (!changedFields_[size_t(f)])
            continue;
        sets << quoted(fields_[f].name) + QStringLiteral(" = ?");
        values << wireValue(pending_[f]);
    }
    if (sets.isEmpty())
        return;
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(quoted(updateTable()), sets.join(QStringLiteral(", ")));
    sql += whereOldRow(values);
    connection_.exec(sql, values);
    for (int f = 0; f < fields_.size(); ++f)
        cell(current_, f) = pending_[f];
    const QString key = keyField();
    if (!key.isEmpty())
        reloadRow(current_, cell(current_, fieldIndex(key)));
    emit rowChanged(current_);
}

// Reads back what the server stored (triggers, defaults, rounding).
void Dataset::reloadRow(int row, const QVariant &key)
{
    QSqlQuery q = connection_.exec(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(quoted(updateTable()), quoted(keyField())),
        {wireValue(key)});
    if (!q.next())
        return;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) {
        const int f = findField(record.fieldName(i));
        if (f >= 0)
            cell(row, f) = fromServer(q.value(i));
    }
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    const DatasetState was = state_;
    pending_.clear();
    modified_ = false;
    setState(DatasetState::Browse);
    if (was == DatasetState::Insert) {
        const int row = storedRows();
        emit rowRemoved(row);
        current_ = storedRows() > 0 ? qMin(current_, storedRows() - 1) : -1;
        emit currentRowChanged(current_);
    } else {
        emit rowChanged(current_);
    }
}

void Dataset::remove()
{
    requireOpen();
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (updateTable().isEmpty())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    cancel();
    if (isEmpty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    QVariantList values;
    const QString sql = QStringLiteral("DELETE FROM %1").arg(quoted(updateTable())) + whereOldRow(values);
    connection_.exec(sql, values);
    const int row = current_;
    const auto n = fields_.size();
    cells_.erase(cells_.begin() + qsizetype(row) * n, cells_.begin() + qsizetype(row + 1) * n);
    emit rowRemoved(row);
    current_ = storedRows() > 0 ? qMin(row, storedRows() - 1) : -1;
    emit currentRowChanged(current_);
}

// ---- Table

Table::Table(Connection &connection, const QString &name, const QString &table, const QString &orderBy,
             QObject *parent)
    : Dataset(connection, name, parent), table_(table), orderBy_(orderBy)
{
}

QString Table::selectStatement() const
{
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(table_);
    if (!orderBy_.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + quoted(orderBy_);
    return sql;
}

QString Table::keyField() const
{
    for (const Field &f : fields())
        if (f.autoValue)
            return f.name;
    return {};
}

// ---- Query

Query::Query(Connection &connection, const QString &name, const QString &sql, QObject *parent)
    : Dataset(connection, name, parent), sql_(sql.trimmed())
{
    // A statement sent alone needs no terminator.
    while (sql_.endsWith(QLatin1Char(';')))
        sql_ = sql_.chopped(1).trimmed();
}

void Query::setParam(const QString &name, const QVariant &value)
{
    params_.insert(name, value);
}

QVariantMap Query::selectValues() const
{
    return params_;
}

void Query::setUpdatable(const QString &table, const QString &key)
{
    table_ = table;
    key_ = key;
}

// ---- DataSource

DataSource::DataSource(Dataset *dataset, const QString &name, QObject *parent)
    : QObject(parent), dataset_(dataset), name_(name)
{
    setObjectName(name);
    connect(dataset, &Dataset::stateChanged, this, &DataSource::stateChanged);
    connect(dataset, &Dataset::currentRowChanged, this, &DataSource::currentRowChanged);
    connect(dataset, &Dataset::fieldChanged, this, &DataSource::fieldChanged);
    connect(dataset, &Dataset::reloaded, this, &DataSource::reloaded);
    connect(dataset, &Dataset::rowInserted, this, &DataSource::rowInserted);
    connect(dataset, &Dataset::rowRemoved, this, &DataSource::rowRemoved);
    connect(dataset, &Dataset::rowChanged, this, &DataSource::rowChanged);
}

} // namespace data
