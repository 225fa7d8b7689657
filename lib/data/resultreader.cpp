#include "resultreader.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <mysql.h>

Q_DECLARE_METATYPE(MYSQL_RES *)

namespace data {

namespace {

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
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType::fromType<double>();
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

int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// "YYYY-MM-DD HH:MM:SS[.ffffff]" as the text protocol sends it.
QVariant dateTimeOf(const char *p, unsigned long n)
{
    if (n < 19)
        return QVariant();
    const QDate date(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
    int ms = 0;
    if (n > 20)
        ms = digits(p + 20, int(qMin<unsigned long>(3, n - 20))) * (n - 20 >= 3 ? 1 : (n - 20 == 2 ? 10 : 100));
    const QTime time(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2), ms);
    if (!date.isValid())
        return QVariant(); // the zero date
    return QDateTime(date, time, Qt::UTC);
}

QVariant valueOf(const char *p, unsigned long n, QMetaType type)
{
    if (!p)
        return QVariant();
    switch (type.id()) {
    case QMetaType::QString:
        return QString::fromUtf8(p, qsizetype(n));
    case QMetaType::Int:
        return QByteArray::fromRawData(p, qsizetype(n)).toInt();
    case QMetaType::LongLong:
        return QByteArray::fromRawData(p, qsizetype(n)).toLongLong();
    case QMetaType::Double:
        return QByteArray::fromRawData(p, qsizetype(n)).toDouble();
    case QMetaType::QDateTime:
        return dateTimeOf(p, n);
    case QMetaType::QDate: {
        const QDate d = n >= 10 ? QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2)) : QDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case QMetaType::QByteArray:
        return QByteArray(p, qsizetype(n));
    default:
        return QString::fromUtf8(p, qsizetype(n));
    }
}

bool readClientLibraryResult(QSqlQuery &query, QList<Field> &fields, std::vector<QVariant> &cells)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    // MYSQL_RES is a typedef of st_mysql_res; the driver registers it by that name.
    if (handle.metaType() != QMetaType::fromType<MYSQL_RES *>()
        && qstrcmp(handle.typeName(), "st_mysql_res*") != 0 && qstrcmp(handle.typeName(), "MYSQL_RES*") != 0)
        return false;
    MYSQL_RES *res = *static_cast<MYSQL_RES *const *>(handle.constData());
    if (!res)
        return false;
    const unsigned int n = mysql_num_fields(res);
    const MYSQL_FIELD *info = mysql_fetch_fields(res);
    std::vector<QMetaType> types(n);
    fields.clear();
    for (unsigned int i = 0; i < n; ++i) {
        types[i] = typeOf(info[i]);
        const bool text = types[i].id() == QMetaType::QString;
        // Widths come in bytes of the connection's character set, utf8mb4.
        fields.append({QString::fromUtf8(info[i].name), types[i], (info[i].flags & AUTO_INCREMENT_FLAG) != 0,
                       text ? int(info[i].length / 4) : 0});
    }
    mysql_data_seek(res, 0);
    cells.clear();
    cells.reserve(size_t(mysql_num_rows(res)) * n);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        for (unsigned int i = 0; i < n; ++i)
            cells.push_back(valueOf(row[i], lengths[i], types[i]));
    }
    return true;
}

void readPortably(QSqlQuery &query, QList<Field> &fields, std::vector<QVariant> &cells)
{
    const QSqlRecord record = query.record();
    fields.clear();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        const bool text = f.metaType().id() == QMetaType::QString;
        fields.append({f.name(), f.metaType(), f.isAutoValue(), text ? int(f.length() / 4) : 0});
    }
    cells.clear();
    if (query.size() > 0)
        cells.reserve(size_t(query.size()) * size_t(fields.size()));
    while (query.next())
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = query.value(i);
            if (v.isNull())
                cells.emplace_back();
            else if (v.typeId() == QMetaType::QDateTime)
                cells.emplace_back(QDateTime(v.toDateTime().date(), v.toDateTime().time(), Qt::UTC));
            else
                cells.push_back(v);
        }
}

} // namespace

void readResult(QSqlQuery &query, bool plainText, QList<Field> &fields, std::vector<QVariant> &cells)
{
    if (!plainText || !readClientLibraryResult(query, fields, cells))
        readPortably(query, fields, cells);
}

} // namespace data
