#pragma once

#include "connection.h"

#include <QString>
#include <memory>

namespace testsupport {

// The throwaway server scripts/test started.
struct ServerAddress {
    QString host;
    int port = 0;
    QString rootPassword;
};
ServerAddress server();

// A connection as the server's root, without a default database unless given.
std::unique_ptr<data::Connection> rootConnection(const QString &database = {});

// Removes the database and its account, as on a server never installed.
void dropInstallation();
// Drops and installs anew with the installer's own creation script; any
// rejected statement fails the calling test.
void freshInstallation();

// The account the installer creates, with its default password.
std::unique_ptr<data::Connection> accountConnection(const QString &password = {});

// The first value of the first row of a query run as root.
QVariant scalar(const QString &sql, const QVariantList &values = {});

} // namespace testsupport
