/*
 * Reads MySQL query results into a flat vector of QVariant cells or into a RowStore, together with
 * the field descriptions. A fast path takes the client library's MYSQL_RES handle from the Qt
 * driver and decodes text-protocol cells itself; it runs only when clientLibraryMatchesDriver
 * finds every loaded client library compatible. Otherwise a portable path reads values through
 * QSqlQuery. streamResult sends the statement itself and stores rows as they arrive, keeping the
 * connection marked as reading until the result is freed. readStatement chooses between a prepared
 * statement and session variables. Both paths turn impossible dates into ZeroDate text and
 * decimals into Decimal, or into text when wider than 18 digits.
 */
#include "resultreader.h"
#include "zerodate.h"
#include "clientlink.h"

#include "decimal.h"
#include "rowstore.h"

#include <QDateTime>
#include <algorithm>
#include <functional>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <mysql.h>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#include <link.h>
#endif

// Lets resultOf compare the driver's handle with the MYSQL_RES* meta-type.
Q_DECLARE_METATYPE(MYSQL_RES *)

namespace data {

namespace {

bool isDecimal(int mysqlType)
{
    return mysqlType == MYSQL_TYPE_DECIMAL || mysqlType == MYSQL_TYPE_NEWDECIMAL;
}

// A DECIMAL column's precision: its display width less the point and the sign.
int decimalDigits(const MYSQL_FIELD &f)
{
    if (!isDecimal(f.type))
        return 0;
    // Example: a signed column with length 12 and 2 decimals gives 12 - 1 - 1 = 10 digits; qMax
    // keeps a short length from going negative.
    return qMax(0, int(f.length) - (f.decimals > 0 ? 1 : 0) - ((f.flags & UNSIGNED_FLAG) ? 0 : 1));
}

// Small integer types and YEAR map to int, BIGINT to qlonglong, float types to double, both
// decimal types to Decimal, DATE to QDate, and DATETIME or TIMESTAMP to QDateTime. String and blob
// types become QByteArray only when the binary flag and that character-set number are both
// present; everything else is QString.
QMetaType typeOf(const MYSQL_FIELD &f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return QMetaType::fromType<int>();
    case MYSQL_TYPE_LONGLONG:
        return QMetaType::fromType<qlonglong>();
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return QMetaType::fromType<double>();
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType::fromType<Decimal>();
    case MYSQL_TYPE_DATE:
        return QMetaType::fromType<QDate>();
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        return (f.flags & BINARY_FLAG) && f.charsetnr == 63 ? QMetaType::fromType<QByteArray>()
                                                            : QMetaType::fromType<QString>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// Reads n characters as decimal digits without checking them; callers pass fixed offsets within
// the date text.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// A date no calendar has, kept as the server's text (see ZeroDate).
QVariant zeroDateOf(const char *p, unsigned long n)
{
    return QVariant::fromValue(ZeroDate{QString::fromLatin1(p, qsizetype(n))});
}

// The one form a date-time takes in the rows, whichever reader built it.
QVariant storedDateTime(const QDate &date, const QTime &time)
{
    // An invalid time becomes midnight, and the result is marked as UTC so that no local-time
    // shift applies.
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

// "YYYY-MM-DD HH:MM:SS[.ffffff]" as the text protocol sends it.
QVariant dateTimeOf(const char *p, unsigned long n)
{
    // Text shorter than "YYYY-MM-DD HH:MM:SS" gives a null value.
    if (n < 19)
        return QVariant();
    const QDate date(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
    if (!date.isValid())
        return zeroDateOf(p, n);
    int ms = 0;
    // Keeps at most three fraction digits: ".5" gives 5*100 = 500 ms, and ".123456" gives 123 ms,
    // the rest being dropped.
    if (n > 20) {
        const int shown = int(qMin<unsigned long>(3, n - 20));
        ms = digits(p + 20, shown) * (shown == 3 ? 1 : shown == 2 ? 10 : 100);
    }
    return storedDateTime(date, QTime(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2), ms));
}

QVariant decimalOf(const char *p, qsizetype n)
{
    if (const auto d = Decimal::fromLatin1(p, n))
        return QVariant::fromValue(*d);
    return QString::fromLatin1(p, n); // wider than 18 digits: kept as its exact text
}

QVariant valueOf(const char *p, unsigned long n, QMetaType type)
{
    // A null pointer is SQL NULL and becomes a null QVariant.
    if (!p)
        return QVariant();
    switch (type.id()) {
    case QMetaType::QString:
        return QString::fromUtf8(p, qsizetype(n));
    case QMetaType::Int:
        // fromRawData reads the cell in place without copying; text that does not convert gives 0.
        return QByteArray::fromRawData(p, qsizetype(n)).toInt();
    case QMetaType::LongLong:
        return QByteArray::fromRawData(p, qsizetype(n)).toLongLong();
    case QMetaType::Double:
        return QByteArray::fromRawData(p, qsizetype(n)).toDouble();
    case QMetaType::QDateTime:
        return dateTimeOf(p, n);
    case QMetaType::QDate: {
        const QDate d = n >= 10 ? QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2)) : QDate();
        return d.isValid() ? QVariant(d) : zeroDateOf(p, n);
    }
    case QMetaType::QByteArray:
        return QByteArray(p, qsizetype(n));
    default:
        // Decimal has a runtime-registered id rather than a fixed case, so it is compared here.
        if (type == QMetaType::fromType<Decimal>())
            return decimalOf(p, qsizetype(n));
        return QString::fromUtf8(p, qsizetype(n));
    }
}

// Digits with an optional sign, as the text protocol sends integers; falls
// back to the general conversion for anything else, so the value is the
// same as QByteArray's.
template <class Int, int maxDigits>
Int integerOf(const char *p, unsigned long n)
{
    // maxDigits (9 for 32-bit, 18 for 64-bit) keeps the loop from overflowing; "-42" gives 42 and
    // then -42. A '+', longer text or any non-digit falls back to QByteArray.
    unsigned long i = 0;
    const bool negative = n > 0 && p[0] == '-';
    if (negative)
        ++i;
    if (n > i && n - i <= maxDigits) {
        Int v = 0;
        for (; i < n; ++i) {
            // The unsigned subtraction wraps characters below '0' to large values, so one test
            // rejects both sides of the digit range.
            const unsigned d = unsigned(p[i]) - '0';
            if (d > 9)
                break;
            v = v * 10 + Int(d);
        }
        if (i == n)
            return negative ? -v : v;
    }
    const QByteArray text = QByteArray::fromRawData(p, qsizetype(n));
    if constexpr (sizeof(Int) == 4)
        return text.toInt();
    else
        return text.toLongLong();
}

// How each column of a client-library result goes into the store.
struct ColumnPlan {
    RowStore::Kind kind;
    QMetaType type;
    // The column's declared number of decimals; only Decimal columns have one, others keep 0.
    int scale;
};

std::vector<ColumnPlan> planStore(const std::vector<QMetaType> &types, const MYSQL_FIELD *info, RowStore &store)
{
    std::vector<ColumnPlan> plan;
    // The store is sized to the column count before each column's kind is set.
    store.reset(int(types.size()));
    for (size_t i = 0; i < types.size(); ++i) {
        RowStore::Kind kind = RowStore::Kind::Text;
        switch (types[i].id()) {
        case QMetaType::Int: kind = RowStore::Kind::Int32; break;
        case QMetaType::LongLong: kind = RowStore::Kind::Int64; break;
        case QMetaType::Double: kind = RowStore::Kind::Real; break;
        case QMetaType::QDateTime: kind = RowStore::Kind::DateTime; break;
        case QMetaType::QDate: kind = RowStore::Kind::Date; break;
        case QMetaType::QByteArray: kind = RowStore::Kind::Bytes; break;
        case QMetaType::QString: kind = RowStore::Kind::Text; break;
        default:
            if (types[i] == QMetaType::fromType<Decimal>())
                kind = RowStore::Kind::Decimal;
        }
        const int scale = kind == RowStore::Kind::Decimal ? int(info[i].decimals) : 0;
        store.setKind(int(i), kind, types[i], scale);
        plan.push_back({kind, types[i], scale});
    }
    return plan;
}

// One cell straight into the store: the same value valueOf() builds, in compact form.
inline void putCell(RowStore &store, int column, const char *p, unsigned long n, const ColumnPlan &plan)
{
    if (!p) {
        store.putNull(column);
        return;
    }
    switch (plan.kind) {
    case RowStore::Kind::Text:
    case RowStore::Kind::Bytes:
        store.putText(column, p, n);
        return;
    case RowStore::Kind::Int32:
        store.putInt32(column, integerOf<qint32, 9>(p, n));
        return;
    case RowStore::Kind::Int64:
        store.putInt64(column, integerOf<qint64, 18>(p, n));
        return;
    case RowStore::Kind::Real:
        store.putReal(column, QByteArray::fromRawData(p, qsizetype(n)).toDouble());
        return;
    case RowStore::Kind::DateTime: {
        // Text under 19 characters gives y=m=d=0, an invalid date, so it is kept as a ZeroDate.
        // Valid values are stored as Julian day times msPerDay plus milliseconds in the day:
        // 12:30:00.250 gives 45,000,250.
        const int y = n >= 19 ? digits(p, 4) : 0, m = n >= 19 ? digits(p + 5, 2) : 0, d = n >= 19 ? digits(p + 8, 2) : 0;
        if (!QDate::isValid(y, m, d)) {
            store.putValue(column, zeroDateOf(p, n));
            return;
        }
        int ms = 0;
        if (n > 20) {
            const int shown = int(qMin<unsigned long>(3, n - 20));
            ms = digits(p + 20, shown) * (shown == 3 ? 1 : shown == 2 ? 10 : 100);
        }
        const int h = digits(p + 11, 2), mi = digits(p + 14, 2), s = digits(p + 17, 2);
        // An invalid time counts as midnight, as in storedDateTime.
        const qint64 time = QTime::isValid(h, mi, s, ms) ? ((h * 60 + mi) * 60 + s) * 1000 + ms : 0;
        store.putInt64(column, QDate(y, m, d).toJulianDay() * RowStore::msPerDay + time);
        return;
    }
    case RowStore::Kind::Date: {
        const int y = n >= 10 ? digits(p, 4) : 0, m = n >= 10 ? digits(p + 5, 2) : 0, d = n >= 10 ? digits(p + 8, 2) : 0;
        if (!QDate::isValid(y, m, d)) {
            store.putValue(column, zeroDateOf(p, n));
            return;
        }
        // A date is kept as its Julian day in 32 bits.
        store.putInt32(column, qint32(QDate(y, m, d).toJulianDay()));
        return;
    }
    case RowStore::Kind::Decimal: {
        const auto dec = Decimal::fromLatin1(p, qsizetype(n));
        // Bare units carry no scale, so they are stored compactly only when the text's scale
        // equals the column's. Other scales and values wider than 18 digits go in as a full
        // QVariant.
        if (dec && dec->scale() == plan.scale)
            store.putInt64(column, dec->units());
        else
            store.putValue(column, decimalOf(p, qsizetype(n)));
        return;
    }
    default:
        // Any other kind takes the general conversion and is stored as a QVariant.
        store.putValue(column, valueOf(p, n, plan.type));
    }
}

// The fields of a client-library result and the type each value takes.
void fieldsOf(MYSQL_RES *res, QList<Field> &fields, std::vector<QMetaType> &types)
{
    // Fills fields and types in column order, so types[i] describes the i-th cell of every row.
    const unsigned int n = mysql_num_fields(res);
    const MYSQL_FIELD *info = mysql_fetch_fields(res);
    types.assign(n, QMetaType());
    fields.clear();
    for (unsigned int i = 0; i < n; ++i) {
        types[i] = typeOf(info[i]);
        const bool text = types[i].id() == QMetaType::QString;
        // Widths come in bytes of the connection's character set, utf8mb4.
        fields.append({QString::fromUtf8(info[i].name), types[i], (info[i].flags & AUTO_INCREMENT_FLAG) != 0,
                       text ? int(info[i].length / 4) : 0, isDecimal(info[i].type) ? int(info[i].decimals) : 0,
                       decimalDigits(info[i])});
    }
}

// Calls `progress` every so many rows.
constexpr qint64 progressEvery = 1024;

// Returns null when the query has no result or its handle holds a type other than a MYSQL_RES
// pointer; callers then read portably.
MYSQL_RES *resultOf(QSqlQuery &query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    // MYSQL_RES is a typedef of st_mysql_res; the driver registers it by that name.
    if (handle.metaType() != QMetaType::fromType<MYSQL_RES *>()
        && qstrcmp(handle.typeName(), "st_mysql_res*") != 0 && qstrcmp(handle.typeName(), "MYSQL_RES*") != 0)
        return nullptr;
    // The QVariant holds the pointer itself, so its data is read as a MYSQL_RES*.
    return *static_cast<MYSQL_RES *const *>(handle.constData());
}

} // namespace

// The answer is computed once, in a function-local static, and reused for the life of the process.
bool clientLibraryMatchesDriver()
{
#if defined(Q_OS_LINUX)
    // Every client library in the process must be ours, or say the same
    // version as ours: only then do our calls understand the driver's handle.
    static const bool same = [] {
        Dl_info mine{};
        // Finds the file of our own client library through one of its functions; if it cannot be
        // found, the answer is false and reading stays portable.
        if (!dladdr(reinterpret_cast<void *>(&mysql_get_client_info), &mine) || !mine.dli_fname)
            return false;
        struct Search {
            QString mine;
            QByteArray version;
            bool foreign = false;
        } search{QFileInfo(QString::fromLocal8Bit(mine.dli_fname)).canonicalFilePath(), mysql_get_client_info()};
        // Visits every loaded object; the callback returns 0 so the walk goes on to the end.
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *context) {
                auto *s = static_cast<Search *>(context);
                const QString path = QString::fromLocal8Bit(info->dlpi_name);
                const QString base = QFileInfo(path).fileName();
                if (!base.startsWith(QLatin1String("libmariadb")) && !base.startsWith(QLatin1String("libmysqlclient")))
                    return 0;
                if (QFileInfo(path).canonicalFilePath() == s->mine)
                    return 0;
                // RTLD_NOLOAD returns a handle only if the library is already loaded; dlclose
                // drops the reference this takes.
                void *lib = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
                using Info = const char *(*)();
                const auto info_ = lib ? reinterpret_cast<Info>(dlsym(lib, "mysql_get_client_info")) : nullptr;
                // Another client library that lacks the function, or reports a different version
                // string, marks the process as mixed.
                if (!info_ || s->version != info_())
                    s->foreign = true;
                if (lib)
                    dlclose(lib);
                return 0;
            },
            &search);
        return !search.foreign;
    }();
    return same;
#else
    // No way here to tell which library the driver uses: read portably.
    return false;
#endif
}

bool readClientLibraryResult(QSqlQuery &query, QList<Field> &fields, std::vector<QVariant> &cells)
{
    MYSQL_RES *res = resultOf(query);
    if (!res)
        return false;
    std::vector<QMetaType> types;
    fieldsOf(res, fields, types);
    const unsigned int n = unsigned(types.size());
    // Rewinds so that rows the driver may already have fetched are read again; seeking needs the
    // whole result held on the client.
    mysql_data_seek(res, 0);
    cells.clear();
    // The cells are row-major: row r, column c sits at r*n + c.
    cells.reserve(size_t(mysql_num_rows(res)) * n);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        for (unsigned int i = 0; i < n; ++i)
            cells.push_back(valueOf(row[i], lengths[i], types[i]));
    }
    return true;
}

namespace {

// The rows still to come of a result, each into the store as it arrives.
void storeRows(MYSQL_RES *res, QList<Field> &fields, RowStore &store, const ReadProgress &progress)
{
    // Reads until fetch_row returns null, putting each cell straight into the store.
    std::vector<QMetaType> types;
    fieldsOf(res, fields, types);
    const std::vector<ColumnPlan> plan = planStore(types, mysql_fetch_fields(res), store);
    const int n = int(types.size());
    qint64 rows = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        store.beginRow();
        for (int i = 0; i < n; ++i)
            putCell(store, i, row[i], lengths[i], plan[size_t(i)]);
        // progress gets the running count at 1024, 2048 and so on; a final partial batch is not
        // reported.
        if (++rows % progressEvery == 0 && progress)
            progress(rows);
    }
}

} // namespace

bool readClientLibraryResult(QSqlQuery &query, QList<Field> &fields, RowStore &store, const ReadProgress &progress)
{
    MYSQL_RES *res = resultOf(query);
    if (!res)
        return false;
    // Rewinds for the same reason as the cell reader above.
    mysql_data_seek(res, 0);
    storeRows(res, fields, store, progress);
    return true;
}

namespace {

// The portable reading, value by value, into whatever `put` keeps them in.
template <class Put, class Row>
void readPortablyInto(QSqlQuery &query, QList<Field> &fields, Row beginRow, Put put, const ReadProgress &progress)
{
    // Describes the columns from the record, marking decimal columns by their server type id, then
    // reads row by row through query.next().
    const QSqlRecord record = query.record();
    fields.clear();
    std::vector<bool> decimal(size_t(record.count()));
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        decimal[size_t(i)] = isDecimal(f.typeID());
        // Decimal columns are described as Decimal whatever meta-type the driver reports.
        const QMetaType type = decimal[size_t(i)] ? QMetaType::fromType<Decimal>() : f.metaType();
        const bool text = type.id() == QMetaType::QString;
        fields.append({f.name(), type, f.isAutoValue(), text ? int(f.length() / 4) : 0,
                       decimal[size_t(i)] ? qMax(0, f.precision()) : 0});
    }
    qint64 rows = 0;
    while (query.next()) {
        beginRow();
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = query.value(i);
            if (v.isNull()) {
                put(i, QVariant());
            } else if (decimal[size_t(i)]) {
                // The connection asks for decimals as their exact text.
                const QByteArray text = v.toString().toLatin1();
                QVariant d = decimalOf(text.constData(), text.size());
                if (d.metaType() == QMetaType::fromType<Decimal>())
                    d = QVariant::fromValue(d.value<Decimal>().rescaled(qMax(d.value<Decimal>().scale(), fields[i].scale)));
                put(i, std::move(d));
            } else if (v.typeId() == QMetaType::QDateTime) {
                // The driver turns a date no calendar has into an invalid
                // value and keeps no text: the zero date is the likely one.
                const QDateTime dt = v.toDateTime();
                put(i, dt.date().isValid() ? storedDateTime(dt.date(), dt.time())
                                           : QVariant::fromValue(ZeroDate{QStringLiteral("0000-00-00 00:00:00")}));
            } else if (v.typeId() == QMetaType::QDate) {
                // An invalid date is likewise taken to be the zero date.
                put(i, v.toDate().isValid() ? v : QVariant::fromValue(ZeroDate{QStringLiteral("0000-00-00")}));
            } else {
                put(i, v);
            }
        }
        if (++rows % progressEvery == 0 && progress)
            progress(rows);
    }
}

} // namespace

void readPortably(QSqlQuery &query, QList<Field> &fields, std::vector<QVariant> &cells)
{
    cells.clear();
    // size() is negative when the row count is unknown, so space is reserved only for a known
    // count.
    if (query.size() > 0)
        cells.reserve(size_t(query.size()) * size_t(query.record().count()));
    readPortablyInto(
            query, fields, [] {}, [&cells](int, QVariant v) { cells.push_back(std::move(v)); }, {});
}

void readPortably(QSqlQuery &query, QList<Field> &fields, RowStore &store, const ReadProgress &progress)
{
    // The store is sized to the record's column count before the first row.
    store.reset(query.record().count());
    readPortablyInto(
            query, fields, [&store] { store.beginRow(); },
            [&store](int i, const QVariant &v) { store.putValue(i, v); }, progress);
}

// The client-library path runs only for plain-text queries with matching libraries and a result
// handle; if any of these fails, the portable path reads the rows.
void readResult(QSqlQuery &query, bool plainText, QList<Field> &fields, std::vector<QVariant> &cells)
{
    if (!plainText || !clientLibraryMatchesDriver() || !readClientLibraryResult(query, fields, cells))
        readPortably(query, fields, cells);
}

} // namespace data

namespace data {

void readResult(QSqlQuery &query, bool plainText, QList<Field> &fields, RowStore &store, const ReadProgress &progress)
{
    if (!plainText || !clientLibraryMatchesDriver() || !readClientLibraryResult(query, fields, store, progress))
        readPortably(query, fields, store, progress);
}

namespace {

// Carries the link's message and its numeric code, as text, as the native error code.
QSqlError errorOf(MYSQL *link)
{
    return QSqlError(QString(), QString::fromUtf8(mysql_error(link)), QSqlError::StatementError,
                     QString::number(mysql_errno(link)));
}

} // namespace

// Returns false before sending anything when the libraries differ or there is no link, so the
// caller can run the statement another way; once it is sent, failures are raised through the
// connection.
bool streamResult(Connection &connection, const QString &sql, QList<Field> &fields, RowStore &store,
                  const ReadProgress &progress)
{
    if (!clientLibraryMatchesDriver())
        return false;
    // Opens first so that a link exists to be checked.
    connection.open();
    if (!clientLinkOf(connection))
        return false;
    connection.aboutToSend(sql);
    // Only now: the link check may have connected again and freed the old handle.
    MYSQL *link = clientLinkOf(connection);
    if (!link)
        connection.report(DataError(QStringLiteral("Нет связи с сервером базы данных")));
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(link, text.constData(), (unsigned long)text.size()) != 0)
        connection.raiseQueryError(errorOf(link));
    // Rows are streamed rather than held whole, so they are read once, as they arrive, with no
    // seeking.
    MYSQL_RES *res = mysql_use_result(link);
    if (!res) {
        // No result with a field count of zero means the statement returns no rows; a nonzero
        // count means the read failed.
        if (mysql_field_count(link) != 0)
            connection.raiseQueryError(errorOf(link));
        fields.clear();
        store.reset(0);
        return true;
    }
    // Until the result is freed nothing else may go over the link; freeing
    // an unfinished result reads the rest of it and drops it.
    struct Reading {
        Connection &connection;
        MYSQL_RES *res;
        // The destructor frees the result and clears the reading flag even when storing or
        // progress throws.
        Reading(Connection &c, MYSQL_RES *r) : connection(c), res(r) { connection.setReading(true); }
        ~Reading()
        {
            mysql_free_result(res);
            connection.setReading(false);
        }
    };
    QSqlError error;
    {
        Reading reading(connection, res);
        storeRows(res, fields, store, progress);
        // fetch_row returns null both at the end and on an error, so the error number tells the
        // two apart; the error is raised only after the link is free again.
        if (mysql_errno(link) != 0)
            error = errorOf(link);
    }
    if (error.isValid())
        connection.raiseQueryError(error);
    // Reached only when both the send and the read succeeded.
    connection.statementAccepted(sql);
    return true;
}

namespace {

// ":name" placeholders outside quoted text, replaced through `replace`.
QString replacePlaceholders(const QString &sql, const std::function<QString(const QString &)> &replace)
{
    // One pass over the SQL. Text inside ', " or ` quotes is copied up to the same quote
    // character. A name must start with a letter or '_', so "a = :id and b = ':x'" replaces only
    // id.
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
            // Set to the name's last character, so the loop's ++i continues just after it.
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

bool isTextValue(const QVariant &v)
{
    // A null value is not text, even when its type is a string type.
    return !v.isNull() && (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray);
}

} // namespace

// Texts are compared with the tables' own collation only when they arrive as
// statement parameters, so those go through a prepared statement. Dates and
// numbers are bound to session variables instead, and the select runs as
// plain text: the way the rows are fetched fastest, straight into the store
// as they arrive.
void readStatement(Connection &connection, const QString &sql, const QVariantMap &params, QList<Field> &fields,
                   RowStore &rows, const ReadProgress &progress)
{
    // When any parameter is text, all of them are bound to a prepared statement.
    if (std::any_of(params.begin(), params.end(), isTextValue)) {
        QVariantMap wire;
        for (auto it = params.begin(); it != params.end(); ++it)
            wire.insert(it.key(), wireValue(it.value()));
        QSqlQuery q = connection.execNamed(sql, wire);
        readPortably(q, fields, rows, progress);
        return;
    }
    // Example: {from: a QDate} sends "SET @tarvesk_from = CAST(? AS DATE)" and turns ":from" into
    // "@tarvesk_from"; a placeholder with no matching parameter stays as written.
    QString plain = sql;
    if (!params.isEmpty()) {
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
        // The SET runs first on the same connection, so the select that follows sees the session
        // variables.
        connection.exec(QStringLiteral("SET ") + sets.join(QStringLiteral(", ")), values);
        plain = replacePlaceholders(sql, [&](const QString &name) {
            return params.contains(name) ? QStringLiteral("@tarvesk_") + name : QLatin1Char(':') + name;
        });
    }
    // When streaming is not possible, the plain text runs through exec and is read with
    // readResult.
    if (!streamResult(connection, plain, fields, rows, progress)) {
        QSqlQuery q = connection.exec(plain);
        readResult(q, true, fields, rows, progress);
    }
}

} // namespace data
