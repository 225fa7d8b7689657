// The server stops and starts under a working desk: an open card and what
// was typed survive, "ОК" stores the request once, and a restart between
// two commands goes unnoticed.
#include "clientfixture.h"
#include "datagrid.h"
#include "messagerecorder.h"
#include "privateserver.h"
#include "testmain.h"
#include "testserver.h"
#include "ui_worker.h"
#include "worker.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;

class TestServerFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void cardSurvivesAStoppedServer_data();
    void cardSurvivesAStoppedServer();
    void restartBetweenCommandsIsSilent();
    void refreshWhileTheServerIsDown();
    void statusBarSaysWhenTheServerIsSilent_data();
    void statusBarSaysWhenTheServerIsSilent();

private:
    // One private server lives for the whole test case and is stopped and started by the tests.
    // The fixture is rebuilt for each test.
    std::unique_ptr<PrivateServer> server_;
    std::unique_ptr<ClientFixture> f;
};

void TestServerFaults::initTestCase()
{
    server_ = std::make_unique<PrivateServer>();
    // isValid is checked once, since every test below depends on this server.
    QVERIFY(server_->isValid());
}

void TestServerFaults::cleanupTestCase()
{
    server_.reset();
}

void TestServerFaults::init()
{
    // The fixture date is 2024-02-15, so the request dated 2024-02-10 falls inside the month shown
    // after sign-in.
    f = std::make_unique<ClientFixture>(QDate(2024, 2, 15));
    f->frmMain->setAutoRefreshInterval(0);
    // The row goes in through root before the sign-in. The register then opens holding exactly
    // this one request, and the tests count on that single row.
    rootConnection("tarvesk")->exec(
        "insert into worktarvesk (datazak, klient, zaktext) values ('2024-02-10 10:00', 'Альфа', 'было')");
    f->signIn(kAdmin, kAdmin);
}

void TestServerFaults::cleanup()
{
    f.reset();
}

void TestServerFaults::cardSurvivesAStoppedServer_data()
{
    // When true, the card is opened by btnAddz for a new request. When false, btnEdZ opens it on
    // the seeded row.
    QTest::addColumn<bool>("adding");
    QTest::newRow("new request") << true;
    QTest::newRow("changed request") << false;
}

void TestServerFaults::cardSurvivesAStoppedServer()
{
    QFETCH(bool, adding);
    data::Query &q = f->dm->tarveskQuery;
    (adding ? f->frmMain->btnAddz : f->frmMain->btnEdZ)->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    QVERIFY(card);
    typeInto(card->form()->DBMemo1, QStringLiteral("при остановке"));
    // The text is read back from the dataset, not the widget, so later checks compare what the
    // card actually put into the query.
    const QString typed = q.fieldText("zaktext");

    server_->stop();
    MessageRecorder boxes;
    QTest::mouseClick(card->form()->SpeedButton1, Qt::LeftButton);
    // The one box may carry either of two texts, depending on where the lost server is noticed.
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY2(boxes.texts().first().contains("Нет связи с сервером")
                 || boxes.texts().first().contains("Связь с сервером прервана"),
             qPrintable(boxes.texts().first()));
    QVERIFY(card->isVisible());
    // A failed "ОК" leaves the card open and the query in Insert or Edit, with the typed text
    // still there to be stored later.
    QCOMPARE(q.state(), adding ? data::DatasetState::Insert : data::DatasetState::Edit);
    QCOMPARE(q.fieldText("zaktext"), typed);

    server_->start();
    boxes.clear();
    QTest::mouseClick(card->form()->SpeedButton1, Qt::LeftButton);
    QVERIFY2(boxes.messages().isEmpty(), qPrintable(boxes.texts().join('\n')));
    QVERIFY(!card->isVisible());
    // One row with the typed text shows the second "ОК" stored it once. The total is 2 after
    // adding (the seed plus the new one) and 1 after editing the seed in place.
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk where zaktext = ?", {typed}).toInt(), 1);
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), adding ? 2 : 1);
}

// Reads and writes after a restart: each reconnects by itself.
void TestServerFaults::restartBetweenCommandsIsSilent()
{
    MessageRecorder boxes;
    server_->stop();
    server_->start();
    // The current range is reopened after the restart. It must read the single seeded row without
    // any box.
    f->frmMain->openRange(f->frmMain->rangeStart(), f->frmMain->rangeEnd());
    QCOMPARE(f->dm->tarveskQuery.rowCount(), 1);

    server_->stop();
    server_->start();
    f->frmMain->D1->trigger(); // "Высокая"
    // The change made by D1 is checked in the database itself, not on screen.
    QCOMPARE(scalar("select stats from tarvesk.worktarvesk").toString(), QStringLiteral("Высокая"));
    QVERIFY2(boxes.messages().isEmpty(), qPrintable(boxes.texts().join('\n')));
}

// "Обновить" says why it could not read, and the rows shown stay.
void TestServerFaults::refreshWhileTheServerIsDown()
{
    data::Query &q = f->dm->tarveskQuery;
    MessageRecorder boxes;
    server_->stop();
    QSignalSpy done(&q, &data::Dataset::backgroundRefreshDone);
    f->frmMain->actRefresh->trigger();
    // The refresh runs in the background, so the test waits up to 20 s for it to report.
    QVERIFY(done.wait(20000));
    // The server starts again before any check. A failing QCOMPARE returns at once, and this keeps
    // the next test from finding the server down.
    server_->start();
    // The signal's first argument is false because the refresh could not read.
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith("Не удалось обновить заявки: ")
                 && boxes.texts().first().contains("127.0.0.1"),
             qPrintable(boxes.texts().first()));
    // The rows that were loaded before the failure stay in the query.
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.fieldText("zaktext"), QStringLiteral("было"));
}

// The minute's refresh or any command that finds no server says so in the
// status bar, and the next answer says "Подключен" again.
void TestServerFaults::statusBarSaysWhenTheServerIsSilent_data()
{
    QTest::addColumn<bool>("byCommand");
    QTest::newRow("the minute's refresh") << false;
    QTest::newRow("a command") << true;
}

void TestServerFaults::statusBarSaysWhenTheServerIsSilent()
{
    QFETCH(bool, byCommand);
    auto *status = f->frmMain->findChild<QLabel *>("StatusPanel0");
    QVERIFY(status);
    QCOMPARE(status->text(), QStringLiteral("Подключен"));
    data::Query &q = f->dm->tarveskQuery;
    QSignalSpy done(&q, &data::Dataset::backgroundRefreshDone);
    MessageRecorder boxes;
    server_->stop();
    if (byCommand) {
        f->frmMain->D1->trigger(); // "Высокая"
        // A command that finds no server shows one box.
        QCOMPARE(boxes.messages().size(), 1);
    } else {
        f->frmMain->refreshRegister(false);
        QVERIFY(done.wait(20000));
        // The background refresh shows no box, and the status bar is its only sign.
        QVERIFY(boxes.messages().isEmpty());
    }
    QCOMPARE(status->text(), QStringLiteral("Сервер не отвечает"));

    server_->start();
    if (byCommand) {
        // The same command is repeated after the restart. It stores its value and brings the
        // status back.
        f->frmMain->D1->trigger();
        QCOMPARE(scalar("select stats from tarvesk.worktarvesk").toString(), QStringLiteral("Высокая"));
    } else {
        done.clear();
        f->frmMain->refreshRegister(false);
        QVERIFY(done.wait(20000));
        // With the server back, the signal's first argument is true.
        QCOMPARE(done.first().at(0).toBool(), true);
    }
    QCOMPARE(status->text(), QStringLiteral("Подключен"));
}

TARVESK_TEST_MAIN(TestServerFaults)
#include "tst_serverfaults.moc"
