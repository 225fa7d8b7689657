/*
 * Drives the database installer window through Qt Test against a live test server, and checks both
 * the lines the window logs and what the install leaves on the server. The anonymous helpers open
 * the window with the test server's root credentials, click the install button, read the log memo
 * line by line, and turn query rows into "a|b|c" strings. Most cases first put the server into a
 * known state through testsupport, by dropping the installation or creating a fresh one. This
 * matters because every case shares the same server, and an earlier case's leftovers change what
 * the installer logs. A MessageRecorder held for the whole case collects message boxes, so they
 * can be compared with the log.
 */
#include "main.h"
#include "ui_main.h"

#include "messagerecorder.h"
#include "testserver.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include "testmain.h"

#include <QtTest>

namespace {

// Exact log lines the installer writes. Cases compare whole lines, so any change to the window's
// wording must be mirrored here.
const QString kStart = QStringLiteral("Старт программы");
const QString kConnecting = QStringLiteral("Подключение к серверу");
const QString kConnected = QStringLiteral("Успешное подключение");
const QString kNoConnection = QStringLiteral("Не удалось подключится. Проверьте параметры соединения.");
const QString kCreated = QStringLiteral("База успешно создана");
const QString kFailed = QStringLiteral("Ошибка создания базы");

// Splits the memo's plain text on newlines. A log holding only the start line gives a one-element
// list, and a message spanning several lines counts as several entries.
QStringList logLines(TfrmIB &w)
{
    return w.form()->memLog->toPlainText().split('\n');
}

// A shown installer window with the test server's root credentials typed in.
std::unique_ptr<TfrmIB> openInstaller()
{
    // Host, port and root password come from the test server's settings. The user field keeps the
    // window's default, which windowAtStart pins.
    const auto a = testsupport::server();
    auto w = std::make_unique<TfrmIB>();
    w->show();
    w->form()->edtServ->setText(a.host);
    w->form()->edtPort->setText(QString::number(a.port));
    w->form()->edtPas->setText(a.rootPassword);
    return w;
}

// A real mouse click on Button1, so the install runs through the same signal path a user triggers.
void pressInstall(TfrmIB &w)
{
    QTest::mouseClick(w.form()->Button1, Qt::LeftButton);
}

// Asks the server for the id of the window's own session. Equal ids across two clicks mean the
// connection was reused; different ids mean a new one was opened. The window's connection must be
// open, or q.next() finds no row.
qlonglong connectionId(TfrmIB &w)
{
    QSqlQuery q = w.connection().exec("SELECT CONNECTION_ID()");
    q.next();
    return q.value(0).toLongLong();
}

// Runs sql on a root connection separate from the window's and returns one string per row, with
// cells joined by '|'. SQL NULL is written as the word NULL, so NULL and an empty string stay
// distinguishable: a row (1, NULL, '') becomes "1|NULL|".
QStringList column(const QString &sql)
{
    auto c = testsupport::rootConnection();
    QSqlQuery q = c->exec(sql);
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join('|');
    }
    return out;
}

} // namespace

// One Qt Test case per private slot. They share one server, so order matters: schemaColumns
// reinstalls only when the schema lacks exactly four tables. changedServerOpensNewConnection,
// wrongPassword and portNotANumber do not reset the server first, so they run on whatever
// installation earlier cases left.
class TestInstaller : public QObject {
    Q_OBJECT
private slots:
    void windowAtStart();
    void freshServer();
    void schemaColumns_data();
    void schemaColumns();
    void schemaTablesAndTriggers();
    void secondRunOnSameConnection();
    void changedServerOpensNewConnection();
    void wrongPassword();
    void portNotANumber();
    void accountPasswordSetting();
    void triggersKeepDigest();
};

// State before any click: title, fixed size, a log holding only the start line, default connection
// fields, masked password fields and a closed connection.
void TestInstaller::windowAtStart()
{
    TfrmIB w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Установка базы"));
    QCOMPARE(w.size(), QSize(334, 391));
    QCOMPARE(logLines(w), QStringList{kStart});
    auto *f = w.form();
    QCOMPARE(f->edtServ->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(f->edtPort->text(), QStringLiteral("3306"));
    QCOMPARE(f->edtUsr->text(), QStringLiteral("root"));
    QCOMPARE(f->edtPas->text(), QString());
    QCOMPARE(f->edtPas->echoMode(), QLineEdit::Password);
    QCOMPARE(f->edtAccPas->echoMode(), QLineEdit::Password);
    QCOMPARE(f->edtAccPas->text(), QStringLiteral("t7w58qe3061"));
    QVERIFY(!w.connection().isOpen());
    // Tab order: the log first, the button before the user name and password.
    QList<QWidget *> chain;
    QWidget *x = f->memLog;
    // Walks the focus chain starting at the log and skips widgets that take no focus or are
    // hidden. It collects seven focusable widgets; x steps once more after each pick, so the same
    // widget is not taken twice in a row.
    for (int i = 0; i < 7; ++i, x = x->nextInFocusChain()) {
        while (x->focusPolicy() == Qt::NoFocus || !x->isVisible())
            x = x->nextInFocusChain();
        chain << x;
    }
    QCOMPARE(chain, (QList<QWidget *>{f->memLog, f->edtServ, f->edtPort, f->Button1, f->edtUsr, f->edtPas,
                                      f->edtAccPas}));
}

void TestInstaller::freshServer()
{
    // Starting without an installation makes the first click log the full success sequence rather
    // than rejected statements.
    testsupport::dropInstallation();
    testsupport::MessageRecorder boxes;
    auto w = openInstaller();
    pressInstall(*w);
    QCOMPARE(logLines(*w), (QStringList{kStart, kConnecting, kConnected, kCreated}));
    // A clean install raises no message box at all.
    QVERIFY(boxes.messages().isEmpty());
    QVERIFY(w->connection().isOpen());

    // Server state is checked through separate root queries: the schema's default charset and
    // collation must both be cp1251.
    QCOMPARE(column("select default_character_set_name, default_collation_name from information_schema.schemata "
                    "where schema_name = 'tarvesk'"),
             QStringList{"cp1251|cp1251_general_ci"});
    // Exactly one seed employee row, with every column filled.
    QCOMPARE(column("select * from tarvesk.sotrudniki"),
             QStringList{QStringLiteral("1|Администратор|735|6cd67d9b6f0150c77bda2eda01ae484c|Администратор")});
    // A result of 1 means the stored hash equals the server's MD5 of the stored password, so the
    // insert trigger already ran for the seed row.
    QCOMPARE(testsupport::scalar("select convert(hash_sot using utf8mb4) = md5(pass_sot) from tarvesk.sotrudniki").toInt(), 1);
    // The other three tables start with no rows.
    for (const char *t : {"info_org", "klients", "worktarvesk"})
        QCOMPARE(testsupport::scalar(QString("select count(*) from tarvesk.%1").arg(t)).toInt(), 0);

    // The account: privileges on tarvesk.* only, in full, and it can sign in.
    QCOMPARE(column("select privilege_type from information_schema.user_privileges "
                    "where grantee = \"'tarvesk'@'%'\""),
             QStringList{"USAGE"});
    // Only grants the account may pass on (is_grantable YES) are taken. Both lists are sorted
    // because the query has no ORDER BY.
    QStringList privileges = column("select privilege_type from information_schema.schema_privileges "
                                    "where grantee = \"'tarvesk'@'%'\" and table_schema = 'tarvesk' "
                                    "and is_grantable = 'YES'");
    QStringList expected{"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "REFERENCES", "INDEX",
                         "ALTER", "CREATE TEMPORARY TABLES", "LOCK TABLES", "CREATE VIEW", "SHOW VIEW",
                         "CREATE ROUTINE", "ALTER ROUTINE", "EXECUTE", "EVENT", "TRIGGER"};
    privileges.sort();
    expected.sort();
    QCOMPARE(privileges, expected);
    // No grants on any other schema, so the account's rights stop at tarvesk.
    QCOMPARE(testsupport::scalar("select count(*) from information_schema.schema_privileges "
                                 "where grantee = \"'tarvesk'@'%'\" and table_schema <> 'tarvesk'").toInt(), 0);
    // Opening a session as the account proves that it can sign in, not merely that it exists.
    auto account = testsupport::accountConnection();
    QVERIFY(account->isOpen());
}

// One data row per table with the expected information_schema.columns values, joined the way
// column() joins them: name|type|nullable|default|extra|charset|collation.
void TestInstaller::schemaColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    // txt is a nullable cp1251 text column with no default; the empty cell is extra, an empty
    // string unlike the NULL default. num is nullable with no charset. key is the non-null
    // auto-increment int, so "id_kli|" + key reads
    // "id_kli|int(11)|NO|NULL|auto_increment|NULL|NULL".
    const QString txt = QStringLiteral("|YES|NULL||cp1251|cp1251_general_ci");
    const QString num = QStringLiteral("|YES|NULL||NULL|NULL");
    const QString key = QStringLiteral("int(11)|NO|NULL|auto_increment|NULL|NULL");
    QTest::newRow("info_org") << "info_org"
                              << QStringList{"nameorg|varchar(40)" + txt, "kontaktorg|varchar(40)" + txt,
                                             "telefon|varchar(15)" + txt};
    QTest::newRow("klients") << "klients"
                             << QStringList{"id_kli|" + key, "name_kli|varchar(40)" + txt,
                                            "adress_kli|varchar(80)" + txt, "kontakt_kli|varchar(40)" + txt,
                                            "telefon|varchar(15)" + txt, "kament_kli|varchar(100)" + txt};
    QTest::newRow("sotrudniki") << "sotrudniki"
                                << QStringList{"id_sot|" + key, "name_sot|varchar(40)" + txt,
                                               "pass_sot|varchar(20)" + txt, "hash_sot|varchar(35)" + txt,
                                               "rull_sot|varchar(15)" + txt};
    QTest::newRow("worktarvesk") << "worktarvesk"
                                 << QStringList{"id_zak|" + key, "stats|varchar(20)" + txt, "datazak|datetime" + num,
                                                "klient|varchar(40)" + txt, "klient_id|int(11)" + num,
                                                "zaktext|varchar(255)" + txt, "worker|varchar(40)" + txt,
                                                "datawork|datetime" + num, "rezult|varchar(255)" + txt,
                                                "dengi|decimal(10,2)" + num, "avtor|varchar(40)" + txt,
                                                "z_info|varchar(25)" + txt};
}

void TestInstaller::schemaColumns()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    // Reinstalls only when the schema does not hold exactly four tables, so all data rows normally
    // share one installation instead of rebuilding it per row.
    if (testsupport::scalar("select count(*) from information_schema.tables where table_schema = 'tarvesk'").toInt() != 4)
        testsupport::freshInstallation();
    // Ordered by ordinal_position, so the expected list also fixes the order of the columns.
    QCOMPARE(column(QString("select column_name, column_type, is_nullable, column_default, extra, "
                            "character_set_name, collation_name from information_schema.columns "
                            "where table_schema = 'tarvesk' and table_name = '%1' order by ordinal_position")
                        .arg(table)),
             columns);
}

void TestInstaller::schemaTablesAndTriggers()
{
    testsupport::freshInstallation();
    QCOMPARE(column("select table_name, engine, table_collation from information_schema.tables "
                    "where table_schema = 'tarvesk' order by table_name"),
             (QStringList{"info_org|InnoDB|cp1251_general_ci", "klients|InnoDB|cp1251_general_ci",
                          "sotrudniki|InnoDB|cp1251_general_ci", "worktarvesk|InnoDB|cp1251_general_ci"}));
    // AVG_ROW_LENGTH each table must be created with. It is checked in the statement text that
    // SHOW CREATE TABLE returns in its second column.
    const QList<QPair<QString, QString>> rowLength{
        {"info_org", "16384"}, {"klients", "3276"}, {"sotrudniki", "4096"}, {"worktarvesk", "1489"}};
    for (const auto &[table, length] : rowLength) {
        auto c = testsupport::rootConnection();
        QSqlQuery q = c->exec("SHOW CREATE TABLE tarvesk." + table);
        QVERIFY(q.next());
        const QString ddl = q.value(1).toString();
        QVERIFY2(ddl.contains("AVG_ROW_LENGTH=" + length), qPrintable(ddl));
        // Every table except info_org has a primary key. No secondary key or foreign key may
        // exist: a secondary key line contains "KEY `", while the primary key line has "KEY ("
        // instead.
        QCOMPARE(ddl.contains("PRIMARY KEY"), table != "info_org");
        QVERIFY2(!ddl.contains("KEY `") && !ddl.contains("FOREIGN"), qPrintable(ddl));
    }
    // Two BEFORE row triggers on sotrudniki, one for INSERT and one for UPDATE. Both set hash_sot
    // from MD5(pass_sot) and are defined by root@localhost.
    QCOMPARE(column("select trigger_name, event_manipulation, action_timing, action_orientation, event_object_table, "
                    "definer, action_statement from information_schema.triggers "
                    "where trigger_schema = 'tarvesk' order by trigger_name"),
             (QStringList{"addhash|INSERT|BEFORE|ROW|sotrudniki|root@localhost|"
                          "BEGIN\nSET new.hash_sot = MD5(new.pass_sot);\nEND",
                          "updatehash|UPDATE|BEFORE|ROW|sotrudniki|root@localhost|"
                          "BEGIN\nSET new.hash_sot = MD5(new.pass_sot);\nEND"}));
}

// A second click on the same window must reuse the open session, report every statement the server
// rejects, and leave existing data alone.
void TestInstaller::secondRunOnSameConnection()
{
    testsupport::dropInstallation();
    testsupport::MessageRecorder boxes;
    auto w = openInstaller();
    pressInstall(*w);
    QCOMPARE(logLines(*w).last(), kCreated);
    const qlonglong firstId = connectionId(*w);
    // A client row added between the runs shows whether the second run drops or empties klients.
    testsupport::rootConnection()->exec("insert into tarvesk.klients (name_kli) values ('Первый')");

    // Only lines written by the second click are examined, from index before onward.
    const int before = logLines(*w).size();
    pressInstall(*w);
    const QStringList added = logLines(*w).mid(before);
    QCOMPARE(connectionId(*w), firstId);

    // Account, seed row and both triggers: each message twice in the log, once in a box.
    QCOMPARE(boxes.messages().size(), 4);
    // Two connection lines, then each of the 4 rejected statements logged twice, then one summary:
    // 2 + 8 + 1 = 11 lines.
    QCOMPARE(added.size(), 2 + 4 * 2 + 1);
    QCOMPARE(added.mid(0, 2), (QStringList{kConnecting, kConnected}));
    // Failure i occupies indexes 2+2i and 3+2i; for example the seed row is at 4 and 5. Box i
    // shows the same text with the critical icon.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(added[2 + 2 * i], added[3 + 2 * i]);
        QCOMPARE(boxes.messages()[i].text, added[2 + 2 * i]);
        QCOMPARE(boxes.messages()[i].icon, QMessageBox::Critical);
    }
    QVERIFY(added[2].contains("CREATE USER"));
    QVERIFY(added[4].contains("Duplicate entry"));
    // For the first trigger, either its name or the word exists in the message is accepted.
    QVERIFY(added[6].contains("addhash") || added[6].contains("exists"));
    // The summary counts the four rejected statements.
    QCOMPARE(added.last(), QStringLiteral("База создана с ошибками (отклонено команд: 4)"));
    // The seed employee is still the single row with id 1, and the client added between the runs
    // survives.
    QCOMPARE(column("select id_sot, name_sot from tarvesk.sotrudniki"), QStringList{"1|Администратор"});
    QCOMPARE(column("select name_kli from tarvesk.klients"), QStringList{"Первый"});
}

void TestInstaller::changedServerOpensNewConnection()
{
    testsupport::MessageRecorder boxes;
    auto w = openInstaller();
    pressInstall(*w);
    const qlonglong firstId = connectionId(*w);
    w->form()->edtServ->setText("127.1"); // the same server under another name
    pressInstall(*w);
    QVERIFY(w->connection().isOpen());
    // A changed host must produce a new session id, and the old id must be gone from the
    // processlist, so the old session was closed on the server, not just abandoned.
    QVERIFY(connectionId(*w) != firstId);
    QCOMPARE(testsupport::scalar("select count(*) from information_schema.processlist where id = ?", {firstId}).toInt(), 0);
}

void TestInstaller::wrongPassword()
{
    testsupport::MessageRecorder boxes;
    auto w = openInstaller();
    w->form()->edtPas->setText("not the password");
    pressInstall(*w);
    const QStringList lines = logLines(*w);
    // Six lines: start, connecting, the server's error, the no-connection line, the same error
    // again, then the failure line.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], kStart);
    QCOMPARE(lines[1], kConnecting);
    QVERIFY2(lines[2].contains("Access denied"), qPrintable(lines[2]));
    QCOMPARE(lines[3], kNoConnection);
    QCOMPARE(lines[4], lines[2]);
    QCOMPARE(lines[5], kFailed);
    // A failed connection goes to the log only, never to a box.
    QVERIFY(boxes.messages().isEmpty());
    // The typed password must not appear anywhere in the log.
    QVERIFY(!lines.join('\n').contains("not the password"));
}

void TestInstaller::portNotANumber()
{
    testsupport::MessageRecorder boxes;
    auto w = openInstaller();
    pressInstall(*w);
    QVERIFY(w->connection().isOpen());
    // Boxes from the first run are discarded so that only the port error is compared.
    boxes.clear();
    const int before = logLines(*w).size();
    w->form()->edtServ->setText("127.1");
    w->form()->edtPort->setText("abc");
    pressInstall(*w);
    // The bad port stops the run before any log line is written; its only trace is a single box
    // with the conversion message.
    QCOMPARE(logLines(*w).size(), before);
    QCOMPARE(boxes.texts(), QStringList{"'abc' is not a valid integer value"});
    QVERIFY(!w->connection().isOpen()); // the changed server had already closed it
}

void TestInstaller::accountPasswordSetting()
{
    testsupport::dropInstallation();
    testsupport::MessageRecorder boxes;
    auto w = openInstaller();
    // Quotes, a backslash, a semicolon and a comment marker. The account must be created with
    // exactly this text, so it must not end or alter the SQL statement it is written into.
    const QString password = QStringLiteral("q'uo\"te\\s; --x");
    w->form()->edtAccPas->setText(password);
    pressInstall(*w);
    QCOMPARE(logLines(*w).last(), kCreated);
    QVERIFY(testsupport::accountConnection(password)->isOpen());
    // Signing in without the password argument must now be refused, surfacing as
    // data::ServerError.
    QVERIFY_THROWS_EXCEPTION(data::ServerError, testsupport::accountConnection());
}

void TestInstaller::triggersKeepDigest()
{
    testsupport::freshInstallation();
    auto c = testsupport::accountConnection();
    // The insert supplies its own hash, 'given', which the BEFORE INSERT trigger must overwrite.
    c->exec("insert into sotrudniki (name_sot, pass_sot, hash_sot, rull_sot) values (?, ?, ?, ?)",
            {QStringLiteral("Иванов"), QStringLiteral("пароль"), "given", QStringLiteral("Сотрудник")});
    QSqlQuery q = c->exec("select id_sot, convert(hash_sot using utf8mb4) = md5(pass_sot), hash_sot from sotrudniki where name_sot = ?",
                          {QStringLiteral("Иванов")});
    QVERIFY(q.next());
    // Id 2, because in a fresh installation the seed employee holds id 1.
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toInt(), 1);
    // The digest is taken over the cp1251 bytes of the password.
    QCOMPARE(q.value(2).toString(),
             QString(QCryptographicHash::hash(QByteArray(QStringEncoder("windows-1251").encode(QStringLiteral("пароль"))),
                                               QCryptographicHash::Md5)
                         .toHex()));
    const QString digest = q.value(2).toString();

    // Sets hash_sot to 'x' without touching pass_sot. The update trigger recomputes the hash, so
    // it must equal the digest stored after the insert.
    c->exec("update sotrudniki set rull_sot = ?, hash_sot = 'x' where id_sot = 2", {QStringLiteral("Пользователь")});
    q = c->exec("select hash_sot from sotrudniki where id_sot = 2");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), digest);

    // A NULL password must leave the hash NULL, since MD5(NULL) is NULL in SQL. An empty password
    // must get a real digest, not NULL.
    c->exec("insert into sotrudniki (name_sot, pass_sot) values ('nullpass', NULL), ('emptypass', '')");
    QCOMPARE(column("select name_sot, hash_sot from tarvesk.sotrudniki where id_sot > 2 order by id_sot"),
             (QStringList{"nullpass|NULL", "emptypass|d41d8cd98f00b204e9800998ecf8427e"}));
}

TARVESK_TEST_MAIN(TestInstaller)
#include "tst_installer.moc"
