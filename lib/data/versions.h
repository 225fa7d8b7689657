#pragma once

#include <QString>

namespace data {

class Connection;

// The version text the MySQL client library under the open connection
// reports; empty while the connection is closed.
QString clientVersion(Connection &connection);

// The server's version as major.minor.release, as the server announced it
// when the connection was opened (no query); empty while it is closed.
QString serverVersion(Connection &connection);

} // namespace data
