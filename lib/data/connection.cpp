#include "connection.h"

#include "decimal.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>

namespace data {

namespace {
QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tarvesk-connection-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

QString serverMessage(const QSqlError &error)
{
    const QString db = error.databaseText().trimmed();
    return db.isEmpty() ? error.driverText().trimmed() : db;
}

Connection::Connection(QObject *parent) : QObject(parent), name_(uniqueConnectionName())
{
    registerDecimalType();
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
}

Connection::~Connection()
{
    close();
    QSqlDatabase::removeDatabase(name_);
}

void Connection::closeIfChanged(bool changed)
{
    if (changed)
        close();
}

void Connection::setServer(const QString &v) { closeIfChanged(v != server_); server_ = v; }
void Connection::setPort(int v) { closeIfChanged(v != port_); port_ = v; }
void Connection::setUserName(const QString &v) { closeIfChanged(v != user_); user_ = v; }
void Connection::setPassword(const QString &v) { closeIfChanged(v != password_); password_ = v; }
void Connection::setDatabase(const QString &v) { closeIfChanged(v != database_); database_ = v; }

bool Connection::isOpen() const
{
    return QSqlDatabase::database(name_, false).isOpen();
}

void Connection::open()
{
    if (isOpen())
        return;
    QSqlDatabase db = database();
    db.setHostName(server_);
    db.setPort(port_);
    db.setUserName(user_);
    db.setPassword(password_);
    db.setDatabaseName(database_);
    // Found rows, not changed rows: an update that writes the values a row
    // already holds still counts as finding it.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;CLIENT_FOUND_ROWS").arg(connectTimeoutSeconds));
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db.close();
        report(ServerError(serverMessage(err), err.nativeErrorCode().toInt()));
    }
    emit opened();
}

void Connection::close()
{
    if (!isOpen())
        return;
    emit aboutToClose();
    database().close();
}

void Connection::raiseQueryError(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt();
    // The server went away or the link broke: drop the dead link without
    // closing the datasets, so the next statement connects again and a
    // pending row can still be posted once the server is back.
    if (code == 2006 || code == 2013)
        database().close();
    report(ServerError(serverMessage(error), code));
}

void Connection::aboutToSend(const QString &sql)
{
    if (reading_)
        report(DataError(QStringLiteral("Соединение занято: ещё идёт чтение строк")));
    open();
    if (beforeStatement)
        beforeStatement(sql);
}

QSqlQuery Connection::newQuery(const QString &sql)
{
    if (reading_)
        report(DataError(QStringLiteral("Соединение занято: ещё идёт чтение строк")));
    open();
    if (beforeStatement)
        beforeStatement(sql);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // Decimals arrive as their exact text, never through a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}

QSqlQuery Connection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = newQuery(sql);
    if (values.isEmpty()) {
        if (!q.exec(sql))
            raiseQueryError(q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        raiseQueryError(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        raiseQueryError(q.lastError());
    return q;
}

QSqlQuery Connection::execNamed(const QString &sql, const QVariantMap &values)
{
    QSqlQuery q = newQuery(sql);
    if (!q.prepare(sql))
        raiseQueryError(q.lastError());
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        raiseQueryError(q.lastError());
    return q;
}

} // namespace data
