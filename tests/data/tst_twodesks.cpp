// Two desks on one database: a write that another desk overtook is never
// shown as saved, and a write the server took is never sent twice.
#include "dataset.h"
#include "testmain.h"
#include "testserver.h"

#include <QSqlQuery>
#include <QtTest>

using data::DatasetState;
using data::RowConflictError;

namespace {

// One dataset over each table the program writes, positioned on its one row.
std::unique_ptr<data::Dataset> openOn(data::Connection &db, const QString &table)
{
    std::unique_ptr<data::Dataset> ds;
    if (table == "worktarvesk") {
        auto q = std::make_unique<data::Query>(db, "tarveskQuery",
                                               "select * from worktarvesk where datazak between :ds and :de");
        q->setParam("ds", QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        q->setParam("de", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
        q->setUpdatable("worktarvesk", "id_zak");
        ds = std::move(q);
    } else {
        ds = std::make_unique<data::Table>(db, table, table);
    }
    ds->open();
    return ds;
}

// The server's number of a connection, for KILL CONNECTION.
qlonglong connectionIdOf(data::Connection &db)
{
    QSqlQuery id = db.exec("select connection_id()");
    id.next();
    return id.value(0).toLongLong();
}

} // namespace

class TestTwoDesks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void staleWrite_data();
    void staleWrite();
    void removeOfRowAlreadyGone();
    void readBackLostAfterInsert_data();
    void readBackLostAfterInsert();
    void commitLinkLost_data();
    void commitLinkLost();
    void datesAsTheServerHoldsThem_data();
    void datesAsTheServerHoldsThem();

private:
    std::unique_ptr<data::Connection> deskA;
    std::unique_ptr<data::Connection> deskB;
};

void TestTwoDesks::init()
{
    testsupport::freshInstallation();
    deskA = testsupport::accountConnection();
    deskB = testsupport::accountConnection();
    deskB->exec("insert into klients (name_kli, telefon) values ('Альфа', '111')");
    deskB->exec("insert into worktarvesk (datazak, klient, stats, zaktext) "
                "values ('2024-05-01 10:00:00', 'Альфа', 'Средняя', 'починить')");
    deskB->exec("insert into info_org (nameorg, telefon) values ('Контора', '222')");
}

// What desk B does between desk A's read and desk A's post, and what A sees.
void TestTwoDesks::staleWrite_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");   // desk A writes "mine" here
    QTest::addColumn<QString>("statementOfB");
    QTest::addColumn<QString>("outcome"); // deleted | conflict | merged | saved

    const QStringList tables{"klients", "worktarvesk", "sotrudniki"};
    const QStringList fields{"name_kli", "zaktext", "name_sot"};
    const QStringList others{"telefon", "stats", "rull_sot"};
    for (int i = 0; i < tables.size(); ++i) {
        const QString t = tables[i], f = fields[i];
        QTest::newRow(qPrintable(t + ": deleted")) << t << f << QString("delete from %1").arg(t) << "deleted";
        QTest::newRow(qPrintable(t + ": same field changed"))
            << t << f << QString("update %1 set %2 = 'чужое'").arg(t, f) << "conflict";
        QTest::newRow(qPrintable(t + ": only the case of the same field changed"))
            << t << f << QString("update %1 set %2 = upper(%2)").arg(t, f) << "conflict";
        QTest::newRow(qPrintable(t + ": other field changed"))
            << t << f << QString("update %1 set %2 = 'Другая'").arg(t, others[i]) << "merged:" + others[i];
        QTest::newRow(qPrintable(t + ": same value written by both"))
            << t << f << QString("update %1 set %2 = 'моё'").arg(t, f) << "saved";
    }
    QTest::newRow("info_org: deleted") << "info_org" << "telefon" << "delete from info_org" << "deleted";
    QTest::newRow("info_org: same field changed")
        << "info_org" << "telefon" << "update info_org set telefon = 'чужое'" << "conflict";
    QTest::newRow("info_org: other field changed")
        << "info_org" << "telefon" << "update info_org set nameorg = 'Другая'" << "merged:nameorg";
}

void TestTwoDesks::staleWrite()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, statementOfB);
    QFETCH(QString, outcome);
    if (table == "sotrudniki") // the administrator row is the one desk A edits
        statementOfB.replace("delete from sotrudniki", "delete from sotrudniki where id_sot = 1");

    auto ds = openOn(*deskA, table);
    QCOMPARE(ds->rowCount(), 1);
    const QVariant read = ds->fieldValue(field);
    ds->edit();
    ds->setFieldValue(field, "моё");
    deskB->exec(statementOfB);

    const auto stored = [&](const QString &column) {
        return testsupport::scalar(QString("select %1 from tarvesk.%2").arg(column, table));
    };
    const auto rows = [&] { return testsupport::scalar("select count(*) from tarvesk." + table).toInt(); };

    if (outcome == "saved" || outcome.startsWith("merged:")) {
        ds->post();
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(stored(field).toString(), QStringLiteral("моё"));
        // A field desk A did not touch never overwrites desk B's value.
        if (outcome.startsWith("merged:")) {
            const QString other = outcome.mid(7);
            QCOMPARE(stored(other).toString(), QStringLiteral("Другая"));
            QCOMPARE(ds->fieldText(other), QStringLiteral("Другая"));
        }
        return;
    }

    RowConflictError::Kind kind{};
    QString message;
    QList<RowConflictError::FieldConflict> clashes;
    try {
        ds->post();
        QFAIL("a write another desk overtook was reported as saved");
    } catch (const RowConflictError &e) {
        kind = e.kind();
        message = e.message();
        clashes = e.fields();
    }
    // What was typed is still there, whatever happened.
    QCOMPARE(ds->fieldText(field), QStringLiteral("моё"));

    if (outcome == "deleted") {
        QCOMPARE(kind, RowConflictError::Kind::Deleted);
        QVERIFY(message.contains("удалена другим пользователем"));
        // The gone row left the rows; what was typed is a new row now.
        QCOMPARE(ds->state(), DatasetState::Insert);
        QCOMPARE(ds->rowCount(), 1);
        const int before = rows();
        ds->post();
        QCOMPARE(rows(), before + 1);
        QCOMPARE(testsupport::scalar(QString("select count(*) from tarvesk.%1 where %2 = 'моё'").arg(table, field)).toInt(), 1);
        return;
    }

    QCOMPARE(kind, RowConflictError::Kind::Changed);
    QCOMPARE(ds->state(), DatasetState::Edit);
    QCOMPARE(clashes.size(), 1);
    const QString theirs = stored(field).toString();
    QCOMPARE(clashes[0].read.toString(), read.toString());
    QCOMPARE(clashes[0].theirs.toString(), theirs);
    QCOMPARE(clashes[0].mine.toString(), QStringLiteral("моё"));
    QVERIFY2(message.contains(theirs) && message.contains("моё"), qPrintable(message));
    QCOMPARE(ds->storedValue(field).toString(), theirs); // the row was read again
    QVERIFY(theirs != "моё");

    // Posting again is "write mine over theirs".
    ds->post();
    QCOMPARE(stored(field).toString(), QStringLiteral("моё"));
    QCOMPARE(rows(), 1);
}

void TestTwoDesks::removeOfRowAlreadyGone()
{
    auto requests = openOn(*deskA, "worktarvesk");
    deskB->exec("delete from worktarvesk");
    try {
        requests->remove();
        QFAIL("deleting a row that was gone reported nothing");
    } catch (const RowConflictError &e) {
        QCOMPARE(e.kind(), RowConflictError::Kind::Deleted);
    }
    QCOMPARE(requests->rowCount(), 0);

    // A table without a key: a changed row is not deleted, and shows as it is now.
    auto org = openOn(*deskA, "info_org");
    deskB->exec("update info_org set telefon = '333'");
    QVERIFY_THROWS_EXCEPTION(RowConflictError, org->remove());
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.info_org").toInt(), 1);
    QCOMPARE(org->fieldText("telefon"), QStringLiteral("333"));
}

void TestTwoDesks::readBackLostAfterInsert_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("insert") << true;
    QTest::newRow("update") << false;
}

// The link breaks after the server took the write and before the row was read
// back: the post still completes, and a second "post" sends nothing.
void TestTwoDesks::readBackLostAfterInsert()
{
    QFETCH(bool, inserting);
    auto clients = openOn(*deskA, "klients");
    const qlonglong connectionId = connectionIdOf(*deskA);
    auto root = testsupport::rootConnection();
    deskA->beforeStatement = [&](const QString &sql) {
        if (sql.startsWith("SELECT * FROM `klients` WHERE"))
            root->exec(QString("KILL CONNECTION %1").arg(connectionId));
    };

    if (inserting)
        clients->append();
    else
        clients->edit();
    clients->setFieldValue("name_kli", "Бета");
    clients->post();
    deskA->beforeStatement = nullptr;

    QCOMPARE(clients->state(), DatasetState::Browse);
    QCOMPARE(clients->rowCount(), inserting ? 2 : 1);
    QCOMPARE(clients->fieldText("name_kli"), QStringLiteral("Бета"));
    if (inserting)
        QVERIFY(clients->fieldValue("id_kli").toInt() > 1);
    clients->endPendingChange(); // nothing pending: sends nothing
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients where name_kli = 'Бета'").toInt(), 1);
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients").toInt(), inserting ? 2 : 1);
}

void TestTwoDesks::commitLinkLost_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("firstPostSucceeds");
    // Cut before the commit: the server rolls the row back; the next post inserts.
    QTest::newRow("before commit") << "before" << false;
    // The commit's answer lost: the row is found by its key and the post completes.
    QTest::newRow("answer lost") << "answer" << true;
    // ... and the lookup fails too: the next post looks before inserting.
    QTest::newRow("answer and lookup lost") << "answer+lookup" << false;
    // ... and the user typed more meanwhile: that goes to the found row.
    QTest::newRow("typed after the loss") << "answer+lookup+typed" << false;
}

// However the link breaks around the commit of a new row, posting until it
// succeeds stores the row once, with what was typed last.
void TestTwoDesks::commitLinkLost()
{
    QFETCH(QString, fault);
    QFETCH(bool, firstPostSucceeds);
    auto clients = openOn(*deskA, "klients");
    const qlonglong connectionId = connectionIdOf(*deskA);
    auto root = testsupport::rootConnection();
    bool cut = false;
    QStringList sent;
    deskA->beforeStatement = [&](const QString &sql) {
        sent << sql.section(' ', 0, 0);
        if (cut)
            return;
        if (fault == "before" && sql == "COMMIT") {
            cut = true;
            root->exec(QString("KILL CONNECTION %1").arg(connectionId));
        }
        if (fault.contains("lookup") && sql.startsWith("SELECT * FROM `klients` WHERE")) {
            cut = true;
            throw data::ServerError("Lost connection to server during query", 2013);
        }
    };
    deskA->afterStatement = [&](const QString &sql) {
        if (fault.startsWith("answer") && sql == "COMMIT" && !sent.contains("LOST")) {
            sent << "LOST";
            deskA->dropLink();
            throw data::ServerError("Lost connection to server during query", 2013);
        }
    };

    clients->append();
    clients->setFieldValue("name_kli", "Бета");
    bool posted = true;
    try {
        clients->post();
    } catch (const data::ServerError &) {
        posted = false;
    }
    QCOMPARE(posted, firstPostSucceeds);
    if (!posted) {
        QCOMPARE(clients->state(), DatasetState::Insert);
        QCOMPARE(clients->fieldText("name_kli"), QStringLiteral("Бета"));
        if (fault.contains("typed"))
            clients->setFieldValue("telefon", "333");
        sent.clear();
        clients->post();
        if (fault.startsWith("answer"))
            QVERIFY2(!sent.contains("INSERT"), qPrintable(sent.join(' ')));
    }
    deskA->beforeStatement = nullptr;
    deskA->afterStatement = nullptr;

    QCOMPARE(clients->state(), DatasetState::Browse);
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients where name_kli = 'Бета'").toInt(), 1);
    QCOMPARE(clients->fieldText("name_kli"), QStringLiteral("Бета"));
    QVERIFY(clients->fieldValue("id_kli").toInt() > 1);
    const QString phone = fault.contains("typed") ? "333" : "";
    QCOMPARE(testsupport::scalar("select coalesce(telefon, '') from tarvesk.klients where name_kli = 'Бета'").toString(),
             phone);
    QCOMPARE(clients->fieldText("telefon"), phone);
}

// Dates older data holds that no calendar has (the zero date, a zero month),
// and a time the local clock skips (run under Europe/Berlin): the row is
// found by them as the server holds them, and a clash with another desk
// names the field.
void TestTwoDesks::datesAsTheServerHoldsThem_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("otherDeskChangesIt");
    for (const char *stored : {"0000-00-00 00:00:00", "2024-00-15 10:00:00", "2024-03-31 02:30:00"}) {
        QTest::newRow(stored) << QString(stored) << false;
        QTest::newRow(qPrintable(QString(stored) + ", changed by another desk")) << QString(stored) << true;
    }
}

void TestTwoDesks::datesAsTheServerHoldsThem()
{
    QFETCH(QString, stored);
    QFETCH(bool, otherDeskChangesIt);
    deskB->exec("update worktarvesk set datawork = ?", {stored});
    QCOMPARE(testsupport::scalar("select cast(datawork as char) from tarvesk.worktarvesk").toString(), stored);

    auto requests = openOn(*deskA, "worktarvesk");
    requests->edit();
    const QDateTime mine(QDate(2024, 5, 2), QTime(10, 0));
    requests->setFieldValue("datawork", mine);
    requests->setFieldValue("rezult", "сделано");
    if (otherDeskChangesIt)
        deskB->exec("update worktarvesk set datawork = '2024-05-03 12:00:00'");

    if (!otherDeskChangesIt) {
        requests->post();
        QCOMPARE(testsupport::scalar("select cast(datawork as char) from tarvesk.worktarvesk").toString(),
                 QStringLiteral("2024-05-02 10:00:00"));
        return;
    }
    try {
        requests->post();
        QFAIL("a write another desk overtook was reported as saved");
    } catch (const RowConflictError &e) {
        QCOMPARE(e.fields().size(), 1);
        QCOMPARE(e.fields().first().field, requests->fieldIndex("datawork"));
    }
    // "Записать мои": the row is found by what is stored now.
    requests->post();
    QCOMPARE(testsupport::scalar("select cast(datawork as char) from tarvesk.worktarvesk").toString(),
             QStringLiteral("2024-05-02 10:00:00"));
}

TARVESK_TEST_MAIN(TestTwoDesks)
#include "tst_twodesks.moc"
