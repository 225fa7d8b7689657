// The server dies or restarts under a desk: a post left in doubt never lands
// on another desk's row, a read after a silent reconnect works, and closing
// during a read the server holds up returns at once.
#include "dataset.h"
#include "privateserver.h"
#include "testmain.h"
#include "testserver.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QtTest>

using namespace testsupport;

class TestLinkFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void crashBeforeCommitNeverWritesOverAnotherDesksRequest();
    void readAfterASilentReconnect();
    void closingDuringALockWaitReturnsAtOnce();

private:
    std::unique_ptr<PrivateServer> server_;
};

void TestLinkFaults::initTestCase()
{
    server_ = std::make_unique<PrivateServer>();
    QVERIFY(server_->isValid());
}

void TestLinkFaults::cleanupTestCase()
{
    server_.reset();
}

void TestLinkFaults::init()
{
    freshInstallation();
    rootConnection("tarvesk")->exec(
        "insert into worktarvesk (datazak, klient, zaktext) values ('2024-02-10 10:00', 'Альфа', 'была')");
}

// Desk A's insert is in the server's hands when the server is killed; after
// the restart desk B's request gets the number A's insert had reported (as a
// server does when the counter's last step died with it). A's next "ОК"
// must store A's request anew and leave B's alone.
void TestLinkFaults::crashBeforeCommitNeverWritesOverAnotherDesksRequest()
{
    auto deskA = accountConnection();
    data::Table requests(*deskA, "requests", "worktarvesk", "id_zak");
    requests.open();
    const int reported = scalar("select max(id_zak) + 1 from tarvesk.worktarvesk").toInt();

    bool killed = false;
    deskA->beforeStatement = [&](const QString &sql) {
        if (sql == "COMMIT" && !killed) {
            killed = true;
            server_->kill();
        }
    };
    requests.append();
    requests.setFieldValue("datazak", QDateTime(QDate(2024, 2, 11), QTime(9, 0)));
    requests.setFieldValue("klient", "Бета");
    requests.setFieldValue("zaktext", "заявка A");
    QVERIFY_THROWS_EXCEPTION(data::ServerError, requests.post());
    deskA->beforeStatement = nullptr;
    QVERIFY(killed);
    QCOMPARE(requests.state(), data::DatasetState::Insert);

    server_->start();
    rootConnection("tarvesk")->exec(
        "insert into worktarvesk (id_zak, datazak, klient, zaktext) values (?, '2024-02-11 09:05', 'Гамма', 'заявка B')",
        {reported});

    requests.post();
    QCOMPARE(requests.state(), data::DatasetState::Browse);
    QVERIFY(requests.fieldValue("id_zak").toInt() != reported);
    QCOMPARE(scalar("select zaktext from tarvesk.worktarvesk where id_zak = ?", {reported}).toString(),
             QStringLiteral("заявка B"));
    QCOMPARE(scalar("select klient from tarvesk.worktarvesk where id_zak = ?", {reported}).toString(),
             QStringLiteral("Гамма"));
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk where zaktext = 'заявка A' and klient = 'Бета'").toInt(),
             1);
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 3);
}

// A read without parameters goes straight through the client library; after
// the link check reconnects it must use the new link, not the freed one.
void TestLinkFaults::readAfterASilentReconnect()
{
    auto desk = accountConnection();
    desk->exec("DO 1");
    server_->stop();
    server_->start();
    QTest::qWait(data::Connection::linkCheckAfterMs + 300);
    data::Table requests(*desk, "requests", "worktarvesk");
    requests.open();
    QCOMPARE(requests.rowCount(), 1);
    QCOMPARE(requests.fieldText("zaktext"), QStringLiteral("была"));
}

// Another program holds the table; the background read waits on the server.
// Dropping the dataset (the program closing) cuts the read off instead of
// waiting for the lock (its limit is shortened here only so that a fault
// fails the test rather than hanging it).
void TestLinkFaults::closingDuringALockWaitReturnsAtOnce()
{
    auto root = rootConnection("tarvesk");
    root->exec("SET GLOBAL lock_wait_timeout = 20");
    auto desk = accountConnection();
    auto requests = std::make_unique<data::Table>(*desk, "requests", "worktarvesk");
    requests->open();
    root->exec("LOCK TABLES worktarvesk WRITE");
    requests->refreshInBackground();
    QVERIFY(requests->isRefreshingInBackground());
    const auto waiting = [] {
        return scalar("select count(*) from information_schema.processlist "
                      "where user = 'tarvesk' and state like 'Waiting for table%'")
                       .toInt()
               > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting(), 10000);

    QElapsedTimer closing;
    closing.start();
    requests.reset();
    const qint64 ms = closing.elapsed();
    root->exec("UNLOCK TABLES");
    root->exec("SET GLOBAL lock_wait_timeout = DEFAULT");
    QVERIFY2(ms < 3000, qPrintable(QString("closing waited %1 ms").arg(ms)));
}

TARVESK_TEST_MAIN(TestLinkFaults)
#include "tst_linkfaults.moc"
