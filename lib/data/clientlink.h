#pragma once

#include <mysql.h>

namespace data {

class Connection;

// The client library's own handle of the connection's link, when the driver
// is the client library's and the link is open; null otherwise. A link
// check may connect again and free it: take it after Connection::aboutToSend.
MYSQL *clientLinkOf(Connection &connection);

// The socket of that link, -1 when there is none.
long long clientSocketOf(Connection &connection);
// Ends both directions of a socket another thread is blocked on, so that its
// statement returns at once (the link is then lost); the socket stays open
// until its owner closes it.
void shutDownSocket(long long socket);

} // namespace data
