#include "resultreader.h"

#include "decimal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <mysql.h>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#include <link.h>
#endif

Q_DECLARE_METATYPE(MYSQL_RES *)

namespace data {

namespace {

bool isDecimal(int mysqlType)
{
    return mysqlType == MYSQL_TYPE_DECIMAL || mysqlType == MYSQL_TYPE_NEWDECIMAL;
}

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

int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// The one form a date-time takes in the rows, whichever reader built it.
QVariant storedDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return QVariant(); // the zero date
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

// "YYYY-MM-DD HH:MM:SS[.ffffff]" as the text protocol sends it.
QVariant dateTimeOf(const char *p, unsigned long n)
{
    if (n < 19)
        return QVariant();
    const QDate date(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
    int ms = 0;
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
        if (type == QMetaType::fromType<Decimal>())
            return decimalOf(p, qsizetype(n));
        return QString::fromUtf8(p, qsizetype(n));
    }
}

} // namespace

bool clientLibraryMatchesDriver()
{
#if defined(Q_OS_LINUX)
    // Every client library in the process must be ours, or say the same
    // version as ours: only then do our calls understand the driver's handle.
    static const bool same = [] {
        Dl_info mine{};
        if (!dladdr(reinterpret_cast<void *>(&mysql_get_client_info), &mine) || !mine.dli_fname)
            return false;
        struct Search {
            QString mine;
            QByteArray version;
            bool foreign = false;
        } search{QFileInfo(QString::fromLocal8Bit(mine.dli_fname)).canonicalFilePath(), mysql_get_client_info()};
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *context) {
                auto *s = static_cast<Search *>(context);
                const QString path = QString::fromLocal8Bit(info->dlpi_name);
                const QString base = QFileInfo(path).fileName();
                if (!base.startsWith(QLatin1String("libmariadb")) && !base.startsWith(QLatin1String("libmysqlclient")))
                    return 0;
                if (QFileInfo(path).canonicalFilePath() == s->mine)
                    return 0;
                void *lib = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
                using Info = const char *(*)();
                const auto info_ = lib ? reinterpret_cast<Info>(dlsym(lib, "mysql_get_client_info")) : nullptr;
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
                       text ? int(info[i].length / 4) : 0, isDecimal(info[i].type) ? int(info[i].decimals) : 0});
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
    std::vector<bool> decimal(size_t(record.count()));
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        decimal[size_t(i)] = isDecimal(f.typeID());
        const QMetaType type = decimal[size_t(i)] ? QMetaType::fromType<Decimal>() : f.metaType();
        const bool text = type.id() == QMetaType::QString;
        fields.append({f.name(), type, f.isAutoValue(), text ? int(f.length() / 4) : 0,
                       decimal[size_t(i)] ? qMax(0, f.precision()) : 0});
    }
    cells.clear();
    if (query.size() > 0)
        cells.reserve(size_t(query.size()) * size_t(fields.size()));
    while (query.next())
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = query.value(i);
            if (v.isNull()) {
                cells.emplace_back();
            } else if (decimal[size_t(i)]) {
                // The connection asks for decimals as their exact text.
                const QByteArray text = v.toString().toLatin1();
                QVariant d = decimalOf(text.constData(), text.size());
                if (d.metaType() == QMetaType::fromType<Decimal>())
                    d = QVariant::fromValue(d.value<Decimal>().rescaled(qMax(d.value<Decimal>().scale(), fields[i].scale)));
                cells.push_back(std::move(d));
            } else if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime dt = v.toDateTime();
                cells.push_back(storedDateTime(dt.date(), dt.time()));
            } else if (v.typeId() == QMetaType::QDate) {
                cells.push_back(v.toDate().isValid() ? v : QVariant());
            } else {
                cells.push_back(v);
            }
        }
}

void readResult(QSqlQuery &query, bool plainText, QList<Field> &fields, std::vector<QVariant> &cells)
{
    if (!plainText || !clientLibraryMatchesDriver() || !readClientLibraryResult(query, fields, cells))
        readPortably(query, fields, cells);
}

} // namespace data
