/*
 * Wraps one named QSqlDatabase of the Qt MySQL driver with its five settings, an error event and a
 * watch on the link. Every error goes through report(), which shows it to onError before throwing.
 * A statement goes through newQuery and aboutToSend (refused while rows are being read, link
 * checked, beforeStatement called) and then ends in statementAccepted or raiseQueryError. Link
 * state lives in three places: the driver's open flag, linkDropped_ for a link lost but not
 * closed, and answering_, announced by serverAnsweringChanged.
 */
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
    // Each Connection registers under its own name; the atomic counter keeps names distinct even
    // when worker threads create links at the same time.
    return QStringLiteral("tarvesk-connection-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

bool isLinkLost(int code)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST
    return code == 2006 || code == 2013;
}

bool isServerSilent(int code)
{
    // CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR, CR_SERVER_LOST_EXTENDED
    return isLinkLost(code) || code == 2002 || code == 2003 || code == 2055;
}

QString serverMessage(const QSqlError &error)
{
    const QString db = error.databaseText().trimmed();
    // Falls back to the driver's text when the server gave none.
    return db.isEmpty() ? error.driverText().trimmed() : db;
}

Connection::Connection(QObject *parent) : QObject(parent), name_(uniqueConnectionName())
{
    registerDecimalType();
    // Registered without settings; connectLink copies the current ones at each connect.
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

void Connection::setSettings(const ConnectionSettings &s)
{
    // Each setter may close the link; when all five values are equal the link stays open.
    setServer(s.server);
    setPort(s.port);
    setUserName(s.user);
    setPassword(s.password);
    setDatabase(s.database);
}

bool Connection::isOpen() const
{
    // false asks for the registered database without opening it.
    return QSqlDatabase::database(name_, false).isOpen();
}

QSqlError Connection::connectLink()
{
    QSqlDatabase db = database();
    db.setHostName(server_);
    db.setPort(port_);
    db.setUserName(user_);
    db.setPassword(password_);
    db.setDatabaseName(database_);
    // Found rows, not changed rows: an update that writes the values a row
    // already holds still counts as finding it.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;CLIENT_FOUND_ROWS").arg(connectTimeoutSeconds));
    if (db.open()) {
        // A successful connect clears the lost state and starts the idle timer from now.
        linkDropped_ = false;
        sinceLastStatement_.start();
        setServerAnswering(true);
        return {};
    }
    const QSqlError err = db.lastError();
    db.close();
    // Only a silent server clears the answering flag; an error such as a refused login leaves it
    // as it was.
    if (isServerSilent(err.nativeErrorCode().toInt()))
        setServerAnswering(false);
    return err;
}

void Connection::open()
{
    if (isOpen())
        return;
    if (const QSqlError err = connectLink(); err.isValid())
        report(ServerError(serverMessage(err), err.nativeErrorCode().toInt()));
    // Reached only on success, since report() never returns.
    emit opened();
}

void Connection::close()
{
    // Read before linkDropped_ is cleared: a lost link still counts, so aboutToClose is emitted
    // and the datasets close too.
    const bool connected = isConnected();
    linkDropped_ = false;
    if (!connected)
        return;
    emit aboutToClose();
    database().close();
}

void Connection::raiseQueryError(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt();
    // For example, code 2003 marks the server silent, but the link is not dropped, because only
    // 2006 and 2013 mean a lost link.
    if (isServerSilent(code))
        setServerAnswering(false);
    // report() never returns, so the plain report below is reached only when the link was not
    // lost.
    if (isLinkLost(code)) {
        dropLink();
        report(ServerError(QStringLiteral("Связь с сервером прервана: %1").arg(serverMessage(error)), code));
    }
    report(ServerError(serverMessage(error), code));
}

void Connection::dropLink()
{
    // Stays set once set; the link is marked dropped only when it was open or was already dropped.
    linkDropped_ = linkDropped_ || isOpen();
    database().close();
}

// A restarted server has cut the idle link; the client library finds out
// only when it next sends. One cheap statement finds out first.
void Connection::checkLink()
{
    if (isOpen()) {
        // Used within the last linkCheckAfterMs, the link is trusted; after, for example, 1500 ms
        // of idleness DO 1 is sent first.
        if (sinceLastStatement_.isValid() && !sinceLastStatement_.hasExpired(linkCheckAfterMs))
            return;
        QSqlQuery ping(database());
        if (ping.exec(QStringLiteral("DO 1")))
            return;
        // A ping error other than a lost link is raised; a lost link is dropped and reconnected
        // below.
        if (!isLinkLost(ping.lastError().nativeErrorCode().toInt()))
            raiseQueryError(ping.lastError());
        dropLink();
    } else if (!linkDropped_) {
        open();
        return;
    }
    if (const QSqlError err = connectLink(); err.isValid())
        report(ServerError(QStringLiteral("Нет связи с сервером базы данных: %1").arg(serverMessage(err)),
                           err.nativeErrorCode().toInt()));
}

void Connection::aboutToSend(const QString &sql)
{
    // reading_ is set through setReading while a result's rows are still arriving.
    if (reading_)
        report(DataError(QStringLiteral("Соединение занято: ещё идёт чтение строк")));
    checkLink();
    if (beforeStatement)
        beforeStatement(sql);
    // Restarted after the check and the hook, so idleness counts from this send.
    sinceLastStatement_.start();
}

void Connection::setServerAnswering(bool answering)
{
    // The signal is emitted only when the flag actually changes.
    if (answering_ == answering)
        return;
    answering_ = answering;
    emit serverAnsweringChanged(answering);
}

void Connection::statementAccepted(const QString &sql)
{
    sinceLastStatement_.start();
    setServerAnswering(true);
    if (afterStatement)
        afterStatement(sql);
}

QSqlQuery Connection::newQuery(const QString &sql)
{
    aboutToSend(sql);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // Decimals arrive as their exact text, never through a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}

QSqlQuery Connection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = newQuery(sql);
    // Without values the text is sent as it is; with values it is prepared and the values are
    // bound by position in list order.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            raiseQueryError(q.lastError());
        statementAccepted(sql);
        return q;
    }
    if (!q.prepare(sql))
        raiseQueryError(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        raiseQueryError(q.lastError());
    statementAccepted(sql);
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
    statementAccepted(sql);
    return q;
}

} // namespace data
