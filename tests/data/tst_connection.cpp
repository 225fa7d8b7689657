/*
 * Tests data::Connection against the test server, mostly on root connections from testsupport. It
 * checks when a setter closes an open connection, and how an error passes through the onError
 * callback and its raise flag before one of two exception types is thrown. It checks that close
 * announces itself with aboutToClose, and that bound values reach the server as data rather than
 * SQL. connectionId reads the server's session id, so a reopened connection can be told apart from
 * the first.
 */
#include "connection.h"
#include "testserver.h"

#include "testmain.h"

#include <QtTest>

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void settersCloseOnlyOnChange_data();
    void settersCloseOnlyOnChange();
    void refusedOpenGoesThroughEventAndRaises();
    void clearedRaiseFlagEndsSilently();
    void closingAnnouncesItself();
    void boundValuesAreNeverSqlText();
};

static qlonglong connectionId(data::Connection &c)
{
    // CONNECTION_ID() differs for each server session, so a change proves the reopen made a new
    // one.
    QSqlQuery q = c.exec("SELECT CONNECTION_ID()");
    q.next();
    return q.value(0).toLongLong();
}

void TestConnection::settersCloseOnlyOnChange_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("changed");
    // Each of the five setters gets one row with its current value and one with a different value,
    // for ten rows in all.
    for (const char *w : {"server", "port", "user", "password", "database"}) {
        QTest::newRow(qPrintable(QString("%1 same").arg(w))) << QString(w) << false;
        QTest::newRow(qPrintable(QString("%1 changed").arg(w))) << QString(w) << true;
    }
}

void TestConnection::settersCloseOnlyOnChange()
{
    QFETCH(QString, which);
    QFETCH(bool, changed);
    auto c = testsupport::rootConnection();
    const auto a = testsupport::server();
    QVERIFY(c->isOpen());
    if (which == "server")
        c->setServer(changed ? "localhost" : a.host);
    else if (which == "port")
        c->setPort(changed ? a.port + 1 : a.port);
    else if (which == "user")
        c->setUserName(changed ? "someone" : "root");
    else if (which == "password")
        c->setPassword(changed ? a.rootPassword + "x" : a.rootPassword);
    else
        c->setDatabase(changed ? "mysql" : "");
    QCOMPARE(c->isOpen(), !changed);
}

void TestConnection::refusedOpenGoesThroughEventAndRaises()
{
    auto c = testsupport::rootConnection();
    c->setPassword("wrong password");
    int events = 0;
    QString seen;
    // The callback runs once, with raise already true. The exception thrown afterwards carries the
    // same message, and MySQL's access-denied code 1045.
    c->onError = [&](const data::Error &e, bool &raise) {
        ++events;
        seen = e.message();
        QVERIFY(raise);
    };
    try {
        c->open();
        QFAIL("open with a wrong password succeeded");
    } catch (const data::ServerError &e) {
        QCOMPARE(e.message(), seen);
        QVERIFY2(seen.contains("Access denied"), qPrintable(seen));
        QCOMPARE(e.code(), 1045);
    }
    QCOMPARE(events, 1);
    QVERIFY(!c->isOpen());
}

void TestConnection::clearedRaiseFlagEndsSilently()
{
    auto c = testsupport::rootConnection();
    // Clearing raise does not let exec return. It throws AbortError instead of ServerError, so
    // callers still unwind.
    c->onError = [](const data::Error &, bool &raise) { raise = false; };
    QVERIFY_THROWS_EXCEPTION(data::AbortError, c->exec("select * from nowhere.nothing"));
}

void TestConnection::closingAnnouncesItself()
{
    auto c = testsupport::rootConnection();
    const qlonglong first = connectionId(*c);
    int closes = 0;
    connect(c.get(), &data::Connection::aboutToClose, this, [&] { ++closes; });
    c->close();
    // A second close on a closed connection emits nothing, which is why the count stays at 1.
    c->close();
    QCOMPARE(closes, 1);
    c->open();
    QVERIFY(connectionId(*c) != first);
}

void TestConnection::boundValuesAreNeverSqlText()
{
    auto c = testsupport::rootConnection("mysql");
    // The value holds quotes, a semicolon, a comment marker, a backslash and a backtick. Spliced
    // into the SQL text, it would change the statement, so reading it back unchanged shows it was
    // sent bound.
    const QString evil = "x'); DROP DATABASE mysql; -- \\ ' \" `";
    c->exec("CREATE TEMPORARY TABLE probe (t varchar(60)) CHARACTER SET cp1251");
    c->exec("INSERT INTO probe VALUES (?)", {evil});
    const QString cyrillic = QStringLiteral("Привет");
    c->execNamed("INSERT INTO probe VALUES (:t)", {{"t", cyrillic}});
    QSqlQuery q = c->exec("SELECT t, CHAR_LENGTH(t), LENGTH(t) FROM probe");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), evil);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), cyrillic);
    // Six letters give six characters and six bytes in cp1251. The same word would take 12 bytes
    // in UTF-8.
    QCOMPARE(q.value(1).toInt(), 6);
    QCOMPARE(q.value(2).toInt(), 6); // stored as one cp1251 byte a letter
}

TARVESK_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
