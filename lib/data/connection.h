#pragma once

#include "error.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <functional>

namespace data {

// What a connection needs to reach the server; a worker opens its own link with it.
struct ConnectionSettings {
    QString server;
    int port = 3306;
    QString user;
    QString password;
    QString database;
};

// The link to the server broke (the server went away or restarted).
bool isLinkLost(int serverErrorCode);
// No server answered: the link broke, or connecting found nobody.
bool isServerSilent(int serverErrorCode);

// The one database connection of a program: its five settings, open/close,
// and the error event that sees every error before it is raised.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Each setter closes an open connection when the value changes;
    // an equal value changes nothing.
    void setServer(const QString &server);
    void setPort(int port);
    void setUserName(const QString &user);
    void setPassword(const QString &password);
    void setDatabase(const QString &database);

    QString server() const { return server_; }
    int port() const { return port_; }
    QString userName() const { return user_; }
    QString database() const { return database_; }
    ConnectionSettings settings() const { return {server_, port_, user_, password_, database_}; }
    void setSettings(const ConnectionSettings &settings);

    static constexpr int connectTimeoutSeconds = 15;
    // A link idle this long is checked before the next statement: a server
    // restarted between two commands is reconnected to silently, and nothing
    // that changes data is sent over a dead link.
    static constexpr int linkCheckAfterMs = 1000;

    bool isOpen() const;
    // Open, or its link lost since it was opened: the next statement connects again.
    bool isConnected() const { return isOpen() || linkDropped_; }
    // Opens the connection unless it is open already. Errors go through the
    // error event and are raised unless the event cleared the flag.
    void open();
    void close();

    // Runs one statement with positional or named bound values.
    // The statement's error goes through the error event.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    QSqlQuery execNamed(const QString &sql, const QVariantMap &values);

    // Raises (after the error event) the server error of a failed query.
    [[noreturn]] void raiseQueryError(const QSqlError &error);
    // Hands an error to the error event and raises it; when the event clears
    // the flag a silent AbortError is raised instead, so the command still ends.
    template <class E> [[noreturn]] void report(const E &error)
    {
        bool raise = true;
        if (onError)
            onError(error, raise);
        if (raise)
            throw error;
        throw AbortError();
    }

    QSqlDatabase database() { return QSqlDatabase::database(name_, false); }

    // For a reader that sends a statement through the client library itself:
    // opens the connection when needed and shows the statement to beforeStatement.
    void aboutToSend(const QString &sql);
    // ... and tells it the server accepted the statement.
    void statementAccepted(const QString &sql);
    // While the rows of a result are still arriving nothing else may be sent:
    // a statement then is refused.
    void setReading(bool reading) { reading_ = reading; }
    bool isReading() const { return reading_; }

    // Called with each statement just before it is sent (tests cut the link
    // here), and after the server accepted it (tests lose its answer here).
    std::function<void(const QString &sql)> beforeStatement;
    std::function<void(const QString &sql)> afterStatement;
    // Drops a dead link without closing the datasets: the next statement
    // connects again, and a pending row can still be posted.
    void dropLink();

    // The error event: receives each error with the in/out flag "raise",
    // true on entry.
    std::function<void(const Error &, bool &raise)> onError;

    // Whether the server answered last time: false once a statement or a
    // connect found no server (here or on a link of a background read),
    // true again at the next answer.
    bool isServerAnswering() const { return answering_; }
    void setServerAnswering(bool answering);

signals:
    void aboutToClose();
    void opened();
    void serverAnsweringChanged(bool answering);

private:
    void closeIfChanged(bool changed);
    void checkLink();
    QSqlQuery newQuery(const QString &sql);
    QSqlError connectLink();

    QString name_;
    QString server_;
    int port_ = 3306;
    QString user_;
    QString password_;
    QString database_;
    bool reading_ = false;
    QElapsedTimer sinceLastStatement_;
    bool linkDropped_ = false; // lost, not closed: datasets stay open
    bool answering_ = true;
};

// The server's text of a failed call: the server message where there is one.
QString serverMessage(const QSqlError &error);

} // namespace data
