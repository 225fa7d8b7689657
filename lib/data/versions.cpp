#include "versions.h"

#include "connection.h"

#include <QSqlDriver>

#include <mysql.h>

namespace data {

namespace {

// The client library's own handle of the open connection, if the driver has one.
MYSQL *handleOf(Connection &connection)
{
    if (!connection.isOpen())
        return nullptr;
    const QSqlDriver *driver = connection.database().driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    // MYSQL is a typedef of st_mysql; the driver registers the pointer by either name.
    if (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0)
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.constData());
}

} // namespace

QString clientVersion(Connection &connection)
{
    if (!handleOf(connection))
        return {};
    return QString::fromLatin1(mysql_get_client_info());
}

QString serverVersion(Connection &connection)
{
    MYSQL *mysql = handleOf(connection);
    if (!mysql)
        return {};
    // The library reads the handshake's version text into major * 10000 +
    // minor * 100 + release, past the "5.5.5-" prefix older MariaDB servers put first.
    const unsigned long v = mysql_get_server_version(mysql);
    return QStringLiteral("%1.%2.%3").arg(v / 10000).arg(v / 100 % 100).arg(v % 100);
}

} // namespace data
