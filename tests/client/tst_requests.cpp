/*
 * Drives the request register's user interface end to end against a live database, covering the
 * full card, the short form and the main window's add, edit, cancel and quit paths. Each test gets
 * a fresh ClientFixture from init, with two clients already stored, and cleanup closes any card or
 * short form still on screen before that fixture is released. Tests act through widgets as a user
 * would, using choose, typeInto, press and typeDate. They then check the widgets, the state of
 * tarveskQuery, and the rows read back with storedRow or scalar. MessageRecorder captures any
 * message box raised in its scope, so tests can count, read or answer them.
 */
#include "addwoks.h"
#include "clientfixture.h"
#include "datagrid.h"
#include "engine.h"
#include "messagerecorder.h"
#include "testmain.h"
#include "testserver.h"
#include "ui_addwoks.h"
#include "ui_worker.h"
#include "worker.h"

#include <QAction>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>

using namespace testsupport;

namespace {

// Chooses an item as a user does.
void choose(QComboBox *box, const QString &text)
{
    // findText returns -1 when no item matches, so the check names the missing text instead of
    // silently selecting nothing.
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    // setCurrentIndex alone does not emit QComboBox::activated, which Qt reserves for user
    // interaction, so it is emitted by hand so that handlers listening for a user's pick run.
    emit box->activated(i);
}

// Reads the named columns of the worktarvesk row whose id_zak is id, in the given order, through a
// root connection and so independently of the client's own query.
QVariantList storedRow(int id, const QStringList &columns)
{
    auto c = rootConnection("tarvesk");
    QSqlQuery q = c->exec("select " + columns.join(", ") + " from worktarvesk where id_zak = ?", {id});
    // If no such row exists, the list stays empty, so value(0) on it yields an invalid QVariant,
    // which reports isNull as true.
    QVariantList row;
    if (q.next())
        for (int i = 0; i < columns.size(); ++i)
            row << q.value(i);
    return row;
}

} // namespace

// Each private slot is one QtTest case, and the _data slots feed rows to the case of the same
// name.
class TestRequests : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void employeeAddsThroughTheCard();
    void userAddsThroughTheShortForm();
    void noClientChosen();
    void typingInACardKeepsTheRegisterScrolled();
    void hiddenShortFormsWaitUntilShown();
    void anotherClientOnEditRenamesTheRequest();
    void cardTakesTypedDates();
    void cancelNewAndEdited();
    void addThenClickAnotherRow();
    void untouchedNewRequestIsNeverStored_data();
    void untouchedNewRequestIsNeverStored();
    void typedCardClosedByItsCloseBoxStaysPending();
    void twoCardsOnOnePendingRow();
    void editOnEmptyRegisterAdds();
    void refusedInputKeepsTheCardOpen_data();
    void refusedInputKeepsTheCardOpen();
    void lostConnectionThenOkAgain();
    void quittingWithATypedCard_data();
    void quittingWithATypedCard();
    void twoWorkstationsAddAtOnce();

private:
    // Created anew in init and reset in cleanup, so no dataset state or open window carries over
    // between cases.
    std::unique_ptr<ClientFixture> f;
};

void TestRequests::init()
{
    f = std::make_unique<ClientFixture>(QDate::currentDate());
    // The two clients are stored in this order, so the tests rely on the first one having id 1 and
    // the second having id 2 (for example, klient_id 2 for "Бета").
    rootConnection("tarvesk")->exec("insert into klients (name_kli) values (?), (?)",
                                    {QStringLiteral("ООО Альфа"), QStringLiteral("Бета")});
}

void TestRequests::cleanup()
{
    // Cards and short forms are top-level windows, so they must be closed before the fixture goes,
    // or they would outlive it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmZayavka *>(w) || qobject_cast<TfrmAddWork *>(w))
            w->close();
    f.reset();
}

void TestRequests::employeeAddsThroughTheCard()
{
    f->signIn(QStringLiteral("Петров"), QStringLiteral("Сотрудник"));
    // The time is taken one second early, and the check below allows a further 60 seconds, so a
    // card opened across a second or minute boundary still passes.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    QVERIFY(card);
    auto *form = card->form();
    QCOMPARE(form->PageControl1->currentIndex(), 0);
    QVERIFY(form->DBDateTimeEditEh1->dateTime() >= before.addSecs(-60));
    QCOMPARE(form->DBText1->text(), QString());
    QCOMPARE(form->DBMemo1->toPlainText(), QString());
    choose(form->DBComboBox1, QStringLiteral("Высокая"));
    choose(form->DBComboBox2, QStringLiteral("В работе"));
    choose(form->DBLookupComboboxEh1, QStringLiteral("Бета"));
    typeInto(form->DBMemo1, QStringLiteral("Не печатает принтер"));
    press(form->SpeedButton1);
    QVERIFY(!card->isVisible());
    // Id 1 is the first row of an empty table. The priority and state columns are expected at
    // their defaults, the client name comes from the lookup, and the author comes from the
    // signed-in name.
    QCOMPARE(storedRow(1, {"stats", "z_info", "klient", "avtor", "zaktext"}),
             (QVariantList{"Средняя", "Новая", "Бета", "Петров", "Не печатает принтер"}));
    // "Бета" was inserted second in init, so its id is 2.
    QCOMPARE(storedRow(1, {"klient_id"}).value(0).toInt(), 2);
    QCOMPARE(f->dm->tarveskQuery.fieldValue("id_zak").toInt(), 1);
    // The posted row is made current in the register and is its only visible row.
    QCOMPARE(f->frmMain->DBGridEh1->shownRowCount(), 1);
}

void TestRequests::userAddsThroughTheShortForm()
{
    f->signIn(QStringLiteral("Гость"), QStringLiteral("Пользователь"));
    f->frmMain->btnAddz->trigger();
    // This role gets the short form rather than the card.
    QVERIFY(!theOpenDialog<TfrmZayavka>());
    auto *form = theOpenDialog<TfrmAddWork>();
    QVERIFY(form);
    QCOMPARE(form->form()->DBEdit1->text(), QStringLiteral("Новая"));
    // The state field is shown as "Новая" and cannot be edited from the short form.
    QVERIFY(form->form()->DBEdit1->isReadOnly());
    QVERIFY(!form->form()->DBEdit2->text().isEmpty());
    choose(form->form()->DBLookupComboBox1, QStringLiteral("ООО Альфа"));
    typeInto(form->form()->DBMemo1, QStringLiteral("Заменить картридж"));
    press(form->form()->btnok);
    QVERIFY(!form->isVisible());
    QCOMPARE(storedRow(1, {"stats", "z_info", "klient", "klient_id", "avtor", "zaktext"}),
             (QVariantList{"Средняя", "Новая", "ООО Альфа", 1, "Гость", "Заменить картридж"}));
    // The short form fills in the request date itself, so the stored date is set even though
    // nothing was typed into it.
    QVERIFY(!storedRow(1, {"datazak"}).value(0).isNull());
    // In browse "Ок" does nothing and the form stays.
    form->show();
    press(form->form()->btnok);
    QVERIFY(form->isVisible());
}

void TestRequests::noClientChosen()
{
    // kAdmin is used both as the sign-in name and as the role.
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    typeInto(card->form()->DBMemo1, "x");
    press(card->form()->SpeedButton1);
    // No client was chosen, so klient_id stays NULL and the client name is empty or NULL.
    const QVariantList row = storedRow(1, {"klient_id", "klient"});
    QVERIFY(row.value(0).isNull());
    QVERIFY(row.value(1).toString().isEmpty());
}

void TestRequests::typingInACardKeepsTheRegisterScrolled()
{
    // Fills the register with 200 requests whose dates are one to 200 seconds in the past, so the
    // grid has enough rows to scroll.
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, klient, zaktext) "
                                    "select now() - interval seq second, concat('Клиент ', seq), 'x' from seq_1_to_200");
    f->signIn(kAdmin, kAdmin);
    ui::DataGrid *grid = f->frmMain->DBGridEh1;
    QCOMPARE(grid->shownRowCount(), 200);
    f->frmMain->btnEdZ->trigger(); // the card on the first request
    auto *card = theOpenDialog<TfrmZayavka>();
    QScrollBar *bar = grid->verticalScrollBar();
    // The grid is scrolled to the bottom after the card opens, to see whether editing resets the
    // position.
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);
    typeInto(card->form()->DBMemo1, QStringLiteral("абв"));
    // Typing appends to the existing text 'x', and the query shows the edit before anything is
    // posted.
    QCOMPARE(f->dm->tarveskQuery.fieldText("zaktext"), QStringLiteral("xабв"));
    QCOMPARE(bar->value(), scrolled);
    press(card->form()->SpeedButton1);
    QCOMPARE(storedRow(1, {"zaktext"}).value(0).toString(), QStringLiteral("xабв"));
    // The position must survive both the in-place edit and the post done by the card's OK button.
    QCOMPARE(bar->value(), scrolled);
}

// Closed short forms stay until the program ends; the clients list changing
// meanwhile costs them nothing until one is shown again.
void TestRequests::hiddenShortFormsWaitUntilShown()
{
    f->signIn(QStringLiteral("Гость"), QStringLiteral("Пользователь"));
    // Each round opens a short form and leaves it through btnno; the forms stay as children of the
    // main window, so three are found afterwards.
    for (int i = 0; i < 3; ++i) {
        f->frmMain->btnAddz->trigger();
        press(theOpenDialog<TfrmAddWork>()->form()->btnno);
    }
    const auto forms = f->frmMain->findChildren<TfrmAddWork *>();
    QCOMPARE(forms.size(), 3);
    QList<int> built;
    for (TfrmAddWork *form : forms)
        built << form->form()->DBLookupComboBox1->rebuildCount();

    data::Table &clients = f->dm->TableKlients;
    clients.first(); // "Бета"
    clients.edit();
    // Renames the first client and appends a third one through the client table, the same changes
    // a user could make while the forms are hidden.
    clients.setFieldValue("name_kli", QStringLiteral("Бета-Плюс"));
    clients.post();
    clients.append();
    clients.setFieldValue("name_kli", QStringLiteral("Гамма"));
    clients.post();
    for (int i = 0; i < forms.size(); ++i)
        QCOMPARE(forms[i]->form()->DBLookupComboBox1->rebuildCount(), built[i]);

    forms.first()->show();
    ui::DBLookupComboBox *lookup = forms.first()->form()->DBLookupComboBox1;
    // After show, the first form's lookup lists the renamed and the new client and no longer lists
    // the old name.
    QVERIFY(lookup->findText(QStringLiteral("Бета-Плюс")) > 0);
    QVERIFY(lookup->findText(QStringLiteral("Гамма")) > 0);
    QCOMPARE(lookup->findText(QStringLiteral("Бета")), -1);
}

void TestRequests::anotherClientOnEditRenamesTheRequest()
{
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, klient, klient_id, zaktext) values (now(), ?, 1, 't')",
                                    {QStringLiteral("ООО Альфа")});
    f->signIn(kAdmin, kAdmin);
    // The second pass chooses an empty item, which clears the client; each pass opens the edit
    // card on the same single row, whose id the card shows as "1".
    for (const QString &next : {QStringLiteral("Бета"), QString()}) {
        f->frmMain->btnEdZ->trigger();
        auto *card = theOpenDialog<TfrmZayavka>();
        QVERIFY(card);
        QCOMPARE(card->form()->DBText1->text(), QStringLiteral("1"));
        choose(card->form()->DBLookupComboboxEh1, next);
        press(card->form()->SpeedButton1);
        QCOMPARE(storedRow(1, {"klient"}).value(0).toString(), next);
        QCOMPARE(f->dm->tarveskQuery.fieldText("klient"), next);
    }
    // A renamed client changes nothing in stored requests.
    rootConnection("tarvesk")->exec("update klients set name_kli = 'Гамма' where id_kli = 2");
    f->frmMain->btnEdZ->trigger();
    typeInto(theOpenDialog<TfrmZayavka>()->form()->DBMemo1, "more");
    press(theOpenDialog<TfrmZayavka>()->form()->SpeedButton1);
    QCOMPARE(storedRow(1, {"klient", "zaktext"}), (QVariantList{QVariant(QString()), "tmore"}));
}

// A date typed whole keeps the time the card shows; an empty date starts at midnight.
void TestRequests::cardTakesTypedDates()
{
    // The request time is fixed at 14:30 today, and the work date is NULL, to exercise both cases.
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, datawork, zaktext) values (?, NULL, 't')",
                                    {QDateTime(QDate::currentDate(), QTime(14, 30))});
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnEdZ->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    QVERIFY(card);
    QCOMPARE(card->form()->DBText1->text(), QStringLiteral("1"));
    // Typing only a date keeps the 14:30 time already on the card.
    typeDate(card->form()->DBDateTimeEditEh1, QStringLiteral("01.11.2026"));
    QCOMPARE(card->form()->DBDateTimeEditEh1->text(), QStringLiteral("01.11.2026"));
    // The second date editor sits on the second page of the page control, so that page is shown
    // before typing into it.
    card->form()->PageControl1->setCurrentIndex(1);
    // Typed without separators, "02112026" is read as 2 November 2026, and because the field was
    // empty its time becomes 00:00.
    typeDate(card->form()->DBDateTimeEditEh2, QStringLiteral("02112026"));
    press(card->form()->SpeedButton1);
    QVERIFY(!card->isVisible());
    QCOMPARE(storedRow(1, {"datazak", "datawork"}),
             (QVariantList{QDateTime(QDate(2026, 11, 1), QTime(14, 30)), QDateTime(QDate(2026, 11, 2), QTime(0, 0))}));
}

void TestRequests::cancelNewAndEdited()
{
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, zaktext) values (now(), 'stored')");
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnAddz->trigger();
    typeInto(theOpenDialog<TfrmZayavka>()->form()->DBMemo1, "new");
    // SpeedButton2 cancels the card, so the new request is dropped and neither the table nor the
    // query gains a row.
    press(theOpenDialog<TfrmZayavka>()->form()->SpeedButton2);
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 1);
    QCOMPARE(f->dm->tarveskQuery.rowCount(), 1);

    // N12 opens the card on the current row for editing, as the appended " changed" shows.
    f->frmMain->N12->trigger();
    typeInto(theOpenDialog<TfrmZayavka>()->form()->DBMemo1, " changed");
    QCOMPARE(f->dm->tarveskQuery.fieldText("zaktext"), QStringLiteral("stored changed"));
    press(theOpenDialog<TfrmZayavka>()->form()->SpeedButton2);
    // Cancelling an edit restores the stored text, returns the query to browse, and closes the
    // card.
    QCOMPARE(f->dm->tarveskQuery.fieldText("zaktext"), QStringLiteral("stored"));
    QCOMPARE(f->dm->tarveskQuery.state(), data::DatasetState::Browse);
    QVERIFY(openDialogs<TfrmZayavka>().isEmpty());
}

void TestRequests::addThenClickAnotherRow()
{
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, zaktext) values (now(), 'old')");
    f->signIn(QStringLiteral("Петров"), QStringLiteral("Сотрудник"));
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    typeInto(card->form()->DBMemo1, "typed");
    // Moving the current row while a new request is pending posts it as id 2, carrying only the
    // typed text.
    f->dm->tarveskQuery.setCurrentRow(0); // a click on the other row
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 2);
    const QVariantList posted = storedRow(2, {"zaktext", "klient", "avtor", "stats", "z_info"});
    QCOMPARE(posted.value(0).toString(), QStringLiteral("typed"));
    // Columns 1 to 4 (client, author, priority and state) stay NULL on this path, unlike a post
    // through the card's OK button.
    for (int i = 1; i < 5; ++i)
        QVERIFY(posted.value(i).isNull());
    // The card stays bound to the current row, so it now shows the old request.
    QCOMPARE(card->form()->DBMemo1->toPlainText(), QStringLiteral("old"));
    press(card->form()->SpeedButton1); // only closes
    QVERIFY(!card->isVisible());
    QCOMPARE(storedRow(1, {"zaktext"}).value(0).toString(), QStringLiteral("old"));
    // Pressing OK on the now-unchanged old row writes nothing, so its state stays NULL.
    QVERIFY(storedRow(1, {"stats"}).value(0).isNull());
}

// The date a new card fills in is not the user's typing: whichever way the
// row is left, nothing is stored, and the register browses again at once
// (so the minute's refresh goes on).
void TestRequests::untouchedNewRequestIsNeverStored_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("leaving");
    // Two roles times four ways of leaving gives eight rows.
    for (const QString role : {QStringLiteral("Сотрудник"), QStringLiteral("Пользователь")})
        for (const char *leaving : {"close box", "another row", "another range", "connect again"})
            QTest::newRow(qPrintable(role + ", " + leaving)) << role << QString(leaving);
}

void TestRequests::untouchedNewRequestIsNeverStored()
{
    QFETCH(QString, role);
    QFETCH(QString, leaving);
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, zaktext) values (now(), 'old')");
    f->signIn(QStringLiteral("Петров"), role);
    data::Query &q = f->dm->tarveskQuery;
    f->frmMain->btnAddz->trigger();
    // The two roles get different window types, so both are handled as a plain QWidget for
    // closing.
    QWidget *card = role == "Пользователь" ? static_cast<QWidget *>(theOpenDialog<TfrmAddWork>())
                                            : static_cast<QWidget *>(theOpenDialog<TfrmZayavka>());
    QVERIFY(card);
    QCOMPARE(q.state(), data::DatasetState::Insert);
    QVERIFY(!q.fieldValue("datazak").isNull()); // filled in by the card

    MessageRecorder boxes;
    if (leaving == "close box") {
        card->close();
        // Closing an untouched card ends the insert at once, unlike a typed card, which stays
        // pending.
        QCOMPARE(q.state(), data::DatasetState::Browse);
    } else if (leaving == "another row") {
        q.setCurrentRow(0);
    } else if (leaving == "another range") {
        // Reopens the register one month earlier, keeping the same end date.
        f->frmMain->openRange(f->frmMain->rangeStart().addMonths(-1), f->frmMain->rangeEnd());
    } else {
        f->connect(signInAs(QStringLiteral("Петров"), QStringLiteral("pw")));
    }
    QCOMPARE(q.state(), data::DatasetState::Browse);
    // Leaving by any of the four ways raises no message box, and any unexpected text is shown on
    // failure.
    QVERIFY2(boxes.messages().isEmpty(), qPrintable(boxes.texts().join('\n')));
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 1);
    // Moving the row again proves that no pending insert was kept and posted later.
    q.setCurrentRow(0);
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 1);
}

void TestRequests::typedCardClosedByItsCloseBoxStaysPending()
{
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, zaktext) values (now(), 'old')");
    f->signIn(QStringLiteral("Петров"), QStringLiteral("Сотрудник"));
    data::Query &q = f->dm->tarveskQuery;
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    typeInto(card->form()->DBMemo1, "набрано");
    card->close();
    // After a close with typed text, the row stays in insert state with its text, and nothing is
    // stored yet.
    QCOMPARE(q.state(), data::DatasetState::Insert);
    QCOMPARE(q.fieldText("zaktext"), QStringLiteral("набрано"));
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 1);
    q.setCurrentRow(0);
    // The pending insert is posted only when the current row changes.
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk where zaktext = 'набрано'").toInt(), 1);
}

void TestRequests::twoCardsOnOnePendingRow()
{
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, zaktext) values (now(), 'a')");
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnEdZ->trigger();
    // Triggering edit twice opens a second card on the same row instead of reusing the first.
    f->frmMain->btnEdZ->trigger();
    const auto cards = openDialogs<TfrmZayavka>();
    QCOMPARE(cards.size(), 2);
    typeInto(cards[0]->form()->DBMemo1, "b");
    // Both cards edit the same pending row, so text typed in one ("a" plus "b") shows in the
    // other.
    QCOMPARE(cards[1]->form()->DBMemo1->toPlainText(), QStringLiteral("ab"));
    press(cards[1]->form()->SpeedButton1);
    QCOMPARE(storedRow(1, {"zaktext"}).value(0).toString(), QStringLiteral("ab"));
    // The first card's OK finds the row already posted and only closes the card.
    press(cards[0]->form()->SpeedButton1);
    QVERIFY(openDialogs<TfrmZayavka>().isEmpty());
}

void TestRequests::editOnEmptyRegisterAdds()
{
    f->signIn(kAdmin, kAdmin);
    // With no rows to edit, the edit button starts an insert instead.
    f->frmMain->btnEdZ->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    QCOMPARE(f->dm->tarveskQuery.state(), data::DatasetState::Insert);
    typeInto(card->form()->DBMemo1, "first");
    press(card->form()->SpeedButton1);
    QCOMPARE(storedRow(1, {"zaktext", "stats", "z_info", "avtor"}),
             (QVariantList{"first", "Средняя", "Новая", kAdmin}));
}

void TestRequests::refusedInputKeepsTheCardOpen_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("message");
    QTest::newRow("emoji in the task") << QStringLiteral("печать 😀") << QString() << "Поле «Заявка» содержит символы";
    QTest::newRow("Chinese in the task") << QStringLiteral("打印") << QString() << "Поле «Заявка» содержит символы";
    QTest::newRow("cost not a number") << "ok" << "abc" << "Значение «abc» поля «Стоимость» не является числом";
    // The cost has 12 digits, more than the 8 allowed before the decimal comma.
    QTest::newRow("cost too large") << "ok" << "123456789012"
                                    << "Значение «123456789012» поля «Стоимость» слишком велико: не больше 8 цифр до запятой";
}

void TestRequests::refusedInputKeepsTheCardOpen()
{
    QFETCH(QString, task);
    QFETCH(QString, cost);
    QFETCH(QString, message);
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    typeInto(card->form()->DBMemo1, task);
    // Only the cost rows type a cost; the task rows leave it empty.
    if (!cost.isEmpty())
        typeInto(card->form()->DBEdit1, cost);
    MessageRecorder boxes;
    press(card->form()->SpeedButton1);
    // A refused value raises exactly one message, keeps the card and the insert open, and stores
    // nothing.
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY2(boxes.texts().first().contains(message), qPrintable(boxes.texts().first()));
    QVERIFY(card->isVisible());
    QCOMPARE(f->dm->tarveskQuery.state(), data::DatasetState::Insert);
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 0);
    // Corrected, "ОК" stores it.
    card->form()->DBMemo1->clear();
    typeInto(card->form()->DBMemo1, "fixed");
    card->form()->DBEdit1->clear();
    // The comma is the decimal separator here, so "12,5" is stored as 12.5.
    typeInto(card->form()->DBEdit1, "12,5");
    press(card->form()->SpeedButton1);
    QVERIFY(!card->isVisible());
    QCOMPARE(storedRow(1, {"zaktext", "dengi"}), (QVariantList{"fixed", 12.5}));
}

void TestRequests::quittingWithATypedCard_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("closeBox"); // the main window's close box, else "Выход"
    // The button the recorder answers with when the quit question appears.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<QString>("stored"); // the request's text afterwards; empty when none is stored
    QTest::newRow("new, written") << "new" << false << QMessageBox::Yes << true << "срочно";
    QTest::newRow("edited, written, close box") << "edit" << true << QMessageBox::Yes << true << "stored changed";
    QTest::newRow("edited, dropped") << "edit" << false << QMessageBox::No << true << "stored";
    QTest::newRow("new, back to editing, close box") << "new" << true << QMessageBox::Cancel << false << "";
    QTest::newRow("edited, back to editing") << "edit" << false << QMessageBox::Cancel << false << "stored";
    // The answer is never used, because no question is asked when nothing was typed.
    QTest::newRow("untouched: no question") << "untouched" << false << QMessageBox::Cancel << true << "stored";
}

// Quitting with a typed card asks first; "Записать" does what the card's "ОК" does.
void TestRequests::quittingWithATypedCard()
{
    QFETCH(QString, card);
    QFETCH(bool, closeBox);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, quits);
    QFETCH(QString, stored);
    // Edit and untouched rows need a stored request to open the card on; for a new request the
    // table starts empty.
    if (card != "new")
        rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, zaktext) values (now(), 'stored')");
    f->signIn(kAdmin, kAdmin);
    (card == "new" ? f->frmMain->btnAddz : f->frmMain->btnEdZ)->trigger();
    auto *dialog = theOpenDialog<TfrmZayavka>();
    QVERIFY(dialog);
    // An untouched card types an empty string, so the row stays unchanged.
    const QString typed = card == "new" ? QStringLiteral("срочно") : card == "edit" ? QStringLiteral(" changed") : QString();
    typeInto(dialog->form()->DBMemo1, typed);

    // The recorder is given the row's answer, and the outcomes checked below follow that answer.
    MessageRecorder boxes(answer);
    if (closeBox)
        f->frmMain->close();
    else
        f->frmMain->ToolButton6->trigger();
    if (card == "untouched") {
        QVERIFY(boxes.messages().isEmpty());
    } else {
        QCOMPARE(boxes.messages().size(), 1);
        const ui::MessageRequest &question = boxes.messages().first();
        QCOMPARE(question.text, QStringLiteral("Изменения не записаны: заявка.\n\nЗаписать их перед выходом?"));
        QCOMPARE(question.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Записать"));
        QCOMPARE(question.buttonTexts.value(QMessageBox::No), QStringLiteral("Не записывать"));
        QCOMPARE(question.buttonTexts.value(QMessageBox::Cancel), QStringLiteral("Вернуться к правке"));
        // The question defaults to going back to editing, so a plain Enter does not lose or write
        // changes.
        QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    }
    QCOMPARE(f->frmMain->isVisible(), !quits);
    // A finished quit leaves no dataset in edit or insert, while going back keeps the card and the
    // typed text.
    QCOMPARE(f->dm->tarveskQuery.isEditing(), !quits);
    if (!quits) {
        QVERIFY(dialog->isVisible());
        QVERIFY(f->dm->tarveskQuery.fieldText("zaktext").endsWith(typed));
    }
    if (stored.isEmpty())
        QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 0);
    else
        QCOMPARE(storedRow(1, {"zaktext"}).value(0).toString(), stored);
    // Written on quit, a new request gets the same defaults as through the card's OK button.
    if (card == "new" && quits)
        QCOMPARE(storedRow(1, {"avtor", "stats", "z_info"}), (QVariantList{kAdmin, "Средняя", "Новая"}));
}

void TestRequests::lostConnectionThenOkAgain()
{
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    typeInto(card->form()->DBMemo1, "survives");
    // Reads the server-side id of the client's own connection, so the root connection can kill
    // exactly that session.
    QSqlQuery id = f->dm->UniMySql.exec("SELECT CONNECTION_ID()");
    id.next();
    rootConnection()->exec("KILL ?", {id.value(0)});
    MessageRecorder boxes;
    press(card->form()->SpeedButton1);
    // The failed post raises one message, and the card, the insert state and the typed text all
    // survive it.
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY(card->isVisible());
    QCOMPARE(f->dm->tarveskQuery.state(), data::DatasetState::Insert);
    QCOMPARE(card->form()->DBMemo1->toPlainText(), QStringLiteral("survives"));
    press(card->form()->SpeedButton1); // the link is made again
    QVERIFY(!card->isVisible());
    QCOMPARE(storedRow(1, {"zaktext"}).value(0).toString(), QStringLiteral("survives"));
}

void TestRequests::twoWorkstationsAddAtOnce()
{
    f->signIn(kAdmin, kAdmin);
    f->frmMain->btnAddz->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    typeInto(card->form()->DBMemo1, "here");
    // Another workstation posts while this card is open.
    auto other = accountConnection();
    // A second, independent query over the same table, updatable on id_zak, posts as another
    // workstation would.
    data::Query register2(*other, "tarveskQuery", "select * from worktarvesk");
    register2.setUpdatable("worktarvesk", "id_zak");
    register2.open();
    register2.append();
    register2.setFieldValue("zaktext", "there");
    // The other workstation's row is stored first and so takes id 1.
    register2.post();
    press(card->form()->SpeedButton1);
    QCOMPARE(scalar("select group_concat(zaktext order by id_zak) from tarvesk.worktarvesk").toString(),
             QStringLiteral("there,here"));
    // The query picks up the id the server assigned to this card's row, 2, not one it predicted
    // before the other post.
    QCOMPARE(f->dm->tarveskQuery.fieldValue("id_zak").toInt(), 2);
}

TARVESK_TEST_MAIN(TestRequests)
#include "tst_requests.moc"
