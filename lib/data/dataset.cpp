#include "dataset.h"

#include "cp1251.h"
#include "decimal.h"
#include "backgroundread.h"
#include "resultreader.h"
#include "zerodate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlRecord>
#include <QLocale>
#include <algorithm>
#include <functional>

namespace data {

namespace {

QString quoted(const QString &identifier)
{
    return QLatin1Char('`') + identifier + QLatin1Char('`');
}

// Date-times are wall-clock values, whichever form they were kept in.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x.date() == y.date() && x.time() == y.time();
    }
    return a == b;
}

// Stored date-times are wall-clock values kept in UTC form; callers get them
// local. A date no calendar has shows as empty.
QVariant shownValue(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<ZeroDate>())
        return QVariant();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.timeSpec() == Qt::UTC)
            return QDateTime(dt.date(), dt.time());
    }
    return v;
}

// The one form rows keep date-times in, whoever built the value.
QVariant storedForm(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.timeSpec() != Qt::UTC)
            return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    return v;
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
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return value.value<Decimal>().toString();
        if (value.metaType() == QMetaType::fromType<ZeroDate>())
            return value.value<ZeroDate>().text;
        return value;
    }
}

Dataset::Dataset(Connection &connection, const QString &name, QObject *parent)
    : QObject(parent), connection_(connection), name_(name)
{
    setObjectName(name);
    connect(&connection_, &Connection::aboutToClose, this, &Dataset::close);
    // Every change of the stored rows is announced by one of these.
    const auto changed = [this] { ++rowsGeneration_; };
    connect(this, &Dataset::reloaded, this, changed);
    for (auto signal : {&Dataset::rowChanged, &Dataset::rowRemoved, &Dataset::rowInserted})
        connect(this, signal, this, changed);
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

void Dataset::readRows(QList<Field> &fields, RowStore &rows)
{
    if (loading_)
        fail(QStringLiteral("Rows are being read already"));
    loading_ = true;
    cancelRequested_ = false;
    QElapsedTimer clock;
    clock.start();
    qint64 lastReport = 0;
    bool reported = false;
    const ReadProgress progress = [&](qint64 n) {
        const qint64 now = clock.elapsed();
        if (now - lastReport < progressIntervalMs)
            return;
        lastReport = now;
        reported = true;
        emit loadProgress(n);
        if (cancelRequested_)
            throw LoadCancelled();
    };
    const auto done = qScopeGuard([&] {
        loading_ = false;
        cancelRequested_ = false;
        if (reported)
            emit loadFinished();
    });
    readStatement(connection_, selectStatement(), selectValues(), fields, rows, progress);
}

void Dataset::open()
{
    if (isOpen())
        return;
    if (!connection_.isConnected())
        fail(QStringLiteral("Connection is closed"));
    QList<Field> fields;
    RowStore rows;
    readRows(fields, rows);

    fields_ = std::move(fields);
    rows_ = std::move(rows);
    pending_.clear();
    modified_ = false;
    current_ = storedRows() > 0 ? 0 : -1;
    setState(DatasetState::Browse);
    emit reloaded();
    emit currentRowChanged(current_);
}

void Dataset::reopen()
{
    if (!isOpen()) {
        open();
        return;
    }
    endPendingChange();
    QList<Field> fields;
    RowStore rows;
    try {
        readRows(fields, rows);
    } catch (const LoadCancelled &) {
        throw;
    } catch (...) {
        close();
        throw;
    }
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    current_ = storedRows() > 0 ? 0 : -1;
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
    rows_.clear();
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
    const QVariant currentKey = keyOf(current_);
    const int oldRow = current_;
    close();
    open();
    const int row = rowOfKey(currentKey, oldRow);
    if (row >= 0 && row != current_) {
        current_ = row;
        emit currentRowChanged(current_);
    }
}

QVariant Dataset::keyOf(int row) const
{
    const int keyIndex = keyField().isEmpty() ? -1 : findField(keyField());
    return keyIndex >= 0 && row >= 0 && row < storedRows() ? cell(row, keyIndex) : QVariant();
}

int Dataset::rowWithKey(const QVariant &key) const
{
    const int keyIndex = keyField().isEmpty() ? -1 : findField(keyField());
    return key.isNull() || keyIndex < 0 ? -1 : rows_.find(keyIndex, key);
}

// The row that now holds `key`; without it the row at the former place, or the last.
int Dataset::rowOfKey(const QVariant &key, int formerRow) const
{
    int row = rowWithKey(key);
    if (row < 0 && formerRow >= 0 && storedRows() > 0)
        row = qMin(formerRow, storedRows() - 1);
    return row;
}

void Dataset::refreshInBackground()
{
    if (background_ || loading_ || state_ != DatasetState::Browse)
        return;
    background_ = std::make_unique<BackgroundRead>(connection_.settings(), selectStatement(), selectValues());
    backgroundSince_ = rowsGeneration_;
    connect(background_.get(), &BackgroundRead::finished, this, &Dataset::backgroundReadFinished);
    background_->start();
}

void Dataset::backgroundReadFinished()
{
    const std::unique_ptr<BackgroundRead> read = std::move(background_);
    connection_.setServerAnswering(!read->serverSilent());
    if (read->failed()) {
        emit backgroundRefreshDone(false, read->error());
        return;
    }
    // Rows read while this desk changed its own would undo the change on screen.
    if (state_ != DatasetState::Browse || rowsGeneration_ != backgroundSince_) {
        emit backgroundRefreshDone(false, {});
        return;
    }
    const QVariant currentKey = keyOf(current_);
    emit aboutToReplaceRows();
    fields_ = std::move(read->fields());
    rows_ = std::move(read->rows());
    current_ = rowOfKey(currentKey, current_);
    if (current_ < 0 && storedRows() > 0)
        current_ = 0;
    emit reloaded();
    emit currentRowChanged(current_);
    emit backgroundRefreshDone(true, {});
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
    return shownValue(cell(row, field));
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
    QVariant stored = coerced(field, v);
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
    insertInDoubt_.reset();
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

void Dataset::setFieldDefault(const QString &field, const QVariant &v)
{
    const bool typed = modified_;
    setFieldValue(field, v);
    modified_ = typed;
}

void Dataset::dropUntouched()
{
    if (isEditing() && !modified_)
        cancel();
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

void Dataset::setFieldLabel(const QString &field, const QString &label)
{
    labels_.insert(field.toLower(), label);
}

QString Dataset::fieldLabel(int field) const
{
    if (field < 0 || field >= fields_.size())
        return {};
    return labels_.value(fields_[field].name.toLower(), fields_[field].name);
}

void Dataset::checkStorable() const
{
    for (int f = 0; f < fields_.size(); ++f) {
        if (!changedFields_[size_t(f)] || pending_[f].typeId() != QMetaType::QString)
            continue;
        const QString text = pending_[f].toString();
        if (cp1251::firstUnencodable(text) >= 0)
            fail(QStringLiteral("Поле «%1» содержит символы, которые нельзя сохранить в базе "
                                "(кодировка Windows-1251)").arg(fieldLabel(f)));
        // A server outside strict mode would cut the text without a word.
        if (fields_[f].size > 0 && text.size() > fields_[f].size)
            fail(QStringLiteral("Текст поля «%1» длиннее %2 символов: сократите его")
                         .arg(fieldLabel(f))
                         .arg(fields_[f].size));
    }
}

// Money keeps its exact decimal form whatever a control hands over.
QVariant Dataset::coerced(int field, const QVariant &value) const
{
    const Field &f = fields_[field];
    if (value.isNull() || f.type != QMetaType::fromType<Decimal>())
        return value;
    std::optional<Decimal> d;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        d = Decimal::fromInt(value.toLongLong());
        break;
    case QMetaType::Double:
        d = Decimal::fromString(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
        break;
    default:
        if (value.metaType() == f.type) {
            d = value.value<Decimal>();
            break;
        }
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        d = Decimal::fromString(value.toString());
    }
    if (!d)
        fail(QStringLiteral("Значение «%1» поля «%2» не является числом").arg(value.toString(), fieldLabel(field)));
    const Decimal stored = d->scale() > f.scale && value.metaType() != f.type ? d->rescaled(f.scale) : *d;
    // The server would refuse it naming the column; say it in the field's words.
    if (f.digits > 0 && !stored.fitsDigits(f.digits - f.scale))
        fail(QStringLiteral("Значение «%1» поля «%2» слишком велико: не больше %3 цифр до запятой")
                     .arg(value.toString(), fieldLabel(field))
                     .arg(f.digits - f.scale));
    return QVariant::fromValue(stored);
}

void Dataset::post()
{
    requireEditing();
    checkStorable();
    if (state_ == DatasetState::Insert)
        postInsert();
    else
        postUpdate();
}

namespace {

// An exact comparison for the WHERE of a write: texts byte for byte (the
// tables' collation ignores case and trailing blanks), NULL equal to NULL.
QString sameAs(const Field &f)
{
    const QString column = quoted(f.name);
    if (f.type.id() == QMetaType::QString)
        return column + QStringLiteral(" <=> ? COLLATE utf8mb4_nopad_bin");
    if (f.type == QMetaType::fromType<Decimal>())
        return column + QStringLiteral(" <=> CAST(? AS DECIMAL(65,30))");
    if (f.type.id() == QMetaType::QDateTime)
        return column + QStringLiteral(" <=> CAST(? AS DATETIME(6))");
    return column + QStringLiteral(" <=> ?");
}

QString valueText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("пусто");
    if (v.metaType() == QMetaType::fromType<ZeroDate>())
        return QStringLiteral("«%1»").arg(v.value<ZeroDate>().text);
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString(QLocale().decimalPoint().front());
    if (v.typeId() == QMetaType::QDateTime)
        return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    return QStringLiteral("«%1»").arg(v.toString());
}

} // namespace

// Names the row by its key and by what this desk read of the compared
// fields; a table without a key by every value it read.
QString Dataset::whereRow(const std::vector<bool> &compared, QVariantList &values) const
{
    const QString key = keyField();
    QStringList terms;
    if (!key.isEmpty()) {
        terms << quoted(key) + QStringLiteral(" = ?");
        values << wireValue(cell(current_, fieldIndex(key)));
    }
    for (int f = 0; f < fields_.size(); ++f) {
        if (!key.isEmpty() && !compared[size_t(f)])
            continue;
        terms << sameAs(fields_[f]);
        // As the server holds it: a zero date stays one, and a date-time
        // keeps its digits whatever the local clock makes of them.
        values << wireValue(cell(current_, f));
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1");
}

// The row as it is stored now: by key, or for a table without a key the
// row at the same place; nullopt when it is gone.
std::optional<QVariantList> Dataset::readStoredRow(const QVariant &key) const
{
    const QString keyName = keyField();
    QList<Field> fields;
    RowStore rows;
    // Read as the rows are, so that a date the server keeps as text
    // (ZeroDate) comes back as that text.
    if (keyName.isEmpty())
        readStatement(connection_, QStringLiteral("SELECT * FROM %1").arg(quoted(updateTable())), {}, fields, rows);
    else
        readStatement(connection_,
                      QStringLiteral("SELECT * FROM %1 WHERE %2 = :key").arg(quoted(updateTable()), quoted(keyName)),
                      {{QStringLiteral("key"), key}}, fields, rows);
    const int row = keyName.isEmpty() ? current_ : 0;
    if (row < 0 || row >= rows.rowCount())
        return std::nullopt;
    QVariantList out = QVariantList(fields_.size());
    for (int i = 0; i < fields.size(); ++i) {
        const int f = findField(fields[i].name);
        if (f >= 0)
            out[f] = rows.value(row, i);
    }
    return out;
}

// What the server made of a row it accepted (keys, triggers, rounding). The
// write is done by now, so a failed read keeps what was sent.
QVariantList Dataset::readBack(const QVariantList &written, const QVariant &key) const
{
    if (keyField().isEmpty() || key.isNull())
        return written;
    try {
        if (const auto stored = readStoredRow(key))
            return *stored;
    } catch (const Error &) {
    }
    return written;
}

// From here on the post cannot fail: the local rows take the written row.
void Dataset::finishPost(const QVariantList &row)
{
    const bool inserting = state_ == DatasetState::Insert;
    const int at = inserting ? storedRows() : current_;
    if (inserting) {
        QVariantList stored;
        stored.reserve(row.size());
        for (const QVariant &v : row)
            stored.append(storedForm(v));
        rows_.appendRow(stored);
    } else {
        for (int f = 0; f < fields_.size(); ++f)
            rows_.setValue(at, f, storedForm(row[f]));
    }
    pending_.clear();
    modified_ = false;
    setState(DatasetState::Browse);
    emit rowChanged(at);
}

// The row of an insert in doubt, when it is this desk's: the row that holds
// the key the insert reported and exactly the values it sent (compared as a
// write compares them). After a crash the server may have handed the same key
// to another desk's row; that one is not ours, and the insert was lost.
std::optional<QVariantList> Dataset::readOwnInsert(const InsertInDoubt &insert) const
{
    QVariantList values{wireValue(insert.key)};
    QStringList terms{quoted(keyField()) + QStringLiteral(" = ?")};
    for (int f = 0; f < fields_.size(); ++f) {
        if (!insert.sentFields[size_t(f)])
            continue;
        terms << sameAs(fields_[f]);
        values << insert.sentValues[f];
    }
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                            .arg(quoted(updateTable()), terms.join(QStringLiteral(" AND ")));
    QSqlQuery q = connection_.exec(sql, values);
    if (!q.next() || q.value(0).toLongLong() != 1)
        return std::nullopt;
    return readStoredRow(insert.key);
}

// The insert and its commit are separate statements, so that a link lost on
// the way leaves a known outcome: lost before the commit, the server rolls
// the row back; lost during it, the row is looked up (readOwnInsert) before
// the next attempt inserts anything. A post is never stored twice, and
// never lands on another desk's row.
void Dataset::postInsert()
{
    const QString key = keyField();
    if (insertInDoubt_) {
        const std::optional<QVariantList> stored = readOwnInsert(*insertInDoubt_);
        insertInDoubt_.reset();
        if (stored) {
            finishInsertFoundStored(*stored);
            return;
        }
    }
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
    QVariant id;
    connection_.exec(QStringLiteral("START TRANSACTION"));
    try {
        QSqlQuery q = connection_.exec(sql, values);
        if (!key.isEmpty())
            id = q.lastInsertId();
    } catch (...) {
        if (connection_.isOpen()) {
            try {
                connection_.exec(QStringLiteral("ROLLBACK"));
            } catch (const Error &) {
                connection_.dropLink(); // the server rolls back what a lost link leaves
            }
        }
        throw;
    }
    try {
        connection_.exec(QStringLiteral("COMMIT"));
    } catch (const ServerError &e) {
        if (!isLinkLost(e.code()) || id.isNull())
            throw;
        QVariantList sent(fields_.size());
        for (int f = 0; f < fields_.size(); ++f)
            if (changedFields_[size_t(f)])
                sent[f] = wireValue(pending_[f]);
        insertInDoubt_ = InsertInDoubt{id, changedFields_, sent};
        std::optional<QVariantList> stored;
        try {
            stored = readOwnInsert(*insertInDoubt_);
        } catch (const Error &) {
            throw e; // still unknown: the next post looks first
        }
        insertInDoubt_.reset();
        if (!stored)
            throw;
        finishInsertFoundStored(*stored);
        return;
    }
    QVariantList row = pending_;
    if (!key.isEmpty())
        row[fieldIndex(key)] = id;
    finishPost(readBack(row, id));
}

// The row of an earlier attempt is stored after all: it becomes the posted
// row, and what was typed since then is written to it as a change.
void Dataset::finishInsertFoundStored(const QVariantList &stored)
{
    const QVariantList typed = pending_;
    const std::vector<bool> typedFields = changedFields_;
    finishPost(stored);
    std::vector<int> differing;
    for (int f = 0; f < fields_.size(); ++f)
        if (typedFields[size_t(f)] && !fields_[f].autoValue && !sameValue(coerced(f, typed[f]), stored[f]))
            differing.push_back(f);
    if (differing.empty())
        return;
    edit();
    for (int f : differing)
        setFieldValue(f, typed[f]);
    postUpdate();
}

// A field this desk changes that another desk set to something else since
// it was read. Both desks writing the same value is no clash.
bool Dataset::isClash(int field, const QVariant &now) const
{
    return changedFields_[size_t(field)] && !sameValue(now, cell(current_, field))
           && !sameValue(now, pending_[field]);
}

bool Dataset::anyClash(const QVariantList &now) const
{
    for (int f = 0; f < fields_.size(); ++f)
        if (isClash(f, now[f]))
            return true;
    return false;
}

// One UPDATE of the changed fields; false when it found no row.
bool Dataset::sendUpdate()
{
    QStringList sets;
    QVariantList values;
    for (int f = 0; f < fields_.size(); ++f) {
        if (!changedFields_[size_t(f)])
            continue;
        sets << quoted(fields_[f].name) + QStringLiteral(" = ?");
        values << wireValue(pending_[f]);
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(quoted(updateTable()), sets.join(QStringLiteral(", ")));
    sql += whereRow(changedFields_, values);
    return connection_.exec(sql, values).numRowsAffected() > 0;
}

void Dataset::postUpdate()
{
    if (std::none_of(changedFields_.begin(), changedFields_.end(), [](bool b) { return b; })) {
        finishPost(pending_);
        return;
    }
    const QString key = keyField();
    const QVariant keyValue = key.isEmpty() ? QVariant() : cell(current_, fieldIndex(key));
    // A table without a key names its row by every value, so a change of
    // another field alone also misses it: read it again and try once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (sendUpdate()) {
            finishPost(readBack(pending_, keyValue));
            return;
        }
        const std::optional<QVariantList> now = readStoredRow(keyValue);
        if (!now)
            rowDeletedElsewhere();
        if (anyClash(*now))
            rowChangedElsewhere(*now);
        // Only fields this desk left alone moved on: take them and write again.
        for (int f = 0; f < fields_.size(); ++f) {
            rows_.setValue(current_, f, (*now)[f]);
            if (!changedFields_[size_t(f)])
                pending_[f] = shownValue((*now)[f]);
        }
        emit rowChanged(current_);
    }
    rowChangedElsewhere(*readStoredRow(keyValue));
}

// Nothing was written: the row takes what is stored now, fields this desk did
// not change follow it, and the changed ones keep what was typed.
void Dataset::rowChangedElsewhere(const QVariantList &now)
{
    QList<RowConflictError::FieldConflict> clashes;
    QStringList lines;
    const bool clashed = anyClash(now);
    for (int f = 0; f < fields_.size(); ++f) {
        const QVariant read = storedCell(current_, f);
        // The row was missed although no field seems to differ: the fields
        // this desk changes are the ones the write could not name the row by.
        if (clashed ? isClash(f, now[f]) : changedFields_[size_t(f)]) {
            clashes.append({f, fieldLabel(f), read, shownValue(now[f]), pending_[f]});
            lines << QStringLiteral("«%1»: сейчас %2, у вас %3").arg(fieldLabel(f), valueText(now[f]), valueText(pending_[f]));
        }
        rows_.setValue(current_, f, now[f]);
        if (!changedFields_[size_t(f)])
            pending_[f] = shownValue(now[f]);
    }
    emit rowChanged(current_);
    QString message = QStringLiteral("Запись изменена другим пользователем, ваши изменения не сохранены.");
    if (!lines.isEmpty())
        message += QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    throw RowConflictError(RowConflictError::Kind::Changed, message, clashes);
}

// The row is gone: it leaves the rows, and what was typed becomes a new row
// that a post inserts and cancel drops, so nothing typed is lost.
void Dataset::rowDeletedElsewhere()
{
    const int row = current_;
    rows_.removeRow(row);
    for (int f = 0; f < fields_.size(); ++f) {
        if (fields_[f].autoValue)
            pending_[f] = QVariant();
        changedFields_[size_t(f)] = !pending_[f].isNull();
    }
    modified_ = true;
    current_ = storedRows();
    state_ = DatasetState::Insert;
    emit stateChanged(state_);
    emit reloaded();
    emit currentRowChanged(current_);
    throw RowConflictError(RowConflictError::Kind::Deleted,
                           QStringLiteral("Запись удалена другим пользователем, ваши изменения не сохранены. "
                                          "Введённые значения остались: их можно сохранить как новую запись "
                                          "или отменить."));
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    const DatasetState was = state_;
    insertInDoubt_.reset();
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
    const bool keyed = !keyField().isEmpty();
    const QString sql = QStringLiteral("DELETE FROM %1").arg(quoted(updateTable()))
                        + whereRow(std::vector<bool>(size_t(fields_.size()), false), values);
    const bool found = connection_.exec(sql, values).numRowsAffected() > 0;
    if (!found && !keyed) {
        // Changed by another desk since it was read: show it as it is now.
        refresh();
        throw RowConflictError(RowConflictError::Kind::Changed,
                               QStringLiteral("Запись изменена другим пользователем и не удалена."));
    }
    const int row = current_;
    rows_.removeRow(row);
    emit rowRemoved(row);
    current_ = storedRows() > 0 ? qMin(row, storedRows() - 1) : -1;
    emit currentRowChanged(current_);
    if (!found)
        throw RowConflictError(RowConflictError::Kind::Deleted,
                               QStringLiteral("Запись уже удалена другим пользователем."));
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
