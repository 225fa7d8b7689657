#include "versions.h"

#include "clientlink.h"
#include "connection.h"

namespace data {

QString clientVersion(Connection &connection)
{
    if (!clientLinkOf(connection))
        return {};
    return QString::fromLatin1(mysql_get_client_info());
}

QString serverVersion(Connection &connection)
{
    MYSQL *mysql = clientLinkOf(connection);
    if (!mysql)
        return {};
    // The library reads the handshake's version text into major * 10000 +
    // minor * 100 + release, past the "5.5.5-" prefix older MariaDB servers put first.
    const unsigned long v = mysql_get_server_version(mysql);
    return QStringLiteral("%1.%2.%3").arg(v / 10000).arg(v / 100 % 100).arg(v % 100);
}

} // namespace data
