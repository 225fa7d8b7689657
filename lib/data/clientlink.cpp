/*
 * Reaches beneath the Qt driver to the MySQL client's own handle and socket, so another thread can
 * shut down a link blocked on the server.
 */
#include "clientlink.h"

#include "connection.h"

#include <QSqlDriver>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace data {

MYSQL *clientLinkOf(Connection &connection)
{
    if (!connection.isOpen())
        return nullptr;
    const QSqlDriver *driver = connection.database().driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    // MYSQL is a typedef of st_mysql; the driver registers the pointer by either name.
    if (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0)
        return nullptr;
    // The variant holds a MYSQL pointer; its data is read as a pointer to that pointer.
    return *static_cast<MYSQL *const *>(handle.constData());
}

long long clientSocketOf(Connection &connection)
{
    MYSQL *link = clientLinkOf(connection);
    if (!link)
        return -1;
    // Converted to long long with -1 for none, so both platforms share one type.
    const my_socket socket = mysql_get_socket(link);
#ifdef _WIN32
    return socket == INVALID_SOCKET ? -1 : (long long)socket;
#else
    return socket < 0 ? -1 : (long long)socket;
#endif
}

void shutDownSocket(long long socket)
{
    // -1 means no link, and nothing is shut down.
    if (socket < 0)
        return;
#ifdef _WIN32
    ::shutdown(SOCKET(socket), SD_BOTH);
#else
    ::shutdown(int(socket), SHUT_RDWR);
#endif
}

} // namespace data
