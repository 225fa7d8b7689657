/*
 * Tests the client as assistive software sees it, through Qt's accessibility interfaces: menus and
 * drop-downs that can be reached and pressed, the grid's filter editors and its footer count,
 * descriptions on coloured cells, and a name on every control of each dialog. find walks the
 * accessible tree depth first. named, exposedCount and menuItems build on it to pick an interface
 * by role and name, read the count cell and list a menu's items. press runs an interface's press
 * action.
 */
#include "about.h"
#include "addwoks.h"
#include "clientfixture.h"
#include "datagrid.h"
#include "diapaz.h"
#include "edkl.h"
#include "edw.h"
#include "info.h"
#include "kl.h"
#include "paymon.h"
#include "prmtr.h"
#include "repdats.h"
#include "report.h"
#include "reportpreview.h"
#include "testmain.h"
#include "testserver.h"
#include "users.h"
#include "vxod.h"
#include "worker.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QMenu>
#include <QtTest>
#include <functional>

using namespace testsupport;

namespace {

// Depth first, as a screen reader's review walks a window; `within` limits
// the walk (a grid of many rows need not be read cell by cell).
QAccessibleInterface *find(QAccessibleInterface *root, const std::function<bool(QAccessibleInterface *)> &match,
                           int depth = 0)
{
    // Nothing deeper than 40 levels is visited.
    if (!root || depth > 40)
        return nullptr;
    // The starting interface is tested first, so a match on it is returned without descending.
    if (match(root))
        return root;
    // Only the cell children of a table are skipped; its other children are still walked.
    const bool table = root->tableInterface() != nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child || (table && child->role() == QAccessible::Cell))
            continue;
        if (QAccessibleInterface *hit = find(child, match, depth + 1))
            return hit;
    }
    return nullptr;
}

QAccessibleInterface *named(QAccessibleInterface *root, const QString &name, QAccessible::Role role)
{
    // Role and exact name must both match; the first such interface in depth-first order wins.
    return find(root, [&](QAccessibleInterface *i) { return i->role() == role && i->text(QAccessible::Name) == name; });
}

QAccessibleInterface *windowOf(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w);
}

// The shown-row count as the footer exposes it: the cell under "Важность".
QString exposedCount(QAccessibleInterface *window)
{
    QAccessibleInterface *footer = find(window, [](QAccessibleInterface *i) { return i->role() == QAccessible::Footer; });
    if (!footer)
        return QStringLiteral("(no footer)");
    // Footer cells carry the column title as description and the value as name; with three rows
    // shown, the cell under "Важность" reads "3". The fallback strings make a failed compare show
    // which part was missing.
    for (int i = 0; i < footer->childCount(); ++i)
        if (footer->child(i)->text(QAccessible::Description) == QStringLiteral("Важность"))
            return footer->child(i)->text(QAccessible::Name);
    return QStringLiteral("(no count)");
}

// The items of the first menu found under `root`, as a screen reader lists them.
QStringList menuItems(QAccessibleInterface *root)
{
    QAccessibleInterface *menu = find(root, [](QAccessibleInterface *i) { return i->role() == QAccessible::PopupMenu; });
    QStringList items;
    // A root with no pop-up menu gives an empty list, and children of roles other than MenuItem
    // are left out.
    for (int i = 0; menu && i < menu->childCount(); ++i)
        if (QAccessibleInterface *item = menu->child(i); item && item->role() == QAccessible::MenuItem)
            items << item->text(QAccessible::Name);
    return items;
}

bool press(QAccessibleInterface *iface)
{
    QAccessibleActionInterface *actions = iface->actionInterface();
    // Gives false instead of acting when there is no press action, so the caller can QVERIFY the
    // result.
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void donationMenuReachedAndPressed();
    void dropDownMenusReachedWithTheirItems();
    void filterSetThroughInterfaceMovesExposedCount();
    void dialogFieldsAllNamed_data();
    void dialogFieldsAllNamed();
};

void TestAccessibility::donationMenuReachedAndPressed()
{
    ClientFixture f;
    QAccessibleInterface *window = windowOf(f.frmMain.get());
    QAccessibleInterface *entry = named(window, QStringLiteral("Поддержать разработку"), QAccessible::MenuItem);
    QVERIFY(entry);
    // Searched under the menu entry rather than the whole window, so an item of the same name
    // elsewhere cannot match.
    QAccessibleInterface *item = named(entry, QStringLiteral("Поддержать"), QAccessible::MenuItem);
    QVERIFY(item);
    QVERIFY(!item->state().disabled);
    QVERIFY(press(item));
    // The dialog may appear only after the action returns, so the check retries until it does.
    QTRY_VERIFY(f.frmMain->findChild<TfrmPay *>());
    QVERIFY(f.frmMain->findChild<TfrmPay *>()->isVisible());
}

// Every drop-down is reached as the main menu is, with its items: the tool
// bar's «Отчеты», the register's pop-up menu and the preview's «Экспорт».
void TestAccessibility::dropDownMenusReachedWithTheirItems()
{
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    QAccessibleInterface *window = windowOf(f.frmMain.get());
    // The tool bar's reports button is a ButtonMenu; its pop-up items are reached as its children.
    QAccessibleInterface *reports = named(window, QStringLiteral("Отчеты"), QAccessible::ButtonMenu);
    QVERIFY(reports);
    QVERIFY(reports->state().hasPopup);
    QCOMPARE(menuItems(reports), (QStringList{"Отчет за период", "Отчет по клиенту", "Отчет по сотруднику"}));
    QCOMPARE(menuItems(windowOf(f.frmMain->DBGridEh1)),
             (QStringList{"Добавить заявку", "Редактировать заявку", "Удалить заявку", "Обновить", "Важность"}));
    QAccessibleInterface *period = named(reports, QStringLiteral("Отчет за период"), QAccessible::MenuItem);
    QVERIFY(period && press(period));
    QTRY_VERIFY(theOpenDialog<TfrmRepDat>());
    theOpenDialog<TfrmRepDat>()->close();

    // The preview is built over an empty report; only its export button's menu is checked.
    report::Report report;
    report::ReportPreview preview(report);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QAccessibleInterface *exportButton = named(windowOf(&preview), QStringLiteral("Экспорт"), QAccessible::ButtonMenu);
    QVERIFY(exportButton);
    QCOMPARE(menuItems(exportButton), (QStringList{"Excel (XLSX)...", "RTF...", "PDF...", "Excel 97-2003 (XLS)..."}));
}

void TestAccessibility::filterSetThroughInterfaceMovesExposedCount()
{
    ClientFixture f;
    // The three orders go straight into the database before sign-in, so the grid loads them when
    // it connects.
    rootConnection("tarvesk")->exec(
        "insert into worktarvesk (datazak, klient, stats, z_info) values "
        "('2024-02-01 09:00', 'Альфа', 'Высокая', 'Выполнена'), "
        "('2024-02-02 09:00', 'Бета', 'Средняя', 'Новая'), "
        "('2024-02-03 09:00', 'Альфа-Плюс', 'Низкая', 'Принята')");
    f.signIn(kAdmin, kAdmin);
    QAccessibleInterface *window = windowOf(f.frmMain.get());
    QCOMPARE(exposedCount(window), QStringLiteral("3"));

    QAccessibleInterface *filter = named(window, QStringLiteral("Фильтр: Клиент"), QAccessible::EditableText);
    QVERIFY(filter);
    // Setting the value through the interface must filter as typing does; lower-case "альфа"
    // matches both "Альфа" and "Альфа-Плюс", so 2 of the 3 rows stay.
    filter->setText(QAccessible::Value, QStringLiteral("альфа"));
    QCOMPARE(filter->text(QAccessible::Value), QStringLiteral("альфа"));
    QCOMPARE(f.frmMain->DBGridEh1->shownRowCount(), 2);
    QCOMPARE(exposedCount(window), QStringLiteral("2"));
    // Clearing the value brings all three rows back.
    filter->setText(QAccessible::Value, QString());
    QCOMPARE(exposedCount(window), QStringLiteral("3"));

    // Every visible column's filter is there, named after its title.
    for (const QString &title : {"Номер", "Важность", "Заявка", "Статус"})
        QVERIFY2(find(window,
                      [&](QAccessibleInterface *i) {
                          // A filter counts if its interface has the name, or, for a combo box, if
                          // its widget's accessibleName has it.
                          return i->text(QAccessible::Name) == QStringLiteral("Фильтр: ") + title
                                 || (i->role() == QAccessible::ComboBox && i->object()
                                     && static_cast<QWidget *>(i->object())->accessibleName()
                                            == QStringLiteral("Фильтр: ") + title);
                      }),
                 qPrintable(title));

    // The colours' meaning, in words, on the coloured cells.
    ui::DataGrid *grid = f.frmMain->DBGridEh1;
    // Sorting by date fixes the row order: row 0 is Альфа and row 1 is Бета.
    grid->sortByField(QStringLiteral("datazak"));
    QAccessibleTableInterface *table = windowOf(grid)->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 3);
    // Columns are looked up by field, so the checks do not depend on column order.
    const int stats = grid->columnIndexOfField(QStringLiteral("stats"));
    const int status = grid->columnIndexOfField(QStringLiteral("z_info"));
    const int client = grid->columnIndexOfField(QStringLiteral("klient"));
    QCOMPARE(table->cellAt(0, stats)->text(QAccessible::Description), QStringLiteral("Важность: Высокая"));
    QCOMPARE(table->cellAt(1, status)->text(QAccessible::Description), QStringLiteral("Статус: Новая"));
    QCOMPARE(table->cellAt(0, client)->text(QAccessible::Name), QStringLiteral("Альфа"));
    // A cell without a colour has no description.
    QCOMPARE(table->cellAt(0, client)->text(QAccessible::Description), QString());
    // Asked again, the same cell: nothing piles up per question.
    QCOMPARE(table->cellAt(0, client), table->cellAt(0, client));
}

void TestAccessibility::dialogFieldsAllNamed_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char *name : {"TfrmAbout", "TfrmAddWork", "TfrmUslov", "TfrmEdklient", "TfrmEdWork", "TfrmInfo",
                             "TfrmKlients", "TfrmPay", "TfrmParamtr", "TfrmUsers", "TfrmLogin", "TfrmZayavka"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every field and button of every dialog can be told apart by its name:
// fields by the label beside them, buttons by their text or tool tip.
void TestAccessibility::dialogFieldsAllNamed()
{
    QFETCH(QString, dialog);
    ClientFixture f;
    f.signIn(kAdmin, kAdmin);
    TDM &dm = *f.dm;
    TfrmMain *w = f.frmMain.get();
    // Each entry builds its dialog over the signed-in data module; TfrmAddWork and TfrmZayavka
    // first get a new record appended to the query they edit.
    const QMap<QString, std::function<QWidget *()>> open{
        {"TfrmAbout", [&] { return new TfrmAbout(dm.UniMySql, w); }},
        {"TfrmAddWork", [&] { dm.tarveskQuery.append(); return new TfrmAddWork(dm, w); }},
        {"TfrmUslov", [&] { return new TfrmUslov(*w); }},
        {"TfrmEdklient", [&] { return new TfrmEdklient(dm, w); }},
        {"TfrmEdWork", [&] { return new TfrmEdWork(dm, w); }},
        {"TfrmInfo", [&] { return new TfrmInfo(dm, w); }},
        {"TfrmKlients", [&] { return new TfrmKlients(dm, w); }},
        {"TfrmPay", [&] { return new TfrmPay(w); }},
        {"TfrmParamtr", [&] { return new TfrmParamtr(w->programFolder(), w); }},
        {"TfrmUsers", [&] { return new TfrmUsers(dm, w); }},
        {"TfrmLogin", [&] { return new TfrmLogin(dm, w); }},
        {"TfrmZayavka", [&] { dm.tarveskQuery.append(); return new TfrmZayavka(dm, w); }},
    };
    QWidget *d = open[dialog]();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));

    // Roles of the controls a user operates; labels and panels are not checked.
    static const QSet<QAccessible::Role> fields{QAccessible::EditableText, QAccessible::ComboBox,
                                                QAccessible::SpinBox,      QAccessible::CheckBox,
                                                QAccessible::RadioButton,  QAccessible::PushButton,
                                                QAccessible::ButtonMenu,   QAccessible::ButtonDropDown};
    QStringList unnamed;
    int seen = 0;
    // The match always returns false, so find walks the whole tree and serves only to visit every
    // control.
    find(windowOf(d), [&](QAccessibleInterface *i) {
        // Controls reported invisible are skipped, since a screen reader does not reach them.
        if (!fields.contains(i->role()) || i->state().invisible)
            return false;
        ++seen;
        // A combo box reads out its value as its name on some platforms:
        // its own name, or the label's, must be there beside it.
        const auto *widget = qobject_cast<QWidget *>(i->object());
        const bool combo = i->role() == QAccessible::ComboBox;
        // For any other role, the name must hold some non-blank text.
        const bool hasName = combo ? (widget && !widget->accessibleName().isEmpty())
                                         || !i->relations(QAccessible::Labelled).isEmpty()
                                   : !i->text(QAccessible::Name).trimmed().isEmpty();
        // A button that shows only its picture says what it does on hovering too.
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        const bool tipMissing = button && button->text().trimmed().isEmpty() && button->toolTip().isEmpty();
        if (!hasName || tipMissing)
            unnamed << QStringLiteral("%1 (%2)").arg(widget ? widget->objectName() : QStringLiteral("?")).arg(i->role());
        return false;
    });
    // Without this, a walk that reached no control at all would pass the empty-list check.
    QVERIFY(seen > 0);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    d->close();
}

TARVESK_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
