/*
 * Drives the client's sign-in through TfrmMain, its TDM and the TfrmLogin dialog against the test
 * server, on a fresh ClientFixture dated 2024-02-15 for each test. A test first writes the
 * settings file with writeSettings, then connects: connect hands a LoginScript to the fixture,
 * which runs it on the dialog, while connectExpectingNoDialog triggers ToolButton8 itself and
 * cancels any dialog that shows. Results are read from the status panels, the window title, the
 * enabled actions, the global myUser and the boxes a MessageRecorder collects. monthRanges alone
 * builds its own TfrmMain to check the month range around a given day.
 */
#include "clientfixture.h"
#include "datacon.h"
#include "engine.h"
#include "main.h"
#include "messagerecorder.h"
#include "testmain.h"
#include "testserver.h"
#include "vxod.h"
#include "ui_vxod.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

class TestSignIn : public QObject {
    Q_OBJECT
private slots:
    void init();
    void monthRanges_data();
    void monthRanges();
    void windowAtStart();
    void rightPassword();
    void wrongPasswordsThenRight();
    void cancelAndCloseBox_data();
    void cancelAndCloseBox();
    void settingsErrorsReachDefaultBox_data();
    void settingsErrorsReachDefaultBox();
    void refusedAccount();
    void captionFollowsEachSignIn();
    void cyrillicPassword();

private:
    void writeSettings(const QString &password = installer_password(), const QString &port = {});
    // The default password for writeSettings. refusedAccount passes a different one to be refused.
    static QString installer_password() { return QStringLiteral("t7w58qe3061"); }
    void connect(LoginScript script);
    // Presses "Подключится"; true when a sign-in dialog showed (it is cancelled).
    bool connectExpectingNoDialog();

    // fx owns the window and data module. frmMain and dm only point into it and are reset by each
    // init.
    std::unique_ptr<ClientFixture> fx;
    TfrmMain *frmMain = nullptr;
    TDM *dm = nullptr;
};

void TestSignIn::init()
{
    fx = std::make_unique<ClientFixture>(QDate(2024, 2, 15));
    frmMain = fx->frmMain.get();
    dm = fx->dm.get();
}

void TestSignIn::writeSettings(const QString &password, const QString &port)
{
    fx->writeSettings(password, port);
}

void TestSignIn::connect(LoginScript script)
{
    fx->connect(script);
}

bool TestSignIn::connectExpectingNoDialog()
{
    bool shown = false;
    // The handler is registered before the action runs. shown is read after trigger returns, so it
    // counts only a dialog shown while the action ran.
    whenLoginShows([&](TfrmLogin *login) {
        shown = true;
        login->reject();
    });
    frmMain->ToolButton8->trigger();
    return shown;
}

void TestSignIn::monthRanges_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // The rows cover the month's edges. A leap year ends on the 29th, a plain February on the
    // 28th, December on the 31st, and a day may itself be the first of the month.
    QTest::newRow("leap February") << QDate(2024, 2, 15) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("plain February") << QDate(2023, 2, 28) << QDate(2023, 2, 1) << QDate(2023, 2, 28);
    QTest::newRow("December") << QDate(2026, 12, 31) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    QTest::newRow("April") << QDate(2026, 4, 1) << QDate(2026, 4, 1) << QDate(2026, 4, 30);
}

void TestSignIn::monthRanges()
{
    QFETCH(QDate, today);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    TfrmMain w(today);
    // The range runs from midnight of the first day to the last millisecond of the last. For
    // example, 2024-02-15 gives 2024-02-01 00:00:00.000 to 2024-02-29 23:59:59.999.
    QCOMPARE(w.rangeStart(), QDateTime(first, QTime(0, 0, 0, 0)));
    QCOMPARE(w.rangeEnd(), QDateTime(last, QTime(23, 59, 59, 999)));
}

void TestSignIn::windowAtStart()
{
    // Before any sign-in the caption keeps its %s placeholder. After a sign-in, the organisation
    // name fills the brackets.
    QCOMPARE(frmMain->windowTitle(), QStringLiteral("Тарвеск [%s]"));
    QCOMPARE(frmMain->statusPanel(0)->text(), QStringLiteral("Не подключен"));
    QCOMPARE(frmMain->statusPanel(1)->text(), QStringLiteral("Пользователь"));
    QCOMPARE(frmMain->statusPanel(2)->text(), QString());
    // Only the connect and ToolButton6 actions are usable before sign-in. The six request actions
    // stay disabled, and no connection is open.
    QVERIFY(frmMain->ToolButton8->isEnabled());
    QVERIFY(frmMain->ToolButton6->isEnabled());
    for (QAction *a : {frmMain->btnAddz, frmMain->btnEdZ, frmMain->btnDelZ, frmMain->btnDia, frmMain->btnRep,
                       frmMain->btnPrint})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!dm->UniMySql.isOpen());
    // The folder ends with a separator, so a file name can be appended to it directly.
    QVERIFY(frmMain->programFolder().endsWith(QDir::separator()));
}

void TestSignIn::rightPassword()
{
    testsupport::rootConnection("tarvesk")->exec("insert into info_org values (?, 'Иванов', '123')",
                                                 {QStringLiteral("ООО Ромашка")});

    // The four rows straddle February's edges. The row at 2024-01-31 23:59:59 falls before
    // rangeStart and the one at 2024-03-01 00:00:00 after rangeEnd, so only "first" and "last" are
    // loaded.
    testsupport::rootConnection("tarvesk")->exec(
        "insert into worktarvesk (datazak, klient) values ('2024-01-31 23:59:59', 'before'), "
        "('2024-02-01 00:00:00', 'first'), ('2024-02-29 23:59:59', 'last'), ('2024-03-01 00:00:00', 'after')");
    writeSettings();
    testsupport::MessageRecorder boxes;
    QStringList namesOffered;
    // The script checks the dialog before signing in. The name list holds only the administrator,
    // nothing is preselected, and the password is masked.
    connect([&](TfrmLogin *login) {
        for (int i = 0; i < login->form()->logBox->count(); ++i)
            namesOffered << login->form()->logBox->itemText(i);
        QCOMPARE(login->form()->logBox->currentIndex(), -1);
        QCOMPARE(login->form()->logPas->echoMode(), QLineEdit::Password);
        chooseAndPress(login, kAdmin, "735");
    });
    QVERIFY(boxes.messages().isEmpty());
    QCOMPARE(namesOffered, QStringList{kAdmin});
    QCOMPARE(frmMain->statusPanel(0)->text(), QStringLiteral("Подключен"));
    QCOMPARE(frmMain->statusPanel(1)->text(), QStringLiteral("Пользователь: Администратор"));
    QCOMPARE(frmMain->windowTitle(), QStringLiteral("Тарвеск [ООО Ромашка]"));
    QCOMPARE(myUser.tname, kAdmin);
    // For the administrator, the role read into myUser equals the name, and the id is 1.
    QCOMPARE(myUser.trull, kAdmin);
    QCOMPARE(myUser.tid, 1);
    QVERIFY(dm->TableSotrud.isOpen() && dm->TableInfo.isOpen() && dm->TableKlients.isOpen());
    QVERIFY(dm->tarveskQuery.isOpen());
    QStringList clients;
    for (int r = 0; r < dm->tarveskQuery.rowCount(); ++r)
        clients << dm->tarveskQuery.value(r, dm->tarveskQuery.fieldIndex("klient")).toString();
    QCOMPARE(clients, (QStringList{"first", "last"}));
    for (QAction *a : {frmMain->btnAddz, frmMain->btnEdZ, frmMain->btnDelZ, frmMain->btnDia, frmMain->btnRep,
                       frmMain->btnPrint})
        QVERIFY(a->isEnabled());
}

void TestSignIn::wrongPasswordsThenRight()
{
    writeSettings();
    testsupport::MessageRecorder boxes;
    connect([&](TfrmLogin *login) {
        // The right password with no name chosen is also refused. Together with the three wrong
        // ones below, that makes the four boxes expected afterwards.
        chooseAndPress(login, QString(), "735"); // no name chosen
        for (const char *wrong : {"", "736", "73"})
            chooseAndPress(login, kAdmin, wrong);
        QVERIFY(login->isVisible());
        QCOMPARE(login->form()->logPas->text(), QStringLiteral("73")); // nothing is cleared
        chooseAndPress(login, kAdmin, "735");
    });
    QCOMPARE(boxes.texts(), QStringList(4, QStringLiteral("Не правильный пароль!")));
    QCOMPARE(boxes.messages().first().title, QStringLiteral("Тарвеск сетевая"));
    QCOMPARE(myUser.tname, kAdmin);
    QCOMPARE(frmMain->statusPanel(0)->text(), QStringLiteral("Подключен"));
}

void TestSignIn::cancelAndCloseBox_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Отмена") << false;
    QTest::newRow("close box") << true;
}

void TestSignIn::cancelAndCloseBox()
{
    QFETCH(bool, closeBox);
    writeSettings();
    // The first sign-in succeeds. With no info_org row, the brackets in the caption stay empty.
    connect(signInAs(kAdmin, "735"));
    QCOMPARE(frmMain->windowTitle(), QStringLiteral("Тарвеск []"));

    testsupport::MessageRecorder boxes;
    connect([&](TfrmLogin *login) {
        login->form()->logPas->setText("735");
        QTest::keyClick(login, Qt::Key_Escape); // Esc presses nothing
        // Return in the password field, with no name chosen, neither signs in nor shows a box. The
        // dialog stays open and the box list stays empty.
        QTest::keyClick(login->form()->logPas, Qt::Key_Return);
        QVERIFY(login->isVisible());
        if (closeBox)
            login->close();
        else
            QTest::mouseClick(login->form()->SpeedButton2, Qt::LeftButton);
    });
    QVERIFY(boxes.messages().isEmpty());
    // Cancelling closes the connection and the register. The user panel, myUser and the caption
    // still show the earlier sign-in.
    QVERIFY(!dm->UniMySql.isOpen());
    QVERIFY(!dm->tarveskQuery.isOpen());
    QCOMPARE(frmMain->statusPanel(0)->text(), QStringLiteral("Не подключен"));
    QCOMPARE(frmMain->statusPanel(1)->text(), QStringLiteral("Пользователь: Администратор"));
    QCOMPARE(myUser.tname, kAdmin);
    QCOMPARE(frmMain->windowTitle(), QStringLiteral("Тарвеск []"));
}

void TestSignIn::settingsErrorsReachDefaultBox_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    // A null port skips writeSettings altogether, so no connect.ini exists and the error names the
    // file. The other rows write a port that fails integer conversion.
    QTest::newRow("no connect.ini") << QString() << "connect.ini";
    QTest::newRow("port not a number") << "abc" << "'abc' is not a valid integer value";
    QTest::newRow("empty port") << "" << "'' is not a valid integer value";
}

void TestSignIn::settingsErrorsReachDefaultBox()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    // isNull separates the first row from the third: "" is empty but not null, so it is still
    // written to the settings.
    if (!port.isNull())
        writeSettings(installer_password(), port);
    testsupport::MessageRecorder boxes;
    const bool dialogShown = connectExpectingNoDialog();
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY2(boxes.texts().first().contains(message), qPrintable(boxes.texts().first()));
    QCOMPARE(boxes.messages().first().icon, QMessageBox::Critical);
    QVERIFY(!dialogShown);
    QCOMPARE(frmMain->statusPanel(0)->text(), QStringLiteral("Не подключен"));
    QVERIFY(!frmMain->btnAddz->isEnabled());
}

void TestSignIn::refusedAccount()
{
    // The account password in the settings is refused by the server, so no sign-in dialog shows.
    writeSettings("wrong password");
    testsupport::MessageRecorder boxes;
    const bool dialogShown = connectExpectingNoDialog();
    QCOMPARE(boxes.messages().size(), 1);
    const QString text = boxes.texts().first();
    QVERIFY2(text.startsWith("EMySqlException error raised, with message : Access denied"), qPrintable(text));
    // The box repeats the server's refusal but not the password that was tried.
    QVERIFY(!text.contains("wrong password"));
    QVERIFY(!dialogShown);
    QCOMPARE(frmMain->statusPanel(0)->text(), QStringLiteral("Не подключен"));
    QVERIFY(!frmMain->btnAddz->isEnabled());
}

void TestSignIn::captionFollowsEachSignIn()
{
    auto root = testsupport::rootConnection("tarvesk");
    // The name contains % and %s %d, so the exact caption proves the name is inserted as it
    // stands, not used as a format.
    root->exec("insert into info_org (nameorg) values (?)", {QStringLiteral("100% Сервис %s %d")});
    writeSettings();
    connect(signInAs(kAdmin, "735"));
    QCOMPARE(frmMain->windowTitle(), QStringLiteral("Тарвеск [100% Сервис %s %d]"));

    // The name changes between two sign-ins. The caption must follow the second one, so it is read
    // again at each sign-in.
    root->exec("update info_org set nameorg = ?", {QStringLiteral("Другая")});
    testsupport::MessageRecorder boxes;
    connect(signInAs(kAdmin, "735"));
    QVERIFY(boxes.messages().isEmpty());
    QCOMPARE(frmMain->windowTitle(), QStringLiteral("Тарвеск [Другая]"));
    QVERIFY(dm->tarveskQuery.isOpen());
}

void TestSignIn::cyrillicPassword()
{
    // Иванов gets a password and 'Без пароля' gets NULL. Together with the administrator they make
    // the three names in the list.
    testsupport::rootConnection("tarvesk")->exec(
        "insert into sotrudniki (name_sot, pass_sot, rull_sot) values (?, ?, ?), ('Без пароля', NULL, 'Сотрудник')",
        {QStringLiteral("Иванов"), QStringLiteral("Пароль"), QStringLiteral("Сотрудник")});
    writeSettings();
    testsupport::MessageRecorder boxes;
    connect([&](TfrmLogin *login) {
        QCOMPARE(login->form()->logBox->count(), 3);
        // An empty password does not match a NULL one and is refused. That refusal and the
        // lowercase attempt make the two boxes expected.
        chooseAndPress(login, QStringLiteral("Без пароля"), "");
        chooseAndPress(login, QStringLiteral("Иванов"), QStringLiteral("пароль")); // case counts
        chooseAndPress(login, QStringLiteral("Иванов"), QStringLiteral("Пароль"));
    });
    QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("Не правильный пароль!")));
    QCOMPARE(myUser.tname, QStringLiteral("Иванов"));
    QCOMPARE(myUser.trull, QStringLiteral("Сотрудник"));
    QCOMPARE(myUser.tid, 2);
}

TARVESK_TEST_MAIN(TestSignIn)
#include "tst_signin.moc"
