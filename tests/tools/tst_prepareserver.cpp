// The run command's preparation of a server: it finishes the database or
// says exactly what is wrong, and says "created" only after it was.
#include "testmain.h"
#include "testserver.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the prepare-server program against the shared test server and checks the database and the
// files it leaves behind.
class TestPrepareServer : public QObject {
    Q_OBJECT
private slots:
    void accountLeftFromAnEarlierDatabase();
    void databaseWithoutTables();

private:
    struct Run {
        int exitCode;
        QString out, err;
    };
    Run prepare(const QString &folder);
};

// Passes the root password through the environment, not the command line, and returns the exit
// code with both outputs decoded as UTF-8.
TestPrepareServer::Run TestPrepareServer::prepare(const QString &folder)
{
    const auto a = testsupport::server();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVESK_ROOT_PASSWORD", a.rootPassword);
    p.setProcessEnvironment(env);
    p.start(PREPARE_SERVER, {a.host, QString::number(a.port), folder});
    // A run longer than a minute aborts the whole test program through qFatal rather than failing
    // one test.
    if (!p.waitForFinished(60000))
        qFatal("prepare-server did not finish");
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void TestPrepareServer::accountLeftFromAnEarlierDatabase()
{
    testsupport::freshInstallation();
    // Leaves behind the tarvesk account from the installation while its database is gone.
    testsupport::rootConnection()->exec("DROP DATABASE tarvesk");
    QTemporaryDir folder;
    const Run run = prepare(folder.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.contains("Создана база tarvesk."));
    // A complete installation has these four tables and two triggers in the tarvesk schema.
    QCOMPARE(testsupport::scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'tarvesk'").toInt(), 4);
    QCOMPARE(testsupport::scalar("SELECT COUNT(*) FROM information_schema.triggers WHERE trigger_schema = 'tarvesk'").toInt(), 2);
    QVERIFY(QFile::exists(folder.filePath("connect.ini")));
}

void TestPrepareServer::databaseWithoutTables()
{
    testsupport::dropInstallation();
    // The database exists with only klients, so the error must name the three missing tables in
    // this order.
    testsupport::rootConnection()->exec("CREATE DATABASE tarvesk");
    testsupport::rootConnection()->exec("CREATE TABLE tarvesk.klients (id_kli int)");
    QTemporaryDir folder;
    const Run run = prepare(folder.path());
    // Exit code 1 with no "created" line: a refused preparation does not report success.
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.out.contains("Создана"));
    QVERIFY2(run.err.contains("нет таблиц: info_org, sotrudniki, worktarvesk"), qPrintable(run.err));
    // No connect.ini is written when preparation is refused.
    QVERIFY(!QFile::exists(folder.filePath("connect.ini")));
}

TARVESK_TEST_MAIN(TestPrepareServer)
#include "tst_prepareserver.moc"
