#pragma once

#include "scriptrunner.h"

#include <QString>

namespace installer {

// The script that creates the database, its account, the tables, the first
// administrator and the triggers.
QString creationScript();

// The account password the script sets unless the installer is told otherwise.
inline const QString defaultAccountPassword = QStringLiteral("t7w58qe3061");

// Prepares a runner with the creation script whose SET PASSWORD statement
// carries the given account password, quoted by the server itself.
void prepareCreationRunner(data::ScriptRunner &runner, data::Connection &connection,
                           const QString &accountPassword);

} // namespace installer
