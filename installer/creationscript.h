#pragma once

#include "scriptrunner.h"

#include <QString>

namespace installer {

// The script that creates the database, its account, the tables, the first
// administrator and the triggers.
QString creationScript();

// The account password the script sets unless the installer is told otherwise.
inline const QString defaultAccountPassword = QStringLiteral("t7w58qe3061");

// Makes the runner's SET PASSWORD statement for the account carry the given
// password, quoted by the server itself.
void useAccountPassword(data::ScriptRunner &runner, data::Connection &connection, const QString &accountPassword);

// The statement that sets the account's password (the script's own).
QString setAccountPasswordStatement();

// Prepares a runner with the creation script and the given account password.
void prepareCreationRunner(data::ScriptRunner &runner, data::Connection &connection,
                           const QString &accountPassword);

} // namespace installer
