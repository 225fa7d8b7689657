/*
 * Exercises data::Table and data::Query against a fresh installation through an account
 * connection. The checks cover the dataset state machine (Inactive, Browse, Edit, Insert), what a
 * post, a move, a cancel or a delete sends to the server, and the errors raised for calls the
 * current state does not allow. init runs before every slot, so each slot starts from a new
 * installation and a new connection in db. Rows are seeded with addClients or a raw exec. A
 * dataset is then opened on them, and each call is checked both in the dataset and with
 * testsupport::scalar queries against the server.
 */
#include "dataset.h"
#include "decimal.h"
#include "testmain.h"
#include "testserver.h"

#include <QSignalSpy>
#include <QtTest>

using data::DatasetState;

class TestDataset : public QObject {
    Q_OBJECT
private slots:
    void init();
    void tableOrderAndStates();
    void moveEndsPendingChange_data();
    void moveEndsPendingChange();
    void insertLearnsKeyAndServerValues();
    void refusedPostKeepsRowPending();
    void textOutsideWindows1251IsRefused();
    void textLongerThanColumnIsRefused();
    void cancelRestores();
    void emptyTableRules();
    void keylessTableUpdatesOneRow();
    void queryParametersAndUpdates();
    void closingConnectionClosesDatasets();

private:
    // Replaced in init before each slot, which also destroys the previous slot's connection; every
    // dataset in the slots is built on it.
    std::unique_ptr<data::Connection> db;
};

void TestDataset::init()
{
    testsupport::freshInstallation();
    db = testsupport::accountConnection();
}

// Inserts one klients row per name with a bound parameter and leaves the other columns to their
// defaults.
static void addClients(data::Connection &c, const QStringList &names)
{
    for (const QString &n : names)
        c.exec("insert into klients (name_kli) values (?)", {n});
}

void TestDataset::tableOrderAndStates()
{
    addClients(*db, {"Вега", "альфа", "Бета"});
    // The first argument is the dataset name that prefixes error messages ('TableKlients: ...'
    // below), followed by the table and the column the rows are ordered by.
    data::Table t(*db, "TableKlients", "klients", "name_kli");
    QCOMPARE(t.state(), DatasetState::Inactive);
    QVERIFY_THROWS_EXCEPTION(data::DataError, t.edit());
    t.open();
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.currentRow(), 0);
    // size is the declared width of a text column, and 0 for the integer key.
    QCOMPARE(t.fields()[t.fieldIndex("name_kli")].size, 40);
    QCOMPARE(t.fields()[t.fieldIndex("telefon")].size, 15);
    QCOMPARE(t.fields()[t.fieldIndex("id_kli")].size, 0);
    // cp1251_general_ci: case-insensitive order
    QCOMPARE(t.fieldText("name_kli"), QStringLiteral("альфа"));
    t.last();
    QCOMPARE(t.fieldText("name_kli"), QStringLiteral("Вега"));
    // In Browse, setFieldValue is refused rather than silently starting an edit.
    QVERIFY_THROWS_EXCEPTION(data::DataError, t.setFieldValue("name_kli", "x"));
    t.edit();
    QCOMPARE(t.state(), DatasetState::Edit);
    t.setFieldValue("name_kli", "Вега-2");
    t.edit(); // does nothing while pending
    QCOMPARE(t.fieldText("name_kli"), QStringLiteral("Вега-2"));
    // post writes the change and returns to Browse, and the count confirms that exactly one server
    // row now has the new name.
    t.post();
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients where name_kli = ?", {QStringLiteral("Вега-2")}).toInt(), 1);
    try {
        t.fieldValue("nope");
        QFAIL("missing field not reported");
    } catch (const data::DataError &e) {
        QCOMPARE(e.message(), QStringLiteral("TableKlients: Field 'nope' not found"));
    }
}

// Edit and insert, each with and without a typed value; each row's name gives the expected
// outcome.
void TestDataset::moveEndsPendingChange_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("changed");
    QTest::newRow("edit changed: posted") << false << true;
    QTest::newRow("edit untouched: dropped") << false << false;
    QTest::newRow("insert changed: posted") << true << true;
    QTest::newRow("insert untouched: dropped") << true << false;
}

// Moving the cursor ends a pending Edit or Insert: a changed row is posted and an untouched one is
// dropped. An untouched appended row (index 2 of 3) disappears, so rowCount falls back to 2. A
// changed one stays, giving 3 rows both locally and on the server.
void TestDataset::moveEndsPendingChange()
{
    QFETCH(bool, inserting);
    QFETCH(bool, changed);
    addClients(*db, {"А", "Б"});
    data::Table t(*db, "TableKlients", "klients", "name_kli");
    t.open();
    if (inserting) {
        t.append();
        QCOMPARE(t.rowCount(), 3);
        QCOMPARE(t.currentRow(), 2);
    } else {
        t.edit();
    }
    if (changed)
        t.setFieldValue("name_kli", "Новый");
    // Insert moves to row 0 and edit to row 1, so in both cases the cursor really leaves the
    // pending row (index 2 or 0).
    t.setCurrentRow(inserting ? 0 : 1);
    QCOMPARE(t.state(), DatasetState::Browse);
    const int stored = testsupport::scalar("select count(*) from tarvesk.klients where name_kli = ?",
                                           {QStringLiteral("Новый")}).toInt();
    QCOMPARE(stored, changed ? 1 : 0);
    QCOMPARE(t.rowCount(), inserting && changed ? 3 : 2);
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients").toInt(), inserting && changed ? 3 : 2);
}

// After an insert is posted, the dataset reads back the server's key and any trigger-set columns.
// The installation already holds one sotrudniki row, so the new id is 2. hash_sot is the MD5 hex
// of pass_sot from the insert trigger, whatever was typed into it.
void TestDataset::insertLearnsKeyAndServerValues()
{
    data::Table t(*db, "TableSotrud", "sotrudniki", "name_sot");
    t.open();
    // Across the append, three field assignments and the post, rowChanged must fire exactly once.
    QSignalSpy changedRows(&t, &data::Dataset::rowChanged);
    t.append();
    t.setFieldValue("name_sot", QStringLiteral("Петров"));
    t.setFieldValue("pass_sot", QStringLiteral("12"));
    t.setFieldValue("hash_sot", "ignored by the trigger");
    t.post();
    QCOMPARE(t.fieldValue("id_sot").toInt(), 2);
    QCOMPARE(t.fieldText("hash_sot"), QString(QCryptographicHash::hash("12", QCryptographicHash::Md5).toHex()));
    QCOMPARE(changedRows.size(), 1);

    // A role-only change keeps the digest: only the changed column is sent.
    t.edit();
    t.setFieldValue("rull_sot", QStringLiteral("Пользователь"));
    t.post();
    QCOMPARE(testsupport::scalar("select rull_sot from tarvesk.sotrudniki where id_sot = 2").toString(),
             QStringLiteral("Пользователь"));
    QCOMPARE(t.fieldText("hash_sot"), QString(QCryptographicHash::hash("12", QCryptographicHash::Md5).toHex()));
}

// A before-update trigger created through root raises SQLSTATE 45000 when telefon is 'refuse', so
// the account's post fails on the server. The dataset must stay in Edit with modified() true and
// every typed value kept, so that one field can be corrected and the row posted again.
void TestDataset::refusedPostKeepsRowPending()
{
    addClients(*db, {"А"});
    testsupport::rootConnection("tarvesk")->exec(
            "create definer = 'root'@'localhost' trigger refuse before update on klients for each row "
            "if new.telefon = 'refuse' then signal sqlstate '45000' set message_text = 'refused'; end if");
    data::Table t(*db, "TableKlients", "klients", "name_kli");
    t.open();
    t.edit();
    t.setFieldValue("telefon", "refuse");
    t.setFieldValue("kament_kli", "typed");
    // A ServerError rather than a DataError, since the refusal comes from the server and not from
    // the dataset's own checks.
    QVERIFY_THROWS_EXCEPTION(data::ServerError, t.post());
    QCOMPARE(t.state(), DatasetState::Edit);
    QVERIFY(t.modified());
    QCOMPARE(t.fieldText("kament_kli"), QStringLiteral("typed"));
    // A refused post on a move leaves the row pending too.
    QVERIFY_THROWS_EXCEPTION(data::ServerError, t.append());
    QCOMPARE(t.state(), DatasetState::Edit);
    t.setFieldValue("telefon", "123");
    t.post();
    // The final post carries both columns, so kament_kli, typed before the two failures, still
    // reaches the server.
    QCOMPARE(testsupport::scalar("select kament_kli from tarvesk.klients").toString(), QStringLiteral("typed"));
}

// A character that the cp1251 column cannot hold makes post throw a DataError naming the column
// before anything is written: the row stays in Insert and the table stays empty.
void TestDataset::textOutsideWindows1251IsRefused()
{
    data::Table t(*db, "TableKlients", "klients", "name_kli");
    t.open();
    t.append();
    t.setFieldValue("name_kli", QStringLiteral("Клиент 😀"));
    try {
        t.post();
        QFAIL("an emoji was posted");
    } catch (const data::DataError &e) {
        QVERIFY2(e.message().contains("name_kli"), qPrintable(e.message()));
    }
    QCOMPARE(t.state(), DatasetState::Insert);
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients").toInt(), 0);
}

// Refused before the server sees it: a server outside strict mode would cut
// the text silently. Exactly the column's width still goes through.
void TestDataset::textLongerThanColumnIsRefused()
{
    // With an empty sql_mode on this session the server no longer refuses, so the DataError below
    // can only come from the dataset's own length check.
    db->exec("set session sql_mode = ''");
    data::Table t(*db, "TableKlients", "klients", "name_kli");
    // Set before open, the label replaces the column name in the error text, which quotes it in «»
    // along with the width 15.
    t.setFieldLabel("telefon", "Телефон");
    t.open();
    t.append();
    t.setFieldValue("telefon", QString(16, u'7'));
    try {
        t.post();
        QFAIL("a text longer than its column was posted");
    } catch (const data::DataError &e) {
        QVERIFY2(e.message().contains("«Телефон»") && e.message().contains("15"), qPrintable(e.message()));
    }
    QCOMPARE(t.state(), DatasetState::Insert);
    QCOMPARE(t.fieldText("telefon"), QString(16, u'7'));
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients").toInt(), 0);
    t.setFieldValue("telefon", QString(15, u'Ж'));
    t.post();
    QCOMPARE(testsupport::scalar("select telefon from tarvesk.klients").toString(), QString(15, u'Ж'));
}

// cancel restores an edited row from its stored values. It drops an appended row and puts the
// cursor back where it was (row 1 of 2). While a change is pending, storedValue gives the last
// server value, and null for a row not yet posted.
void TestDataset::cancelRestores()
{
    addClients(*db, {"А", "Б"});
    data::Table t(*db, "TableKlients", "klients", "name_kli");
    t.open();
    t.next();
    t.edit();
    t.setFieldValue("name_kli", "В");
    QCOMPARE(t.storedValue("name_kli").toString(), QStringLiteral("Б"));
    t.cancel();
    QCOMPARE(t.fieldText("name_kli"), QStringLiteral("Б"));
    t.append();
    t.setFieldValue("name_kli", "Г");
    QVERIFY(t.storedValue("name_kli").isNull());
    t.cancel();
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.currentRow(), 1);
    // Deleting a pending new row drops it; nothing reaches the server.
    t.append();
    t.setFieldValue("name_kli", "Д");
    t.remove();
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients").toInt(), 2);
    // After the discarded row the cursor is back on 'Б', so this remove deletes that server row
    // and leaves 'А' as the only row on both sides.
    t.remove();
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.fieldText("name_kli"), QStringLiteral("А"));
    QCOMPARE(testsupport::scalar("select group_concat(name_kli) from tarvesk.klients").toString(), QStringLiteral("А"));
}

// On an open empty table the current row is -1 and values read as null. remove throws a fixed
// message, while edit appends and enters Insert. The first posted client gets key 1.
void TestDataset::emptyTableRules()
{
    data::Table t(*db, "TableKlients", "klients", "name_kli");
    t.open();
    QCOMPARE(t.currentRow(), -1);
    QVERIFY(t.fieldValue("name_kli").isNull());
    try {
        t.remove();
        QFAIL("delete on an empty dataset");
    } catch (const data::DataError &e) {
        QCOMPARE(e.message(), QStringLiteral("TableKlients: Cannot perform this operation on an empty dataset"));
    }
    t.edit(); // appends instead
    QCOMPARE(t.state(), DatasetState::Insert);
    t.setFieldValue("name_kli", "Первый");
    t.post();
    QCOMPARE(t.fieldValue("id_kli").toInt(), 1);
}

// info_org has no key column, so a row is found by all its old values. The first two rows are
// identical and only one may change; the third holds NULLs.
void TestDataset::keylessTableUpdatesOneRow()
{
    db->exec("insert into info_org values ('Орг', 'Иванов', '111'), ('Орг', 'Иванов', '111'), (NULL, NULL, '5')");
    // No key column is given, so updates and deletes must match on every column.
    data::Table t(*db, "TableInfo", "info_org");
    t.open();
    t.edit();
    t.setFieldValue("telefon", "222");
    t.post();
    // The sorted '111,222,5' shows that one duplicate changed and the other was kept.
    QCOMPARE(testsupport::scalar("select group_concat(telefon order by telefon) from tarvesk.info_org").toString(),
             QStringLiteral("111,222,5"));
    t.last(); // NULLs match by <=>
    t.edit();
    t.setFieldValue("nameorg", "Другая");
    t.post();
    QCOMPARE(testsupport::scalar("select nameorg from tarvesk.info_org where telefon = '5'").toString(),
             QStringLiteral("Другая"));
    // remove also reaches only the current row: three rows become two.
    t.remove();
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.info_org").toInt(), 2);
}

// A parameterised Query picks rows by a datazak range bound to :ds and :de. The range includes the
// rows at both ends and leaves out the third, giving 2 rows. dengi 1.5 reads as Decimal(150, 2),
// and a NULL dengi stays null.
void TestDataset::queryParametersAndUpdates()
{
    db->exec("insert into worktarvesk (datazak, klient, dengi) values "
             "('2024-02-01 00:00:00', 'first', 1.5), ('2024-02-29 23:59:59', 'last', NULL), "
             "('2024-03-01 00:00:00', 'next', 2)");
    data::Query q(*db, "tarveskQuery", "select * from worktarvesk where datazak between :ds AND :de");
    // Names the table and key that posts go to. The ro query below has none and refuses edit.
    q.setUpdatable("worktarvesk", "id_zak");
    q.setParam("ds", QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    // The 999 ms on the upper bound keeps the row stored at the last whole second inside the
    // range.
    q.setParam("de", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)));
    q.open();
    QCOMPARE(q.rowCount(), 2);
    QCOMPARE(q.fieldValue("datazak").toDateTime(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    QCOMPARE(q.fieldValue("dengi").value<data::Decimal>(), data::Decimal(150, 2));
    q.last();
    QVERIFY(q.fieldValue("dengi").isNull());

    q.append();
    q.setFieldValue("klient", QStringLiteral("новый"));
    q.setFieldValue("datazak", QDateTime(QDate(2024, 2, 10), QTime(9, 30)));
    q.post();
    // Three rows were inserted before, so the posted row's key is 4, read back as for a Table.
    QCOMPARE(q.fieldValue("id_zak").toInt(), 4);
    QCOMPARE(testsupport::scalar("select datazak from tarvesk.worktarvesk where id_zak = 4").toDateTime().toString("yyyy-MM-dd HH:mm"),
             QStringLiteral("2024-02-10 09:30"));

    // A read-only query refuses changes.
    data::Query ro(*db, "UserQuery", "select name_sot from sotrudniki order by name_sot;");
    ro.open();
    // Only the installation's own sotrudniki row exists here.
    QCOMPARE(ro.fieldText("name_sot"), QStringLiteral("Администратор"));
    QVERIFY_THROWS_EXCEPTION(data::DataError, ro.edit());
}

// Closing the connection under a dataset with a pending edit closes the dataset without posting.
// It goes Inactive, the server still holds 'А', and open on the closed connection throws. The
// DataSource attached to the table must report reloaded twice over the open, the edit and the
// close.
void TestDataset::closingConnectionClosesDatasets()
{
    addClients(*db, {"А"});
    data::Table t(*db, "TableKlients", "klients", "name_kli");
    data::DataSource source(&t, "KlientsSource");
    QSignalSpy reloads(&source, &data::DataSource::reloaded);
    t.open();
    t.edit();
    t.setFieldValue("name_kli", "Б");
    db->close();
    QCOMPARE(t.state(), DatasetState::Inactive);
    QCOMPARE(reloads.size(), 2);
    QCOMPARE(testsupport::scalar("select name_kli from tarvesk.klients").toString(), QStringLiteral("А"));
    QVERIFY_THROWS_EXCEPTION(data::DataError, t.open());
}

TARVESK_TEST_MAIN(TestDataset)
#include "tst_dataset.moc"
