/*
 * Qt Test cases for the main window: which menus and commands are enabled before and after signing
 * in, the role table that decides who may use each command, and the delete, priority, directory
 * and tool-bar commands run against request rows seeded on the server. Each case builds its own
 * ClientFixture, which supplies the main window frmMain and the data module dm; signIn must come
 * before commands that need a connection. Row-driven cases get their inputs from the matching
 * _data function through QFETCH. MessageRecorder captures every message box a command shows and
 * answers it with a preset button, so the test can read what was asked without a real dialog
 * appearing.
 */
#include "clientfixture.h"
#include "engine.h"
#include "messagerecorder.h"
#include "roles.h"
#include "toolbarcustomizer.h"
#include "testmain.h"
#include "vxod.h"
#include "testserver.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace testsupport;

// Registering Command as a metatype lets QTest::addColumn<Command> and QFETCH carry it as row data
// in roleRules.
Q_DECLARE_METATYPE(Command)

namespace {

// The donation entry is the bar's last, apart from the others at the right end.
void donateEntryAtRightEnd(TfrmMain &w)
{
    const QList<QAction *> entries = w.menuBar()->actions();
    // At least two entries are needed because the checks below read both the last entry and the
    // one before it.
    QVERIFY(entries.size() >= 2);
    QCOMPARE(entries.last(), w.N3->menuAction());
    // The separator just before the donation menu is what separates it from the rest of the bar in
    // the geometry checks below.
    QVERIFY(entries[entries.size() - 2]->isSeparator());
    // Action geometry means something only for a shown window, so a hidden window passes on the
    // order checks alone.
    if (!w.isVisible())
        return;
    const QRect donate = w.menuBar()->actionGeometry(w.N3->menuAction());
    const QRect about = w.menuBar()->actionGeometry(w.N14);
    // The right edge must lie within 12 pixels of the bar's width: on a 1000-pixel bar the
    // donation entry must end at x 988 or later. On failure the message prints the actual edge.
    QVERIFY2(donate.right() >= w.menuBar()->width() - 12, qPrintable(QString::number(donate.right())));
    // A gap of more than 100 pixels after the about entry shows the donation entry sits at the far
    // end rather than directly after it.
    QVERIFY(donate.left() > about.right() + 100);
}

} // namespace

// Each private slot is one test function; a slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void windowAtStart();
    void roleRules_data();
    void roleRules();
    void connectEnablesCommandsForGood();
    void deleteAsksAndObeysRole_data();
    void deleteAsksAndObeysRole();
    void priorityItems_data();
    void priorityItems();
    void toolBarRearranged();
    void directoriesByRole_data();
    void directoriesByRole();
};

void TestMainWindow::windowAtStart()
{
    // No sign-in happens here, so every check describes the window as it is before any connection.
    ClientFixture f;
    TfrmMain &w = *f.frmMain;
    QCOMPARE(w.windowTitle(), QStringLiteral("Тарвеск [%s]"));
    // The three menus are disabled until a sign-in succeeds; on failure the menu's object name is
    // printed.
    for (QMenu *m : {w.menuSpr, w.menuZayv, w.menuAdmin})
        QVERIFY2(!m->menuAction()->isEnabled(), qPrintable(m->objectName()));
    // These commands must already work without a connection.
    for (QAction *a : {w.N1->menuAction(), w.N24, w.N4, w.N14, w.G1, w.ToolButton8, w.ToolButton6})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // These request commands are disabled until a sign-in succeeds.
    for (QAction *a : {w.N15, w.N16, w.N17, w.N18->menuAction(), w.btnAddz, w.btnRep, w.btnPrint})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    donateEntryAtRightEnd(w);
    QCOMPARE(w.N3->title(), QStringLiteral("Поддержать разработку"));
    QCOMPARE(w.btnDia->text(), QStringLiteral("     Диапазон   "));
    // The report button drops ReportMenu, and that menu holds exactly these three actions in this
    // order.
    QCOMPARE(w.btnRep->menu(), w.ReportMenu);
    QCOMPARE(w.ReportMenu->actions(), (QList<QAction *>{w.J1, w.N29, w.N30}));
    // The priority items carry exactly the priority texts.
    QStringList priorities;
    // The submenu's actions are read in order, so the comparison below also checks their order.
    for (QAction *a : w.N13->actions())
        priorities << a->text();
    QCOMPARE(priorities, (QStringList{"Высокая", "Средняя", "Низкая"}));
}

void TestMainWindow::roleRules_data()
{
    // The rows are the cross product of six role texts and fifteen commands, which gives 90 rows.
    QTest::addColumn<QString>("role");
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("allowed");
    // Besides the three known roles, the list holds an empty text, a lower-case variant and an
    // unknown text; the exact comparison below sends all three to the employee column.
    const QStringList roles{"Администратор", "Сотрудник", "Пользователь", "", "администратор", "Гость"};
    // allowed for: administrator, employee, user; other texts act as an employee
    const QList<std::tuple<Command, const char *, bool, bool, bool>> table{
        {Command::Connect, "Connect", true, true, true},
        {Command::Add, "Add", true, true, true},
        {Command::Edit, "Edit", true, true, false},
        {Command::Delete, "Delete", true, false, false},
        {Command::Priority, "Priority", true, false, false},
        {Command::Range, "Range", true, true, true},
        {Command::Reports, "Reports", true, true, false},
        {Command::Print, "Print", true, true, true},
        {Command::Clients, "Clients", true, true, true},
        {Command::Organization, "Organization", true, false, false},
        {Command::Employees, "Employees", true, false, false},
        {Command::ConnectionParameters, "ConnectionParameters", true, true, true},
        {Command::About, "About", true, true, true},
        {Command::Donate, "Donate", true, true, true},
        {Command::Exit, "Exit", true, true, true},
    };
    for (const QString &role : roles)
        for (const auto &[command, name, admin, employee, user] : table) {
            // Only an exact, case-sensitive match selects the administrator or user column. For
            // example, the lower-case "администратор" matches neither, so it takes the employee
            // value, which is false for Delete.
            const bool allowed = role == "Администратор" ? admin : role == "Пользователь" ? user : employee;
            // Row names join the role and the command name. An empty role is printed as "(none)"
            // so that every row name stays readable and unique.
            QTest::newRow(qPrintable(QString("%1 / %2").arg(role.isEmpty() ? "(none)" : role, name)))
                << role << command << allowed;
        }
}

void TestMainWindow::roleRules()
{
    QFETCH(QString, role);
    QFETCH(Command, command);
    QFETCH(bool, allowed);
    // roleOf turns the text into a role and roleMayUse decides on the command; both must agree
    // with the table.
    QCOMPARE(roleMayUse(roleOf(role), command), allowed);
}

void TestMainWindow::connectEnablesCommandsForGood()
{
    ClientFixture f;
    TfrmMain &w = *f.frmMain;
    // The administrator signs in with kAdmin as both user name and role.
    f.signIn(kAdmin, kAdmin);
    QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("Пользователь: Администратор"));
    // After an administrator sign-in, every request command and all three menus must be enabled.
    const QList<QAction *> enabled{w.btnAddz, w.btnEdZ, w.btnDelZ, w.btnPrint, w.btnDia, w.btnRep,
                                   w.menuSpr->menuAction(), w.menuZayv->menuAction(), w.menuAdmin->menuAction(),
                                   w.N15, w.N16, w.N17, w.N18->menuAction()};
    for (QAction *a : enabled)
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    donateEntryAtRightEnd(w);

    // A later cancelled sign-in closes everything but disables nothing.
    f.connect([](TfrmLogin *login) { login->reject(); });
    // The cancelled attempt still leaves the connection closed, while the commands and the status
    // panel below keep the earlier state.
    QVERIFY(!f.dm->UniMySql.isOpen());
    for (QAction *a : enabled)
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("Пользователь: Администратор"));
    donateEntryAtRightEnd(w);
}

void TestMainWindow::deleteAsksAndObeysRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");
    // The administrator is always asked, and the row is deleted only on Yes. The employee and user
    // rows are never asked, even though the recorder would answer Yes.
    QTest::newRow("administrator, No") << "Администратор" << int(QMessageBox::No) << true << false;
    QTest::newRow("administrator, Yes") << "Администратор" << int(QMessageBox::Yes) << true << true;
    QTest::newRow("employee") << "Сотрудник" << int(QMessageBox::Yes) << false << false;
    QTest::newRow("user") << "Пользователь" << int(QMessageBox::Yes) << false << false;
}

void TestMainWindow::deleteAsksAndObeysRole()
{
    QFETCH(QString, role);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    ClientFixture f;
    // One request row is seeded on the server before sign-in, so the loaded register holds exactly
    // that row.
    rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, klient) values ('2024-02-10 10:00', 'x')");
    // The administrator signs in as kAdmin; every other role signs in under a separate user name
    // with the row's role.
    f.signIn(role == kAdmin ? kAdmin : QStringLiteral("Петров"), role);
    // Every box shown while boxes exists is recorded and answered with the row's button.
    MessageRecorder boxes{QMessageBox::StandardButton(answer)};
    // Three different commands must behave the same way, so each one is triggered in turn.
    for (QAction *a : {f.frmMain->btnDelZ, f.frmMain->N11, f.frmMain->N17}) {
        // The recorder is cleared before each trigger, so the count below covers only that
        // command's boxes.
        boxes.clear();
        a->trigger();
        QCOMPARE(boxes.messages().size(), asked ? 1 : 0);
        if (asked) {
            const auto &m = boxes.messages().first();
            QCOMPARE(m.text, QStringLiteral("Вы действительно хотите удалить заявку?"));
            QCOMPARE(m.icon, QMessageBox::Question);
            QCOMPARE(m.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(m.defaultButton, QMessageBox::Yes);
        }
        // After a Yes the register is empty, so the loop stops before another command meets the
        // empty dataset.
        if (deleted)
            break;
    }
    // The server row count and the loaded query must agree: 0 after a deletion, 1 otherwise.
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), deleted ? 0 : 1);
    QCOMPARE(f.dm->tarveskQuery.rowCount(), deleted ? 0 : 1);
    if (deleted) { // now the register is empty: the data layer refuses
        boxes.clear();
        f.frmMain->btnDelZ->trigger();
        // On the empty register the data layer's error comes up as a message box, and its text is
        // the last one recorded.
        QCOMPARE(boxes.texts().last(), QStringLiteral("tarveskQuery: Cannot perform this operation on an empty dataset"));
    }
}

void TestMainWindow::priorityItems_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");
    // Triggering the two commands gives the administrator the high priority; the other roles leave
    // the seeded low value unchanged.
    QTest::newRow("administrator") << "Администратор" << "Высокая";
    QTest::newRow("employee") << "Сотрудник" << "Низкая";
    QTest::newRow("user") << "Пользователь" << "Низкая";
    // No current request: nothing to prioritise, and no undated row appears.
    QTest::newRow("administrator, empty register") << "Администратор" << "";
}

void TestMainWindow::priorityItems()
{
    QFETCH(QString, role);
    QFETCH(QString, expected);
    ClientFixture f;
    // A row with low priority is seeded only when a result is expected; the empty-register row
    // runs with no request at all.
    if (!expected.isEmpty())
        rootConnection("tarvesk")->exec("insert into worktarvesk (datazak, stats) values ('2024-02-10 10:00', 'Низкая')");
    f.signIn(role == kAdmin ? kAdmin : QStringLiteral("Петров"), role);
    MessageRecorder boxes;
    // N19 is triggered first and D1 second. On an empty register neither one may insert a row.
    f.frmMain->N19->trigger();
    f.frmMain->D1->trigger();
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), expected.isEmpty() ? 0 : 1);
    if (!expected.isEmpty()) {
        QCOMPARE(scalar("select stats from tarvesk.worktarvesk").toString(), expected);
        QCOMPARE(f.dm->tarveskQuery.fieldText("stats"), expected);
    }
    QCOMPARE(f.dm->tarveskQuery.rowCount(), expected.isEmpty() ? 0 : 1);
    // The query must be back in Browse, so no edit is left pending, and no message box may have
    // appeared.
    QCOMPARE(f.dm->tarveskQuery.state(), data::DatasetState::Browse);
    QVERIFY(boxes.messages().isEmpty());
}

void TestMainWindow::directoriesByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << "Администратор" << true;
    QTest::newRow("employee") << "Сотрудник" << false;
    QTest::newRow("user") << "Пользователь" << false;
}

void TestMainWindow::directoriesByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, admin);
    ClientFixture f;
    f.signIn(role == kAdmin ? kAdmin : QStringLiteral("Петров"), role);
    // True when the command showed a new dialog of the class.
    auto open = [&](QAction *command, const char *dialogClass) {
        auto shown = [&] {
            int n = 0;
            for (QObject *o : f.frmMain->children())
                n += o->inherits(dialogClass) && static_cast<QWidget *>(o)->isVisible();
            return n;
        };
        const int before = shown();
        command->trigger();
        return shown() == before + 1;
    };
    // Every role can open the client directory.
    QVERIFY(open(f.frmMain->N7, "TfrmKlients"));
    // N6 and N8 open their dialogs only for the administrator; for the other roles the count stays
    // the same and open returns false.
    QCOMPARE(open(f.frmMain->N6, "TfrmInfo"), admin);
    QCOMPARE(open(f.frmMain->N8, "TfrmUsers"), admin);
}

void TestMainWindow::toolBarRearranged()
{
    ClientFixture f;
    TfrmMain &w = *f.frmMain;
    // The customizer is built on ToolBar1, and its list rows stand for the bar's actions in their
    // current order.
    ui::ToolBarCustomizer dialog(w.ToolBar1);
    // Row 7 is the eighth entry; seven single steps of -1 bring it to row 0.
    dialog.list()->setCurrentRow(7); // "Выход" to the front
    for (int i = 0; i < 7; ++i)
        dialog.moveCurrent(-1);
    dialog.list()->findItems(QStringLiteral("Печать"), Qt::MatchExactly).first()->setCheckState(Qt::Unchecked);
    // Nothing on the bar changes until apply; after it the moved action comes first and the
    // unchecked print button is hidden.
    dialog.apply();
    QCOMPARE(w.ToolBar1->actions().first(), w.ToolButton6);
    QVERIFY(!w.btnPrint->isVisible());
    // The buttons still act, the report button still drops its menu.
    auto *reports = qobject_cast<QToolButton *>(w.ToolBar1->widgetForAction(w.btnRep));
    // The report button keeps InstantPopup, so a single click opens its menu, and it keeps a width
    // of at least 86 pixels.
    QCOMPARE(reports->popupMode(), QToolButton::InstantPopup);
    QVERIFY(reports->width() >= 86);
    MessageRecorder boxes; // no connect.ini yet: the default error box
    // A click on the button widget must trigger its action exactly once and show exactly one
    // message box.
    QSignalSpy connects(w.ToolButton8, &QAction::triggered);
    QTest::mouseClick(w.ToolBar1->widgetForAction(w.ToolButton8), Qt::LeftButton);
    QCOMPARE(connects.size(), 1);
    QCOMPARE(boxes.messages().size(), 1);
}

TARVESK_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
