/*
 * Qt Test cases for the client, employee and organization dialogs: titles, fixed sizes and
 * placement, the cards opened from the client and employee lists, how Ок, Отмена and the close box
 * leave the dataset, the length limits of stored columns, column widths, delete prompts, password
 * storage and sign-in, and when the organization row is written. Each case builds a ClientFixture,
 * seeds rows through rootConnection, signs in, then creates the dialogs as children of the main
 * window and drives them with simulated keys and clicks. Results are checked on both sides: the
 * dataset state in the data module, and the server rows read back with scalar and count.
 * MessageRecorder captures and answers message boxes, so prompts and errors can be compared as
 * text.
 */
#include "clientfixture.h"
#include "edkl.h"
#include "edw.h"
#include "engine.h"
#include "info.h"
#include "kl.h"
#include "messagerecorder.h"
#include "testmain.h"
#include "testserver.h"
#include "users.h"
#include "vxod.h"

#include "ui_edkl.h"
#include "ui_edw.h"
#include "ui_info.h"
#include "ui_kl.h"
#include "ui_users.h"

#include <QPointer>
#include <QtTest>

using namespace testsupport;

// Registering DatasetState lets clientCard_data use it as a column type and clientCard fetch it.
Q_DECLARE_METATYPE(data::DatasetState)

namespace {

// Key presses with text, so Cyrillic reaches the control the way a user types it.
void typeKeys(QWidget *widget, const QString &text)
{
    // Each character is sent as its own key click, with Key_unknown and the character as the event
    // text, so the widget's ordinary text-input path handles it.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void retype(QLineEdit *edit, const QString &text)
{
    // Selecting all first makes the typed text replace the old content instead of being added to
    // it.
    edit->selectAll();
    typeKeys(edit, text);
}

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// The card a list button just opened: the newest of its kind on the main window.
template <class Card>
Card *newestCard(TfrmMain &frmMain)
{
    // Direct children come back in child order, so the last match is the card created most
    // recently; the result is nullptr when none exists.
    const QList<Card *> cards = frmMain.findChildren<Card *>(Qt::FindDirectChildrenOnly);
    return cards.isEmpty() ? nullptr : cards.last();
}

int count(const QString &table)
{
    // The table name is added after the schema prefix, so the function counts rows of
    // tarvesk.<table>.
    return scalar(QStringLiteral("select count(*) from tarvesk.") + table).toInt();
}

// Any UPDATE of the organization row marks its contact, so "nothing sent" can be seen.
// Two clients and a second employee; the administrator signed in, both lists built.
std::pair<TfrmKlients *, TfrmUsers *> openBothLists(ClientFixture &f)
{
    // Two clients and one extra employee are seeded before sign-in. Both lists are created but not
    // shown, so each caller shows them when needed.
    rootConnection("tarvesk")->exec("insert into klients (name_kli) values ('Ромашка'), ('Лютик')");
    rootConnection("tarvesk")->exec("insert into sotrudniki (name_sot, pass_sot) values ('Петров', 'pw')");
    f.signIn(kAdmin, kAdmin);
    return {new TfrmKlients(*f.dm, f.frmMain.get()), new TfrmUsers(*f.dm, f.frmMain.get())};
}

void spyOnInfoUpdates()
{
    // The trigger adds "!" to the contact on every update of info_org, and ifnull makes a null
    // contact become "!" as well. A contact read back without the mark therefore proves no UPDATE
    // reached the server.
    rootConnection("tarvesk")->exec("create definer = 'root'@'localhost' trigger info_spy before update on info_org "
                                    "for each row set new.kontaktorg = concat(ifnull(new.kontaktorg, ''), '!')");
}

} // namespace

// The slots fall into three groups, for the client dialogs, the employee dialogs and the
// organization dialog.
class TestReference : public QObject {
    Q_OBJECT
private slots:
    void dialogsAsOpenedFromMainWindow();
    void dialogKeysPressNothing();

    void clientCard_data();
    void clientCard();
    void twoClientsWithOneName();
    void fieldLimits_data();
    void fieldLimits();
    void clientColumnsFitOnEveryShow();
    void deleteAsks_data();
    void deleteAsks();
    void ctrlDeleteAsksInBothLists();
    void listCommandsActOnTheShownRecord();

    void employeeAddedSignsInAtOnce();
    void employeeCardChanges_data();
    void employeeCardChanges();
    void employeeWithoutPasswordCannotSignIn();

    void organizationCreatedThenPhoneChanged();
    void organizationOkWithoutChangeSendsNothing_data();
    void organizationOkWithoutChangeSendsNothing();
    void organizationCloseBoxKeepsTypingPending();
};

void TestReference::dialogsAsOpenedFromMainWindow()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    TfrmMain *main = f.frmMain.get();
    auto *clients = new TfrmKlients(*f.dm, main);
    auto *employees = new TfrmUsers(*f.dm, main);
    // Each entry holds a dialog, its expected title and the size it must be fixed at.
    const QList<std::tuple<QDialog *, QString, QSize>> dialogs{
        {clients, "Клиенты", {554, 384}},
        {new TfrmEdklient(*f.dm, main), "Редактирование", {309, 223}},
        {employees, "Сотрудники", {390, 314}},
        {new TfrmEdWork(*f.dm, main), "Карточка сотрудника", {297, 150}},
        {new TfrmInfo(*f.dm, main), "Данные организации", {338, 128}},
    };
    for (const auto &[dialog, title, size] : dialogs) {
        // QPointer becomes null if closing deletes the dialog, so a live pointer afterwards shows
        // that close only hides it.
        QPointer<QDialog> alive = dialog;
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), title);
        QVERIFY2(!dialog->isModal(), qPrintable(title));
        // The minimum and maximum size must both equal the expected size, which makes the dialog's
        // size fixed.
        QCOMPARE(dialog->minimumSize(), size);
        QCOMPARE(dialog->maximumSize(), size);
        // The offset between the two centers may have a Manhattan length of at most 40. For
        // example, an offset of (25, 10) gives 35 and passes.
        const QPoint offset = dialog->geometry().center() - main->geometry().center();
        QVERIFY2(offset.manhattanLength() <= 40, qPrintable(title));
        dialog->close();
        QVERIFY(alive);
        QVERIFY(alive->isHidden());
    }
    // The lists open their grids with what the user reads first.
    QCOMPARE(clients->form()->DBGridEh1->footerText("name_kli"), QStringLiteral("Клиентов"));
    QCOMPARE(clients->form()->DBGridEh1->footerText("adress_kli"), QStringLiteral("0"));
    // Collects the column titles in column order.
    auto titles = [](ui::DataGrid *g) {
        QStringList t;
        for (int c = 0; c < g->columnCount(); ++c)
            t << g->column(c).title;
        return t;
    };
    QCOMPARE(titles(clients->form()->DBGridEh1),
             (QStringList{"Код", "Наименование", "Адрес", "Контакт", "Телефон", "Коментарий"}));
    QCOMPARE(titles(employees->form()->DBGridEh1), (QStringList{"№", "ФИО", "Права"}));
}

// Enter and Esc neither post, cancel nor close; only the buttons and the close box do.
void TestReference::dialogKeysPressNothing()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    // Each dialog is left with typing pending: the two cards are opened through their list's add
    // button, and the organization form is typed into while its table is empty.
    auto *clients = new TfrmKlients(*f.dm, f.frmMain.get());
    clients->show();
    click(clients->form()->btnAdd);
    TfrmEdklient *clientCard = newestCard<TfrmEdklient>(*f.frmMain);
    typeKeys(clientCard->form()->dbedtname_kli, "Ромашка");

    auto *employees = new TfrmUsers(*f.dm, f.frmMain.get());
    employees->show();
    click(employees->form()->btn1);
    TfrmEdWork *employeeCard = newestCard<TfrmEdWork>(*f.frmMain);
    typeKeys(employeeCard->form()->DBEdit1, "Сидоров");

    auto *info = new TfrmInfo(*f.dm, f.frmMain.get());
    info->show();
    typeKeys(info->form()->dbedtnameorg, "Тарвеск");

    const QList<QWidget *> targets{clients->form()->DBGridEh1, clientCard->form()->dbedtname_kli,
                                   employees->form()->DBGridEh1, employeeCard->form()->DBEdit1,
                                   info->form()->dbedtnameorg};
    // Return, Enter and Escape are sent to each target in turn, and the target's window must still
    // be visible after every key.
    for (QWidget *target : targets)
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(target, key);
            QVERIFY2(target->window()->isVisible(), qPrintable(target->window()->objectName()));
        }
    // All three datasets are still in Insert, so no key posted or cancelled anything. The server
    // counts match the start, and the single employee row was there before the test.
    QCOMPARE(f.dm->TableKlients.state(), data::DatasetState::Insert);
    QCOMPARE(f.dm->TableSotrud.state(), data::DatasetState::Insert);
    QCOMPARE(f.dm->TableInfo.state(), data::DatasetState::Insert);
    QCOMPARE(count("klients"), 0);
    QCOMPARE(count("sotrudniki"), 1);
    QCOMPARE(count("info_org"), 0);
}

void TestReference::clientCard_data()
{
    // In short: the close box leaves the dataset in Insert or Edit, Отмена returns it to Browse
    // without a new row, and the edit button on an empty table still produces a row after Ок.
    QTest::addColumn<bool>("stored");    // one client on the server beforehand
    QTest::addColumn<QString>("button"); // "add" or "edit"
    QTest::addColumn<QString>("finish"); // "ok", "cancel" or "close box"
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("nameAfter"); // of the card's row; empty: no such row
    QTest::addColumn<data::DatasetState>("stateAfter");
    using S = data::DatasetState;
    QTest::newRow("add, Ок") << false << "add" << "ok" << 1 << "Ромашка-2" << S::Browse;
    QTest::newRow("add, Отмена") << false << "add" << "cancel" << 0 << "" << S::Browse;
    QTest::newRow("add, close box") << false << "add" << "close box" << 0 << "" << S::Insert;
    QTest::newRow("add beside another, Ок") << true << "add" << "ok" << 2 << "Ромашка-2" << S::Browse;
    QTest::newRow("edit on empty table inserts") << false << "edit" << "ok" << 1 << "Ромашка-2" << S::Browse;
    QTest::newRow("edit, Ок") << true << "edit" << "ok" << 1 << "Ромашка-2" << S::Browse;
    QTest::newRow("edit, Отмена") << true << "edit" << "cancel" << 1 << "Старый" << S::Browse;
    QTest::newRow("edit, close box") << true << "edit" << "close box" << 1 << "Старый" << S::Edit;
}

void TestReference::clientCard()
{
    QFETCH(bool, stored);
    QFETCH(QString, button);
    QFETCH(QString, finish);
    QFETCH(int, rowsAfter);
    QFETCH(QString, nameAfter);
    QFETCH(data::DatasetState, stateAfter);
    ClientFixture f;
    if (stored)
        rootConnection("tarvesk")->exec(
            "insert into klients (name_kli, adress_kli, telefon) values ('Старый', 'Москва', '123')");
    f.signIn(kAdmin, kAdmin);
    auto *list = new TfrmKlients(*f.dm, f.frmMain.get());
    list->show();

    click(button == "add" ? list->form()->btnAdd : list->form()->btnEd);
    // A QPointer is used so that the later checks would catch a card deleted on close.
    QPointer<TfrmEdklient> card = newestCard<TfrmEdklient>(*f.frmMain);
    QVERIFY(card && card->isVisible());
    // The key field is disabled, so the user cannot type it and the card shows only what the
    // server assigns.
    QVERIFY(!card->form()->dbedtid_kli->isEnabled());
    retype(card->form()->dbedtname_kli, "Ромашка-2");
    if (finish == "close box")
        card->close();
    else
        click(finish == "ok" ? card->form()->btn1 : card->form()->btn2);

    // All three ways of finishing must hide the card without deleting it.
    QVERIFY(card && card->isHidden());
    QCOMPARE(f.dm->TableKlients.state(), stateAfter);
    QCOMPARE(count("klients"), rowsAfter);
    if (!nameAfter.isEmpty()) {
        // The card shows the key the server gave the row.
        const QString id = card->form()->dbedtid_kli->text();
        QVERIFY(!id.isEmpty());
        // The key read from the card selects the row, and it is passed as a bound parameter.
        QCOMPARE(scalar("select name_kli from tarvesk.klients where id_kli = ?", {id}).toString(), nameAfter);
        // When a stored client is edited, its address and phone must keep their seeded values,
        // which shows that only the retyped column was written.
        if (stored && button == "edit") // only the typed column changed
            QCOMPARE(scalar("select concat(adress_kli, '/', telefon) from tarvesk.klients where id_kli = ?", {id})
                         .toString(),
                     QStringLiteral("Москва/123"));
    }
    // The footer count is checked only in Browse. For example, the "add beside another, Ок" row
    // expects "2".
    if (stateAfter == data::DatasetState::Browse)
        QCOMPARE(list->form()->DBGridEh1->footerText("adress_kli"), QString::number(rowsAfter));
}

void TestReference::twoClientsWithOneName()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    auto *list = new TfrmKlients(*f.dm, f.frmMain.get());
    list->show();
    // The same name is entered twice through the card; the server must keep two rows with distinct
    // keys, and the footer must count both.
    for (int i = 0; i < 2; ++i) {
        click(list->form()->btnAdd);
        TfrmEdklient *card = newestCard<TfrmEdklient>(*f.frmMain);
        typeKeys(card->form()->dbedtname_kli, "Ромашка");
        click(card->form()->btn1);
    }
    QCOMPARE(scalar("select count(distinct id_kli) from tarvesk.klients where name_kli = 'Ромашка'").toInt(), 2);
    QCOMPARE(list->form()->DBGridEh1->footerText("adress_kli"), QStringLiteral("2"));
}

void TestReference::fieldLimits_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column"); // table.column
    QTest::addColumn<int>("limit");
    // Each row names the dialog, the object name of the control, the target column as table.column
    // and its maximum length in characters.
    QTest::newRow("client name") << "client" << "dbedtname_kli" << "klients.name_kli" << 40;
    QTest::newRow("client address") << "client" << "dbedtadress_kli" << "klients.adress_kli" << 80;
    QTest::newRow("client contact") << "client" << "dbedtkontakt_kli" << "klients.kontakt_kli" << 40;
    QTest::newRow("client phone") << "client" << "dbedttelefon" << "klients.telefon" << 15;
    QTest::newRow("client comment") << "client" << "dbedtkament_kli" << "klients.kament_kli" << 100;
    QTest::newRow("employee name") << "employee" << "DBEdit1" << "sotrudniki.name_sot" << 40;
    QTest::newRow("employee password") << "employee" << "DBEdit2" << "sotrudniki.pass_sot" << 20;
    QTest::newRow("employee role") << "employee" << "DBComboBox1" << "sotrudniki.rull_sot" << 15;
    QTest::newRow("organization name") << "organization" << "dbedtnameorg" << "info_org.nameorg" << 40;
    QTest::newRow("organization contact") << "organization" << "dbedtkontaktorg" << "info_org.kontaktorg" << 40;
    QTest::newRow("organization phone") << "organization" << "dbedttelefon" << "info_org.telefon" << 15;
}

void TestReference::fieldLimits()
{
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(int, limit);
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    // Whatever the dialog, form ends up as the dialog holding the control and ok as the button
    // that posts it.
    QDialog *form = nullptr;
    QAbstractButton *ok = nullptr;
    if (dialog == "client") {
        auto *list = new TfrmKlients(*f.dm, f.frmMain.get());
        list->show();
        click(list->form()->btnAdd);
        TfrmEdklient *card = newestCard<TfrmEdklient>(*f.frmMain);
        form = card;
        ok = card->form()->btn1;
    } else if (dialog == "employee") {
        auto *list = new TfrmUsers(*f.dm, f.frmMain.get());
        list->show();
        click(list->form()->btn1);
        TfrmEdWork *card = newestCard<TfrmEdWork>(*f.frmMain);
        form = card;
        ok = card->form()->btnOk;
    } else {
        auto *info = new TfrmInfo(*f.dm, f.frmMain.get());
        info->show();
        form = info;
        ok = info->form()->btn1;
    }
    QWidget *target = form->findChild<QWidget *>(control);
    QVERIFY(target);
    // For the role combo box, the characters go to its line edit.
    if (auto *combo = qobject_cast<QComboBox *>(target))
        target = combo->lineEdit();
    // Five characters beyond the limit are typed. For example, a column limited to 40 receives 45
    // letters, and the longest stored value must then be exactly 40.
    typeKeys(target, QString(limit + 5, QChar(u'Ж')));
    click(ok);
    // section splits "klients.name_kli" into the table "klients" and the field "name_kli".
    const auto [table, field] = std::pair{column.section('.', 0, 0), column.section('.', 1)};
    // char_length counts characters rather than bytes, which matters because the typed Cyrillic
    // letter takes two bytes in UTF-8.
    QCOMPARE(scalar(QString("select max(char_length(%1)) from tarvesk.%2").arg(field, table)).toInt(), limit);
}

// Widths follow the rows of each show; the user's row stays where it was.
void TestReference::clientColumnsFitOnEveryShow()
{
    ClientFixture f;
    // The first client has a long phone and a long comment, and the other two have neither, so the
    // widths depend on the data.
    rootConnection("tarvesk")->exec("insert into klients (name_kli, telefon, kament_kli) values "
                                    "('А', '+7 495 1234567', 'ключи у охраны, вход со двора, звонить заранее'), "
                                    "('Б', null, null), ('В', null, null)");
    f.signIn(kAdmin, kAdmin);
    data::Table &t = f.dm->TableKlients;
    // The current row is set before the first show, and showing the list must not move it.
    t.setCurrentRow(1);
    auto *list = new TfrmKlients(*f.dm, f.frmMain.get());
    ui::DataGrid *g = list->form()->DBGridEh1;
    // Looks up a column through the field it is bound to and returns its width.
    auto width = [g](const char *field) { return g->column(g->columnIndexOfField(field)).width; };
    list->show();
    QCOMPARE(t.currentRow(), 1);
    // The code column stays narrow, the phone column is fixed at 80, and the long comment makes
    // its column wider than the name column.
    QVERIFY(width("id_kli") <= 45);
    QCOMPARE(width("telefon"), 80);
    QVERIFY(width("kament_kli") > width("name_kli"));
    const int nameBefore = width("name_kli");
    list->hide();

    // A fourth client with a long name is appended and posted straight through the table while the
    // list is hidden. On the next show, the name column must be wider and row 2 must still be
    // current.
    t.append();
    t.setFieldValue("name_kli", "Общество с ограниченной ответственностью");
    t.post();
    t.setCurrentRow(2);
    list->show();
    QCOMPARE(t.currentRow(), 2);
    QVERIFY(width("name_kli") > nameBefore);
}

void TestReference::deleteAsks_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("error");
    QTest::newRow("client, No") << "clients" << true << int(QMessageBox::No) << 1 << "";
    QTest::newRow("client, Yes") << "clients" << true << int(QMessageBox::Yes) << 0 << "";
    // With no clients, the question still comes up, and answering Yes then shows the data layer's
    // empty-dataset error after it.
    QTest::newRow("no clients, Yes") << "clients" << false << int(QMessageBox::Yes) << 0
                                     << "TableKlients: Cannot perform this operation on an empty dataset";
    // The employee table starts with 2 rows: the one already present and the seeded one.
    QTest::newRow("employee, No") << "employees" << true << int(QMessageBox::No) << 2 << "";
    QTest::newRow("employee, Yes") << "employees" << true << int(QMessageBox::Yes) << 1 << "";
}

void TestReference::deleteAsks()
{
    QFETCH(QString, list);
    QFETCH(bool, stored);
    QFETCH(int, answer);
    QFETCH(int, rowsAfter);
    QFETCH(QString, error);
    ClientFixture f;
    if (stored) {
        auto root = rootConnection("tarvesk");
        root->exec("insert into klients (id_kli, name_kli) values (7, 'Ромашка')");
        // The request refers to client 7 both by key and by name, which the check at the end
        // relies on.
        root->exec("insert into worktarvesk (datazak, klient, klient_id) values ('2024-02-10 10:00', 'Ромашка', 7)");
        root->exec("insert into sotrudniki (name_sot, pass_sot, rull_sot) values ('Петров', 'pw', 'Сотрудник')");
    }
    f.signIn(kAdmin, kAdmin);
    QAbstractButton *remove = nullptr;
    if (list == "clients") {
        auto *w = new TfrmKlients(*f.dm, f.frmMain.get());
        w->show();
        remove = w->form()->btnDe;
    } else {
        auto *w = new TfrmUsers(*f.dm, f.frmMain.get());
        w->show();
        // The seeded employee is the last row, so selecting it keeps the signed-in administrator's
        // row from being deleted.
        f.dm->TableSotrud.setCurrentRow(f.dm->TableSotrud.rowCount() - 1); // Петров
        remove = w->form()->btn2;
    }
    MessageRecorder boxes{QMessageBox::StandardButton(answer)};
    click(remove);

    // Every row expects the question first.
    QVERIFY(!boxes.messages().isEmpty());
    const ui::MessageRequest &asked = boxes.messages().first();
    QCOMPARE(asked.text, QStringLiteral("Вы действительно хотите удалить запись?"));
    QCOMPARE(asked.icon, QMessageBox::Question);
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(asked.defaultButton, QMessageBox::Yes);
    // mid(1) takes every box after the question: none when no error is expected, otherwise exactly
    // the error text.
    QCOMPARE(boxes.texts().mid(1), error.isEmpty() ? QStringList{} : QStringList{error});
    QCOMPARE(count(list == "clients" ? "klients" : "sotrudniki"), rowsAfter);
    if (stored && list == "clients") // the register keeps whom a request was for
        QCOMPARE(scalar("select concat(klient_id, ' ', klient) from tarvesk.worktarvesk").toString(),
                 QStringLiteral("7 Ромашка"));
}

void TestReference::ctrlDeleteAsksInBothLists()
{
    ClientFixture f;
    const auto [clients, employees] = openBothLists(f);
    // Each tuple gives a list dialog, its grid and the server table behind it.
    for (const auto &[dialog, grid, table] : {std::tuple<QDialog *, ui::DataGrid *, QString>{clients, clients->form()->DBGridEh1, "klients"},
                                              {employees, employees->form()->DBGridEh1, "sotrudniki"}}) {
        dialog->show();
        const int before = count(table);
        MessageRecorder boxes{QMessageBox::Cancel};
        // Ctrl+Delete on the grid shows a different box from the delete button, with its own text
        // and Ok and Cancel buttons.
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(boxes.texts(), QStringList{"Delete record?"});
        QCOMPARE(boxes.messages().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(count(table), before);
        // setAnswer changes the reply for the next box, so the second key press is confirmed and
        // removes exactly one row.
        boxes.setAnswer(QMessageBox::Ok);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(count(table), before - 1);
    }
}

// "Изменить" and "Удалить" of both lists act on the record the grid marks;
// with every record filtered out they do nothing.
void TestReference::listCommandsActOnTheShownRecord()
{
    ClientFixture f;
    const auto [clients, employees] = openBothLists(f);
    // Each List holds one dialog's grid, its edit and delete buttons, the dataset behind it, the
    // filtered field, a value kept visible by the filter and a value hidden by it.
    struct List {
        QDialog *dialog;
        ui::DataGrid *grid;
        QAbstractButton *edit;
        QAbstractButton *remove;
        data::Dataset *table;
        QString field, shown, hidden;
    };
    for (const List &l : {List{clients, clients->form()->DBGridEh1, clients->form()->btnEd, clients->form()->btnDe,
                               &f.dm->TableKlients, "name_kli", "Лютик", "Ромашка"},
                          List{employees, employees->form()->DBGridEh1, employees->form()->ToolButton1,
                               employees->form()->btn2, &f.dm->TableSotrud, "name_sot", "Петров", kAdmin}}) {
        l.dialog->show();
        // The row holding the hidden value is made current, so that the filter below has to move
        // the current record.
        for (int r = 0; r < l.table->rowCount(); ++r)
            if (l.table->value(r, l.table->fieldIndex(l.field)).toString() == l.hidden)
                l.table->setCurrentRow(r);
        // Filtering to the shown value hides the current row, and the table's current record must
        // follow the grid to the shown row.
        l.grid->setFilterText(l.field, l.shown);
        QCOMPARE(l.table->fieldText(l.field), l.shown);

        // A filter that matches nothing empties the grid; edit and delete must then show no box
        // and open no card.
        l.grid->setFilterText(l.field, "нет такого");
        MessageRecorder boxes{QMessageBox::Yes};
        click(l.edit);
        click(l.remove);
        QVERIFY(boxes.messages().isEmpty());
        QVERIFY(!theOpenDialog<TfrmEdklient>() && !theOpenDialog<TfrmEdWork>());
        QCOMPARE(l.table->state(), data::DatasetState::Browse);
        // Both rows are still in the table, so the filter only hides rows and never removes them.
        QCOMPARE(l.table->rowCount(), 2);
        l.dialog->close();
    }
}

void TestReference::employeeAddedSignsInAtOnce()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    auto *list = new TfrmUsers(*f.dm, f.frmMain.get());
    list->show();
    click(list->form()->btn1);
    TfrmEdWork *card = newestCard<TfrmEdWork>(*f.frmMain);
    QVERIFY(card && card->isVisible());
    // The role combo box offers exactly these three roles, in this order.
    QCOMPARE(card->form()->DBComboBox1->items(), (QStringList{"Администратор", "Сотрудник", "Пользователь"}));
    typeKeys(card->form()->DBEdit1, "Сидоров");
    typeKeys(card->form()->DBEdit2, "секрет7");
    typeKeys(card->form()->DBComboBox1->lineEdit(), "Сотрудник");
    // The password field masks what is typed, so the typed text never shows on screen.
    QVERIFY(!card->form()->DBEdit2->displayText().contains("секрет"));
    click(card->form()->btnOk);

    QVERIFY(card->isHidden());
    QCOMPARE(f.dm->TableSotrud.state(), data::DatasetState::Browse);
    // hash_sot stores Md5Hex of the typed password.
    QCOMPARE(scalar("select hash_sot from tarvesk.sotrudniki where name_sot = 'Сидоров'").toString(),
             Md5Hex("секрет7"));
    // signInAs drives the login dialog, and myUser then holds the signed-in name and role.
    f.connect(signInAs("Сидоров", "секрет7"));
    QCOMPARE(myUser.tname, QStringLiteral("Сидоров"));
    QCOMPARE(myUser.trull, QStringLiteral("Сотрудник"));
}

void TestReference::employeeCardChanges_data()
{
    // A typed value replaces the stored one. The "typed role" row shows that free text outside the
    // combo box's items is stored as typed.
    QTest::addColumn<QString>("role");     // typed over the stored one; empty: left alone
    QTest::addColumn<QString>("password"); // likewise
    QTest::addColumn<QString>("roleAfter");
    QTest::addColumn<QString>("passwordAfter");
    QTest::newRow("role only") << "Пользователь" << "" << "Пользователь" << "pw";
    QTest::newRow("password only") << "" << "новый7" << "Сотрудник" << "новый7";
    QTest::newRow("typed role") << "Бухгалтер" << "" << "Бухгалтер" << "pw";
}

void TestReference::employeeCardChanges()
{
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(QString, roleAfter);
    QFETCH(QString, passwordAfter);
    ClientFixture f;
    rootConnection("tarvesk")->exec(
        "insert into sotrudniki (name_sot, pass_sot, rull_sot) values ('Петров', 'pw', 'Сотрудник')");
    f.signIn(kAdmin, kAdmin);
    auto *list = new TfrmUsers(*f.dm, f.frmMain.get());
    list->show();
    // Row 1 is the seeded employee; its name is checked below before the edit button is clicked.
    f.dm->TableSotrud.setCurrentRow(1);
    QCOMPARE(f.dm->TableSotrud.fieldText("name_sot"), QStringLiteral("Петров"));
    click(list->form()->ToolButton1);
    TfrmEdWork *card = newestCard<TfrmEdWork>(*f.frmMain);
    // The edit button puts the table in Edit before the card is shown.
    QCOMPARE(f.dm->TableSotrud.state(), data::DatasetState::Edit);
    QCOMPARE(card->form()->DBComboBox1->text(), QStringLiteral("Сотрудник"));
    if (!role.isEmpty())
        retype(card->form()->DBComboBox1->lineEdit(), role);
    if (!password.isEmpty())
        retype(card->form()->DBEdit2, password);
    click(card->form()->btnOk);

    QCOMPARE(scalar("select rull_sot from tarvesk.sotrudniki where name_sot = 'Петров'").toString(), roleAfter);
    QCOMPARE(scalar("select pass_sot from tarvesk.sotrudniki where name_sot = 'Петров'").toString(), passwordAfter);
    // The hash must match the resulting password even when only the role changed. The seeded row
    // had no hash, so posting the card computes one from the password it keeps.
    QCOMPARE(scalar("select hash_sot from tarvesk.sotrudniki where name_sot = 'Петров'").toString(),
             Md5Hex(passwordAfter));
    // After a password change, the old password is refused with the wrong-password box, and the
    // login dialog is then cancelled.
    if (passwordAfter != "pw") {
        MessageRecorder boxes;
        f.connect([](TfrmLogin *login) {
            chooseAndPress(login, "Петров", "pw");
            login->reject();
        });
        QCOMPARE(boxes.texts(), QStringList{"Не правильный пароль!"});
    }
    // The resulting password signs in, and the stored role is read back into myUser.
    f.connect(signInAs("Петров", passwordAfter));
    QCOMPARE(myUser.tname, QStringLiteral("Петров"));
    QCOMPARE(myUser.trull, roleAfter);
}

void TestReference::employeeWithoutPasswordCannotSignIn()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    auto *list = new TfrmUsers(*f.dm, f.frmMain.get());
    list->show();
    click(list->form()->btn1);
    TfrmEdWork *card = newestCard<TfrmEdWork>(*f.frmMain);
    typeKeys(card->form()->DBEdit1, "Сидоров");
    typeKeys(card->form()->DBComboBox1->lineEdit(), "Сотрудник");
    click(card->form()->btnOk);

    // No password was typed, so hash_sot stays null.
    QVERIFY(scalar("select hash_sot from tarvesk.sotrudniki where name_sot = 'Сидоров'").isNull());
    MessageRecorder boxes;
    // An empty password is refused, and after the cancelled login the administrator is still the
    // signed-in user.
    f.connect([](TfrmLogin *login) {
        chooseAndPress(login, "Сидоров", "");
        login->reject();
    });
    QCOMPARE(boxes.texts(), QStringList{"Не правильный пароль!"});
    QCOMPARE(myUser.tname, kAdmin);
}

void TestReference::organizationCreatedThenPhoneChanged()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    QVERIFY(f.dm->TableInfo.isEmpty());
    auto *info = new TfrmInfo(*f.dm, f.frmMain.get());
    info->show();
    auto *form = info->form();
    // Typing into the first field of an empty organization table starts an Insert.
    typeKeys(form->dbedtnameorg, "ООО Тарвеск");
    QCOMPARE(f.dm->TableInfo.state(), data::DatasetState::Insert);
    typeKeys(form->dbedtkontaktorg, "Иванов И.И.");
    typeKeys(form->dbedttelefon, "123-45-67");
    click(form->btn1);
    QVERIFY(info->isHidden());
    QCOMPARE(f.dm->TableInfo.state(), data::DatasetState::Browse);
    // Ок inserts one row holding the three typed values.
    QCOMPARE(count("info_org"), 1);
    QCOMPARE(scalar("select concat_ws('|', nameorg, kontaktorg, telefon) from tarvesk.info_org").toString(),
             QStringLiteral("ООО Тарвеск|Иванов И.И.|123-45-67"));

    info->show();
    QCOMPARE(form->dbedtnameorg->text(), QStringLiteral("ООО Тарвеск"));
    // Retyping a field of the stored row switches the table to Edit, and Ок then updates that same
    // row instead of adding one.
    retype(form->dbedttelefon, "765-43-21");
    QCOMPARE(f.dm->TableInfo.state(), data::DatasetState::Edit);
    click(form->btn1);
    QCOMPARE(count("info_org"), 1);
    QCOMPARE(scalar("select concat_ws('|', nameorg, kontaktorg, telefon) from tarvesk.info_org").toString(),
             QStringLiteral("ООО Тарвеск|Иванов И.И.|765-43-21"));
    QCOMPARE(f.dm->TableInfo.state(), data::DatasetState::Browse);
}

void TestReference::organizationOkWithoutChangeSendsNothing_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("pendingUntouched"); // a change started elsewhere, nothing typed
    // The rows cover both a new and a stored organization, each with and without a pending change
    // that nothing was typed into.
    QTest::newRow("new database") << false << false;
    QTest::newRow("stored row") << true << false;
    QTest::newRow("stored row, edit pending") << true << true;
    QTest::newRow("new database, insert pending") << false << true;
}

void TestReference::organizationOkWithoutChangeSendsNothing()
{
    QFETCH(bool, stored);
    QFETCH(bool, pendingUntouched);
    ClientFixture f;
    if (stored)
        rootConnection("tarvesk")->exec("insert into info_org values ('Тарвеск', 'Иванов', '123')");
    // The trigger is created before sign-in, so any UPDATE sent later leaves its mark on the
    // contact.
    spyOnInfoUpdates();
    f.signIn(kAdmin, kAdmin);
    auto *info = new TfrmInfo(*f.dm, f.frmMain.get());
    info->show();
    // Focus is put on the phone field, but nothing is typed.
    info->form()->dbedttelefon->setFocus();
    if (pendingUntouched)
        f.dm->TableInfo.edit();
    MessageRecorder boxes;
    click(info->form()->btn1);

    // Ок with nothing typed must show no box, hide the dialog and return the table to Browse.
    QVERIFY(boxes.messages().isEmpty());
    QVERIFY(info->isHidden());
    QCOMPARE(f.dm->TableInfo.state(), data::DatasetState::Browse);
    // No row is created for a new database, even with an insert pending.
    QCOMPARE(count("info_org"), stored ? 1 : 0);
    if (stored)
        QCOMPARE(scalar("select concat_ws('|', nameorg, kontaktorg, telefon) from tarvesk.info_org").toString(),
                 QStringLiteral("Тарвеск|Иванов|123"));
}

void TestReference::organizationCloseBoxKeepsTypingPending()
{
    ClientFixture f;
    rootConnection("tarvesk")->exec("insert into info_org values ('Тарвеск', 'Иванов', '123')");
    spyOnInfoUpdates();
    f.signIn(kAdmin, kAdmin);
    auto *info = new TfrmInfo(*f.dm, f.frmMain.get());
    info->show();
    // The phone is retyped and the dialog is closed with the close box instead of Ок.
    retype(info->form()->dbedttelefon, "999");
    info->close();

    QVERIFY(info->isHidden());
    // The typed value stays pending in Edit within the dataset, while the server row keeps its
    // seeded values.
    QCOMPARE(f.dm->TableInfo.state(), data::DatasetState::Edit);
    QCOMPARE(f.dm->TableInfo.fieldText("telefon"), QStringLiteral("999"));
    QCOMPARE(scalar("select concat_ws('|', nameorg, kontaktorg, telefon) from tarvesk.info_org").toString(),
             QStringLiteral("Тарвеск|Иванов|123"));
}

TARVESK_TEST_MAIN(TestReference)
#include "tst_reference.moc"
