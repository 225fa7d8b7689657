/*
 * Tests data::splitScript and ScriptRunner. splitScript breaks a script into statements on the
 * current delimiter, keeps quoted text and comments intact and follows DELIMITER lines; it is
 * checked on small cases and on the installer's creation script. A runner opens a closed
 * connection itself. When a statement fails, the connection's onError is called first and the
 * runner's onError second. The runner's handler picks an ErrorAction that decides whether run
 * throws, shows a message or goes on, and the connection's handler can stop the error before it
 * reaches the runner.
 */
#include "creationscript.h"
#include "messagerecorder.h"
#include "scriptrunner.h"
#include "testserver.h"

#include "testmain.h"

#include <QtTest>

using data::ScriptRunner;

class TestScriptRunner : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void creationScriptStatements();
    void runnerOpensClosedConnectionAndLeavesItOpen();
    void rejectedStatementActions_data();
    void rejectedStatementActions();
    void connectionEventSeesErrorFirst();
};

void TestScriptRunner::split_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("plain") << "select 1;\nselect 2;" << QStringList{"select 1", "select 2"};
    QTest::newRow("no final delimiter") << "select 1;\n select 2 \n" << QStringList{"select 1", "select 2"};
    // Empty pieces between delimiters produce nothing, so a run of semicolons still yields one
    // statement.
    QTest::newRow("empty statements skipped") << ";;\n;select 1;;" << QStringList{"select 1"};
    QTest::newRow("semicolon in quotes") << "insert into t values ('a;b', \"c;d\", `e;f`);"
                                         << QStringList{"insert into t values ('a;b', \"c;d\", `e;f`)"};
    // Backslash escapes and doubled quotes both keep the string open, so the semicolons inside it
    // do not split.
    QTest::newRow("escaped and doubled quotes") << "select 'it\\'s;', 'x'';y';select 3;"
                                                << QStringList{"select 'it\\'s;', 'x'';y'", "select 3"};
    // A line comment stays attached to the statement that follows it, and a semicolon inside it
    // does not split.
    QTest::newRow("line comments") << "-- a; b\nselect 1; # c; d\nselect 2;"
                                   << QStringList{"-- a; b\nselect 1", "# c; d\nselect 2"};
    QTest::newRow("comment only is no statement") << "select 1;\n-- trailing; note\n"
                                                  << QStringList{"select 1"};
    QTest::newRow("block comment") << "select /* ; */ 1;" << QStringList{"select /* ; */ 1"};
    // '--' counts as a comment only when a blank follows it, so '1--1' stays code.
    QTest::newRow("double dash without blank is code") << "select 1--1;" << QStringList{"select 1--1"};
    // After DELIMITER $$, the semicolons in the trigger body do not split, and the DELIMITER lines
    // themselves are left out of the output.
    QTest::newRow("delimiter switch")
        << "DELIMITER $$\ncreate trigger t begin set a = 1; set b = 2; end\n$$\nDELIMITER ;\nselect 1;"
        << QStringList{"create trigger t begin set a = 1; set b = 2; end", "select 1"};
    // The keyword is matched in any case, lines may end in CR LF, and 'select 1; select 2' stays
    // one statement because ';' is not the delimiter at that point.
    QTest::newRow("delimiter with CR LF, lower case")
        << "delimiter //\r\nselect 1; select 2//\r\ndelimiter ;\r\nselect 3;"
        << QStringList{"select 1; select 2", "select 3"};
    // A DELIMITER line inside an open string is part of the string, not a switch.
    QTest::newRow("DELIMITER inside a statement is text")
        << "select 'x\nDELIMITER $$\n';" << QStringList{"select 'x\nDELIMITER $$\n'"};
}

void TestScriptRunner::split()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(data::splitScript(script), statements);
}

// The creation script splits into 12 statements with the trigger bodies kept whole and no
// DELIMITER line left in any statement.
void TestScriptRunner::creationScriptStatements()
{
    const QStringList s = data::splitScript(installer::creationScript());
    QCOMPARE(s.size(), 12);
    QVERIFY(s[0].startsWith("CREATE DATABASE IF NOT EXISTS tarvesk\nCHARACTER SET cp1251"));
    QCOMPARE(s[1], QStringLiteral("CREATE USER 'tarvesk'@'%'"));
    QCOMPARE(s[2], QStringLiteral("SET PASSWORD FOR 'tarvesk'@'%' = PASSWORD ('t7w58qe3061')"));
    QCOMPARE(s[4], QStringLiteral("USE tarvesk"));
    QVERIFY(s[8].startsWith("INSERT INTO sotrudniki VALUES\n(1, 'Администратор', '"));
    QVERIFY(s[9].startsWith("CREATE TABLE IF NOT EXISTS worktarvesk ("));
    QCOMPARE(s[10], QStringLiteral("CREATE\nDEFINER = 'root'@'localhost'\nTRIGGER addhash\nBEFORE INSERT\n"
                                   "ON sotrudniki\nFOR EACH ROW\nBEGIN\nSET new.hash_sot = MD5(new.pass_sot);\nEND"));
    QVERIFY(s[11].contains("TRIGGER updatehash\nBEFORE UPDATE"));
    for (const QString &statement : s)
        QVERIFY2(!statement.contains("DELIMITER"), qPrintable(statement));
}

// run opens the closed connection and leaves it open afterwards.
void TestScriptRunner::runnerOpensClosedConnectionAndLeavesItOpen()
{
    auto c = testsupport::rootConnection();
    c->close();
    ScriptRunner runner(*c);
    runner.setScript("CREATE DATABASE IF NOT EXISTS runner_probe;\nDROP DATABASE runner_probe;");
    runner.run();
    QVERIFY(c->isOpen());
}

// Each row gives the action the handler picks after the failing first statement: whether run
// throws, how many message boxes are recorded, and whether the second statement still ran.
void TestScriptRunner::rejectedStatementActions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("raises");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("wentOn");
    QTest::newRow("show and continue") << int(ScriptRunner::ErrorAction::ShowAndContinue) << false << 1 << true;
    QTest::newRow("continue") << int(ScriptRunner::ErrorAction::Continue) << false << 0 << true;
    QTest::newRow("fail") << int(ScriptRunner::ErrorAction::Fail) << true << 0 << false;
    QTest::newRow("abort") << int(ScriptRunner::ErrorAction::Abort) << true << 0 << false;
}

void TestScriptRunner::rejectedStatementActions()
{
    QFETCH(int, action);
    QFETCH(bool, raises);
    QFETCH(int, boxes);
    QFETCH(bool, wentOn);

    testsupport::MessageRecorder recorder;
    auto c = testsupport::rootConnection();
    c->exec("DROP DATABASE IF EXISTS runner_probe");
    ScriptRunner runner(*c);
    runner.setScript("select * from no_such_db.no_such_table;\nCREATE DATABASE runner_probe;");
    QString seenStatement;
    runner.onError = [&](const data::Error &, const QString &statement, ScriptRunner::ErrorAction &a) {
        seenStatement = statement;
        // The runner offers ShowAndContinue before the handler changes it.
        QCOMPARE(a, ScriptRunner::ErrorAction::ShowAndContinue);
        a = ScriptRunner::ErrorAction(action);
    };
    bool raised = false;
    try {
        runner.run();
    } catch (const data::Error &) {
        raised = true;
    }
    QCOMPARE(raised, raises);
    QCOMPARE(seenStatement, QStringLiteral("select * from no_such_db.no_such_table"));
    QCOMPARE(recorder.messages().size(), boxes);
    if (boxes)
        QVERIFY(recorder.texts().first().contains("no_such_db"));
    // Whether runner_probe exists shows whether the second statement ran after the failure.
    const bool created = testsupport::scalar(
        "select count(*) from information_schema.schemata where schema_name = 'runner_probe'").toInt() == 1;
    QCOMPARE(created, wentOn);
    c->exec("DROP DATABASE IF EXISTS runner_probe");
}

// For one failing statement the connection's handler runs before the runner's, with the same
// message; mid(12) and mid(8) strip 'connection: ' and 'script: ' so the two can be compared.
void TestScriptRunner::connectionEventSeesErrorFirst()
{
    auto c = testsupport::rootConnection();
    QStringList order;
    c->onError = [&](const data::Error &e, bool &) { order << "connection: " + e.message(); };
    ScriptRunner runner(*c);
    runner.setScript("select bogus_function_xyz();");
    runner.onError = [&](const data::Error &e, const QString &, ScriptRunner::ErrorAction &a) {
        order << "script: " + e.message();
        a = ScriptRunner::ErrorAction::Continue;
    };
    runner.run();
    QCOMPARE(order.size(), 2);
    QVERIFY(order[0].startsWith("connection: "));
    QCOMPARE(order[0].mid(12), order[1].mid(8));

    // An event that clears "raise" swallows the error: the runner goes on silently.
    order.clear();
    c->onError = [&](const data::Error &, bool &raise) { raise = false; };
    // The runner's handler would pick Continue anyway, so only the empty list shows that it was
    // never called.
    runner.run();
    QVERIFY(order.isEmpty());
}

TARVESK_TEST_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
