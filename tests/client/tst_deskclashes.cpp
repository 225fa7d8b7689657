// Two desks on one database, as a user meets them in the windows: a clash is
// shown and settled, nothing typed is lost, and rights end with a sign-in.
#include "clientfixture.h"
#include "edkl.h"
#include "engine.h"
#include "kl.h"
#include "messagerecorder.h"
#include "roles.h"
#include "testmain.h"
#include "testserver.h"
#include "ui_edkl.h"
#include "ui_kl.h"
#include "ui_users.h"
#include "ui_vxod.h"
#include "ui_worker.h"
#include "users.h"
#include "vxod.h"
#include "worker.h"

#include <QAction>
#include <QSqlQuery>
#include <QtTest>

using namespace testsupport;

namespace {

// Returns the single value of the query as text.
QString stored(const QString &sql)
{
    return scalar(sql).toString();
}

} // namespace

class TestDeskClashes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requestChangedElsewhere_data();
    void requestChangedElsewhere();
    void clientDeletedWhileItsCardIsOpen();
    void connectPostsThePendingRequestFirst();
    void connectStopsWhenThePendingRowIsRefused();
    void rightsEndWithTheSignIn();
    void nameListFailingEndsTheConnect();

private:
    std::unique_ptr<ClientFixture> f;
};

void TestDeskClashes::init()
{
    // The fixture is dated today so the request inserted with now() falls inside the register's
    // default range.
    f = std::make_unique<ClientFixture>(QDate::currentDate());
    auto root = rootConnection("tarvesk");
    root->exec("insert into klients (name_kli) values ('Альфа')");
    root->exec("insert into worktarvesk (datazak, klient, zaktext) values (now(), 'Альфа', 'починить')");
}

void TestDeskClashes::cleanup()
{
    // Other visible top-level windows, such as cards and lists, are closed before the fixture and
    // its data module go away.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != f->frmMain.get() && w->isVisible())
            w->close();
    f.reset();
}

// Another desk changed the task while this one edits it.
void TestDeskClashes::requestChangedElsewhere_data()
{
    // answer is the button the recorder presses on the clash box; storedAfter is the expected
    // stored text; cardOpen is whether the card stays open.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<bool>("cardOpen");
    QTest::newRow("write mine") << int(QMessageBox::Yes) << "починить кран" << false;
    QTest::newRow("take theirs") << int(QMessageBox::No) << "заменить" << false;
    QTest::newRow("back to editing") << int(QMessageBox::Cancel) << "заменить" << true;
}

void TestDeskClashes::requestChangedElsewhere()
{
    QFETCH(int, answer);
    QFETCH(QString, storedAfter);
    QFETCH(bool, cardOpen);
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnEdZ->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    QVERIFY(card);
    typeInto(card->form()->DBMemo1, " кран");
    // accountConnection writes from a second session, playing the other desk.
    accountConnection()->exec("update worktarvesk set zaktext = 'заменить'");

    MessageRecorder boxes{QMessageBox::StandardButton(answer)};
    press(card->form()->SpeedButton1);
    QCOMPARE(boxes.messages().size(), 1);
    const ui::MessageRequest box = boxes.messages().first();
    // The box names the field, the value now stored and the one typed here.
    QVERIFY2(box.text.contains("«Заявка»: сейчас «заменить», у вас «починить кран»"), qPrintable(box.text));
    QCOMPARE(box.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Записать мои"));
    QCOMPARE(box.buttonTexts.value(QMessageBox::No), QStringLiteral("Взять чужие"));
    QCOMPARE(box.buttonTexts.value(QMessageBox::Cancel), QStringLiteral("Вернуться к правке"));

    QCOMPARE(stored("select zaktext from tarvesk.worktarvesk"), storedAfter);
    QCOMPARE(card->isVisible(), cardOpen);
    if (cardOpen) {
        // Going back to editing keeps the typed text in the card but refreshes the dataset's
        // stored value to theirs, so the next OK finds no clash and writes over it.
        QCOMPARE(card->form()->DBMemo1->toPlainText(), QStringLiteral("починить кран"));
        QCOMPARE(f->dm->tarveskQuery.storedValue("zaktext").toString(), QStringLiteral("заменить"));
        // "ОК" again, now knowing theirs, writes over it.
        boxes.clear();
        press(card->form()->SpeedButton1);
        QVERIFY(boxes.messages().isEmpty());
        QCOMPARE(stored("select zaktext from tarvesk.worktarvesk"), QStringLiteral("починить кран"));
        QVERIFY(!card->isVisible());
    } else {
        // After writing or taking theirs, the dataset shows what ended up stored.
        QCOMPARE(f->dm->tarveskQuery.fieldText("zaktext"), storedAfter);
    }
    QCOMPARE(f->dm->tarveskQuery.state(), data::DatasetState::Browse);
    // Every answer leaves a single row; settling the clash never inserts a copy.
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 1);
}

void TestDeskClashes::clientDeletedWhileItsCardIsOpen()
{
    f->signIn(kAdmin, kAdmin);
    // N7 opens the client list, and btnEd opens the card of its current client.
    f->frmMain->N7->trigger();
    auto *list = theOpenDialog<TfrmKlients>();
    QVERIFY(list);
    press(list->form()->btnEd);
    auto *card = theOpenDialog<TfrmEdklient>();
    QVERIFY(card);
    typeInto(card->form()->dbedtname_kli, " плюс");
    // The client is deleted from the second session while the card is still being edited.
    accountConnection()->exec("delete from klients");

    MessageRecorder boxes;
    press(card->form()->btn1);
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY2(boxes.texts().first().contains("удалена другим пользователем"), qPrintable(boxes.texts().first()));
    QVERIFY(card->isVisible());
    QCOMPARE(card->form()->dbedtname_kli->text(), QStringLiteral("Альфа плюс"));
    // After the box the card stays open with the typed name, and nothing has been written yet.
    QCOMPARE(scalar("select count(*) from tarvesk.klients").toInt(), 0);
    // "ОК" again keeps what was typed as a new client.
    press(card->form()->btn1);
    QVERIFY(!card->isVisible());
    // The second OK inserts the typed name as a new client.
    QCOMPARE(stored("select group_concat(name_kli) from tarvesk.klients"), QStringLiteral("Альфа плюс"));
}

void TestDeskClashes::connectPostsThePendingRequestFirst()
{
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    typeInto(card->form()->DBMemo1, "не потерять");
    // The connect posts the open card's unposted request before reconnecting, so the typed text is
    // not lost.
    f->connect(signInAs(kAdmin, kAdminPassword));
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk where zaktext = 'не потерять'").toInt(), 1);
    QVERIFY(f->dm->UniMySql.isOpen());
}

void TestDeskClashes::connectStopsWhenThePendingRowIsRefused()
{
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    // The emoji has no Windows-1251 form, so posting this row is refused.
    typeInto(card->form()->DBMemo1, "смайлик 😀");
    // Leaving the memo writes it into the row, as a user's click on the tool bar does.
    card->form()->DBEdit1->setFocus();
    bool loginShown = false;
    // Rejecting the login would hide a failure, so the test instead requires that the sign-in
    // dialog never appears.
    whenLoginShows([&](TfrmLogin *login) {
        loginShown = true;
        login->reject();
    });
    MessageRecorder boxes;
    f->frmMain->ToolButton8->trigger();
    QVERIFY(!loginShown);
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY2(boxes.texts().first().contains("Windows-1251"), qPrintable(boxes.texts().first()));
    QVERIFY(card->isVisible());
    // The refused row stays in Insert state with its text, and the old connection stays open.
    QCOMPARE(f->dm->tarveskQuery.state(), data::DatasetState::Insert);
    QCOMPARE(card->form()->DBMemo1->toPlainText(), QStringLiteral("смайлик 😀"));
    QVERIFY(f->dm->UniMySql.isOpen());
}

void TestDeskClashes::rightsEndWithTheSignIn()
{
    // A second employee with the "Пользователь" role, to sign in as in place of the administrator.
    rootConnection("tarvesk")->exec("insert into sotrudniki (name_sot, pass_sot, rull_sot) values ('Гость', 'pw', 'Пользователь')");
    f->signIn(kAdmin, kAdmin);
    f->frmMain->N8->trigger();
    auto *employees = theOpenDialog<TfrmUsers>();
    QVERIFY(employees);
    f->frmMain->N7->trigger();
    auto *clients = theOpenDialog<TfrmKlients>();
    QVERIFY(clients);

    f->connect(signInAs("Гость", "pw"));
    QCOMPARE(myUser.trull, QStringLiteral("Пользователь"));
    QVERIFY(!employees->isVisible());
    // The client list stays only if the new role may use that command.
    QCOMPARE(clients->isVisible(), roleMayUse(Role::User, Command::Clients));
    // Its handlers no longer serve anyone: nothing starts, nothing opens.
    employees->form()->btn1->click();
    employees->form()->ToolButton1->click();
    // Clicking the closed employee window's buttons must neither start an edit on TableSotrud nor
    // open a card.
    QCOMPARE(f->dm->TableSotrud.state(), data::DatasetState::Browse);
    QVERIFY(!theOpenDialog<QDialog>() || theOpenDialog<QDialog>() == clients);
}

// Reading the names fails once the dialog is about to show.
void TestDeskClashes::nameListFailingEndsTheConnect()
{
    f->writeSettings();
    auto root = rootConnection();
    // beforeStatement runs before each statement. When the sign-in name list is about to be read,
    // it looks up this connection's server id and kills it from the root session, so that select
    // fails.
    f->dm->UniMySql.beforeStatement = [&](const QString &sql) {
        if (sql.startsWith("select name_sot from sotrudniki")) {
            QSqlQuery id = f->dm->UniMySql.database().exec("SELECT CONNECTION_ID()");
            id.next();
            root->exec("KILL ?", {id.value(0)});
        }
    };
    bool loginUsed = false;
    whenLoginShows([&](TfrmLogin *) { loginUsed = true; });
    MessageRecorder boxes;
    f->frmMain->ToolButton8->trigger();
    // The hook captures locals by reference, so it is cleared before they go out of scope.
    f->dm->UniMySql.beforeStatement = nullptr;
    // The failure ends the whole connect: one exception box, no connection, "Не подключен" in the
    // status bar, no sign-in dialog, and adding requests disabled.
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith("EMySqlException error raised, with message : "),
             qPrintable(boxes.texts().first()));
    QVERIFY(!f->dm->UniMySql.isOpen());
    QCOMPARE(f->frmMain->statusPanel(0)->text(), QStringLiteral("Не подключен"));
    QVERIFY(!theOpenDialog<TfrmLogin>());
    QVERIFY(!f->frmMain->btnAddz->isEnabled());
}

TARVESK_TEST_MAIN(TestDeskClashes)
#include "tst_deskclashes.moc"
