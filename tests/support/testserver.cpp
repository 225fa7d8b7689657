#include "testserver.h"

#include "creationscript.h"
#include "scriptrunner.h"

#include <QSqlQuery>
#include <QtTest>

namespace testsupport {

ServerAddress server()
{
    ServerAddress a;
    a.host = qEnvironmentVariable("TARVESK_TEST_HOST", QStringLiteral("127.0.0.1"));
    a.port = qEnvironmentVariableIntValue("TARVESK_TEST_PORT");
    a.rootPassword = qEnvironmentVariable("TARVESK_TEST_ROOT_PASSWORD");
    if (a.port == 0)
        qFatal("TARVESK_TEST_PORT is not set: run the tests through scripts/test");
    return a;
}

std::unique_ptr<data::Connection> rootConnection(const QString &database)
{
    const ServerAddress a = server();
    auto c = std::make_unique<data::Connection>();
    c->setServer(a.host);
    c->setPort(a.port);
    c->setUserName(QStringLiteral("root"));
    c->setPassword(a.rootPassword);
    c->setDatabase(database);
    c->open();
    return c;
}

std::unique_ptr<data::Connection> accountConnection(const QString &password)
{
    const ServerAddress a = server();
    auto c = std::make_unique<data::Connection>();
    c->setServer(a.host);
    c->setPort(a.port);
    c->setUserName(QStringLiteral("tarvesk"));
    // A null string means the installer's default password; an empty but non-null string is passed
    // as it is.
    c->setPassword(password.isNull() ? installer::defaultAccountPassword : password);
    c->setDatabase(QStringLiteral("tarvesk"));
    c->open();
    return c;
}

void dropInstallation()
{
    auto c = rootConnection();
    // IF EXISTS makes the drop a no-op on a server that was never installed.
    c->exec(QStringLiteral("DROP DATABASE IF EXISTS tarvesk"));
    c->exec(QStringLiteral("DROP USER IF EXISTS 'tarvesk'@'%'"));
}

void freshInstallation()
{
    dropInstallation();
    auto c = rootConnection();
    data::ScriptRunner runner(*c);
    installer::prepareCreationRunner(runner, *c, installer::defaultAccountPassword);
    // Each rejected statement is logged with its text before the runner is told to fail, which
    // leaves a trace of what broke.
    runner.onError = [](const data::Error &e, const QString &statement, data::ScriptRunner::ErrorAction &a) {
        qWarning().noquote() << "creation script rejected:" << statement << e.message();
        a = data::ScriptRunner::ErrorAction::Fail;
    };
    runner.run();
}

QVariant scalar(const QString &sql, const QVariantList &values)
{
    auto c = rootConnection();
    QSqlQuery q = c->exec(sql, values);
    // No row gives an invalid QVariant, which reads as 0 through toInt.
    return q.next() ? q.value(0) : QVariant();
}

} // namespace testsupport
