#include "creationscript.h"

#include <QFile>
#include <QRegularExpression>

namespace installer {

QString creationScript()
{
    QFile file(QStringLiteral(":/installer/create.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw data::FileError(QStringLiteral("EFOpenError"), QStringLiteral("Creation script resource is missing"));
    return QString::fromUtf8(file.readAll());
}

QString setAccountPasswordStatement()
{
    return QStringLiteral("SET PASSWORD FOR 'tarvesk'@'%' = PASSWORD ('t7w58qe3061');");
}

void prepareCreationRunner(data::ScriptRunner &runner, data::Connection &connection,
                           const QString &accountPassword)
{
    runner.setScript(creationScript());
    useAccountPassword(runner, connection, accountPassword);
}

void useAccountPassword(data::ScriptRunner &runner, data::Connection &connection, const QString &accountPassword)
{
    runner.prepareStatement = [&connection, accountPassword](const QString &statement) {
        static const QRegularExpression setPassword(
            QStringLiteral(R"(\A(SET PASSWORD FOR 'tarvesk'@'%' = PASSWORD \()'[^']*'(\))\z)"));
        const auto m = setPassword.match(statement);
        if (!m.hasMatch())
            return statement;
        // The password never becomes SQL text by hand: it is bound to a session
        // variable and the server quotes it; the variable is cleared at once.
        connection.exec(QStringLiteral("SET @account_password = ?"), {accountPassword});
        QSqlQuery q = connection.exec(QStringLiteral("SELECT QUOTE(@account_password)"));
        q.next();
        const QString quoted = q.value(0).toString();
        connection.exec(QStringLiteral("SET @account_password = NULL"));
        return m.captured(1) + quoted + m.captured(2);
    };
}

} // namespace installer
