/*
 * Drives ui::DataGrid on screen against a newly installed database. Each test inserts rows, opens
 * a Table with its DataSource under a grid through Fixture, and checks the shown rows, footer,
 * filters, sorting, current row and painting. Filters and sorts change only what the grid shows
 * and in what order, never the dataset's rows; grid.datasetRow maps a shown row back to the
 * dataset. The current row is kept in step both ways between grid and dataset. MessageRecorder
 * answers message boxes so that no test blocks, and initTestCase sets the Russian locale, so
 * numbers show with a decimal comma and sorting uses Russian collation.
 */
#include "datagrid.h"
#include "datagridfilterheader.h"
#include "datagridfinddialog.h"
#include "datagridfooter.h"
#include "messagerecorder.h"
#include "decimal.h"
#include "testmain.h"
#include "testserver.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

using data::DatasetState;
using ui::FooterKind;
using ui::GridColumn;

namespace {

struct Request {
    QString stats;
    // An empty datazak is stored as NULL; dengi goes through as given, so an invalid QVariant also
    // stores NULL.
    QString datazak; // "yyyy-MM-dd HH:mm:ss" or empty for NULL
    QString klient;
    QString zaktext;
    QVariant dengi;
};

// Uses one insert per row, in list order. The tests read the dataset, which Fixture orders by
// id_zak, as being in that same order.
void addRequests(data::Connection &db, const QList<Request> &rows)
{
    for (const Request &r : rows)
        db.exec("insert into worktarvesk (stats, datazak, klient, zaktext, dengi) values (?, ?, ?, ?, ?)",
                {r.stats, r.datazak.isEmpty() ? QVariant() : QVariant(r.datazak), r.klient, r.zaktext, r.dengi});
}

// Builds the six request columns in a fixed order that tests index directly (0 id_zak, 3 klient, 4
// zaktext). id_zak's footer counts the shown rows, klient's footer shows fixed text, stats gets a
// drop-down filter, and zaktext gets a tooltip for clipped text.
QList<GridColumn> requestColumns()
{
    GridColumn id{.field = "id_zak", .title = "Номер", .width = 50};
    id.footer = FooterKind::RowCount;
    id.footerBold = true;
    GridColumn stats{.field = "stats", .title = "Статус", .width = 90};
    stats.filterList = true;
    GridColumn date{.field = "datazak", .title = "Дата", .width = 110};
    date.displayFormat = "dd.MM.yyyy HH:mm";
    GridColumn klient{.field = "klient", .title = "Клиент", .width = 120};
    klient.footer = FooterKind::Text;
    klient.footerText = "записей";
    GridColumn text{.field = "zaktext", .title = "Заявка", .width = 200};
    text.tooltip = true;
    GridColumn money{.field = "dengi", .title = "Сумма", .alignment = Qt::AlignRight | Qt::AlignVCenter, .width = 70};
    return {id, stats, date, klient, text, money};
}

// A dataset with its source and a grid on screen, as a form holds them.
struct Fixture {
    data::Table table;
    data::DataSource source;
    ui::DataGrid grid;

    // The grid is shown and its window exposed before any test clicks or grabs it, because those
    // steps use on-screen geometry.
    Fixture(data::Connection &db, const QList<GridColumn> &columns, const QString &tableName = "worktarvesk",
            const QString &order = "id_zak")
        : table(db, "Table", tableName, order), source(&table, "DS")
    {
        grid.setColumns(columns);
        grid.setDataSource(&source);
        table.open();
        grid.resize(800, 300);
        grid.show();
        if (!QTest::qWaitForWindowExposed(&grid))
            qWarning("grid not exposed");
    }

    // Gives the logical column; moving a header section does not change it.
    int col(const QString &field) const { return grid.columnIndexOfField(field); }
    // shownRow counts rows as the grid shows them after filtering and sorting, not as dataset
    // rows.
    QModelIndex index(int shownRow, const QString &field) const { return grid.model()->index(shownRow, col(field)); }
    QString text(int shownRow, const QString &field) const { return index(shownRow, field).data().toString(); }
    // The shown column of one field, top to bottom.
    QStringList texts(const QString &field) const
    {
        QStringList result;
        for (int r = 0; r < grid.shownRowCount(); ++r)
            result << text(r, field);
        return result;
    }
    void clickRow(int shownRow, Qt::KeyboardModifiers modifiers = {})
    {
        // Aims at the centre of the klient cell so that the click lands on the row whatever the
        // column order.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, grid.visualRect(index(shownRow, "klient")).center());
    }
    void clickTitle(const QString &field, Qt::KeyboardModifiers modifiers = {})
    {
        QHeaderView *h = grid.horizontalHeader();
        const int logical = col(field);
        // y = 6 lands in the title band at the top of the header; the filter editors sit lower in
        // the same header.
        const QPoint at(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, 6);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, modifiers, at);
    }
    // Gives -1 when the grid has no current index, for example when every row is filtered out.
    int gridRow() const { return grid.currentIndex().isValid() ? grid.currentIndex().row() : -1; }
    int datasetRowShownAt(int shownRow) const { return grid.datasetRow(shownRow); }
};

// QTest::keyClicks types ASCII only; Cyrillic goes as key events with text.
void type(QWidget *widget, const QString &text)
{
    // Sends one press and release per character: for "б" the key is the code of "Б" and the event
    // text is "б".
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

// List filters are editable combo boxes and the others are line edits; this returns the text field
// of either kind, and null for any other widget.
QLineEdit *lineEditOf(QWidget *editor)
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->lineEdit();
    return qobject_cast<QLineEdit *>(editor);
}

} // namespace

// Each _data slot feeds rows to the slot of the same name, which reads them with QFETCH.
class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cellsAndFooter();
    void typedFilterNarrowsRows_data();
    void typedFilterNarrowsRows();
    void filtersCombineAndClear();
    void listFilterMatchesChosenValueExactly();
    void listFilterHoldsTypedText_data();
    void listFilterHoldsTypedText();
    void titleClicksSort();
    void ctrlClickAddsSortKey();
    void currentRowFollowsBothWays();
    void hiddenCurrentRowGivesWayToFirstShown();
    void moveFromGridPostsPendingChange();
    void refusedPostKeepsCursorOnDatasetRow();
    void pendingRowShownLastAndDroppedOnCancel();
    void postedRowFollowsFiltersAndSort();
    void typingKeepsScrollPosition();
    void cellParamsOncePerPaintedCell();
    void cellParamsFollowMovedColumn();
    void hidingColumnByFieldAfterMove();
    void columnsFillWidthAndFollowUserResize();
    void fitColumnsToContentsKeepsLimits();
    void ctrlDelete_data();
    void ctrlDelete();
    void findMovesToNextMatch();
    void tooltipOnlyForClippedText();
    void doubleClickPopupAndClosedDataset();

private:
    // Connection as the application account, replaced in every init after the reinstall.
    std::unique_ptr<data::Connection> db;
};

void TestDataGrid::initTestCase()
{
    // The client runs in the Russian locale: decimal comma, Russian collation.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestDataGrid::init()
{
    // Runs before every test function, so each test starts from empty tables.
    testsupport::freshInstallation();
    db = testsupport::accountConnection();
}

void TestDataGrid::cellsAndFooter()
{
    addRequests(*db, {{"Новая", "2024-03-05 14:30:00", "Иванов", "Заменить картридж", 1500},
                      {"Выполнена", "", "Петров", "Настроить почту", QVariant()}});
    Fixture f(*db, requestColumns());
    QCOMPARE(f.grid.shownRowCount(), 2);
    // displayFormat dd.MM.yyyy HH:mm turns 2024-03-05 14:30:00 into 05.03.2024 14:30.
    QCOMPARE(f.text(0, "datazak"), QStringLiteral("05.03.2024 14:30"));
    // 1500 shows with two decimals and the Russian comma: 1500,00.
    QCOMPARE(f.text(0, "dengi"), QStringLiteral("1500,00"));
    QCOMPARE(f.text(1, "datazak"), QString()); // NULL
    QCOMPARE(f.text(1, "dengi"), QString());
    QCOMPARE(f.index(0, "dengi").data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(f.grid.model()->headerData(f.col("klient"), Qt::Horizontal).toString(), QStringLiteral("Клиент"));
    QVERIFY(f.grid.model()->headerData(0, Qt::Vertical).toString().isEmpty()); // no row numbers
    // The RowCount footer shows the number of shown rows; a column without a footer gives an empty
    // string.
    QCOMPARE(f.grid.footerText("id_zak"), QStringLiteral("2"));
    QCOMPARE(f.grid.footerText("klient"), QStringLiteral("записей"));
    QCOMPARE(f.grid.footerText("zaktext"), QString());

    // The footer lies under the rows, across the viewport's width.
    auto *footer = f.grid.findChild<ui::GridFooter *>();
    QVERIFY(footer && footer->isVisible());
    // The footer's top is one pixel below the viewport's bottom edge.
    QCOMPARE(footer->geometry().top(), f.grid.viewport()->geometry().bottom() + 1);
    QCOMPARE(footer->geometry().right(), f.grid.viewport()->geometry().right());
    f.grid.setFooterColor(Qt::yellow);
    const QImage shot = f.grid.grab().toImage();
    // The colour is read a few pixels inside the footer's bottom-right corner.
    QCOMPARE(shot.pixelColor(footer->geometry().bottomRight() - QPoint(3, 3)), QColor(Qt::yellow));

    // Rows added to the dataset appear at once, with the count.
    f.table.append();
    f.table.setFieldValue("klient", "Сидоров");
    f.table.post();
    // The posted row shows and is counted without any refresh: three rows, footer 3.
    QCOMPARE(f.grid.shownRowCount(), 3);
    QCOMPARE(f.text(2, "klient"), QStringLiteral("Сидоров"));
    QCOMPARE(f.grid.footerText("id_zak"), QStringLiteral("3"));
}

void TestDataGrid::typedFilterNarrowsRows_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("clients");
    // Matching takes any part of the text and ignores case: "ИВА" finds Иванов and Сиваков.
    QTest::newRow("part of a text, any case") << "klient" << "ИВА" << QStringList{"Иванов", "Сиваков"};
    // Dates match their shown text, so "03.2024" finds the two March rows but not 01.04.2024.
    QTest::newRow("date as shown") << "datazak" << "03.2024" << QStringList{"Иванов", "Петров"};
    // 10.5 shows as 10,50, which contains "0,5"; 1500,00 and 200,00 do not.
    QTest::newRow("decimal as shown") << "dengi" << "0,5" << QStringList{"Сиваков"};
    QTest::newRow("nothing matches") << "klient" << "яя" << QStringList{};
}

void TestDataGrid::typedFilterNarrowsRows()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, clients);
    addRequests(*db, {{"Новая", "2024-03-05 14:30:00", "Иванов", "", 1500},
                      {"Новая", "2024-03-06 10:00:00", "Петров", "", 200},
                      {"Новая", "2024-04-01 09:00:00", "Сиваков", "", 10.5}});
    Fixture f(*db, requestColumns());
    QLineEdit *edit = lineEditOf(f.grid.filterEditor(field));
    QVERIFY(edit && edit->isVisible());
    edit->setFocus();
    // Typed as key events, so the filter is applied through the editor's own text changes.
    type(edit, typed);
    QCOMPARE(f.texts("klient"), clients);
    QCOMPARE(f.grid.footerText("id_zak"), QString::number(clients.size()));
    // Filtering leaves the dataset's three rows in place.
    QCOMPARE(f.table.rowCount(), 3); // the dataset is not touched
}

void TestDataGrid::filtersCombineAndClear()
{
    addRequests(*db, {{"Новая", "", "Иванов", "принтер", 1},
                      {"Выполнена", "", "Иванов", "монитор", 2},
                      {"Новая", "", "Петров", "принтер", 3}});
    Fixture f(*db, requestColumns());
    // setFilterText also writes the text into the editor, as the next check shows.
    f.grid.setFilterText("klient", "иван");
    QCOMPARE(f.grid.shownRowCount(), 2);
    QCOMPARE(lineEditOf(f.grid.filterEditor("klient"))->text(), QStringLiteral("иван"));
    // Filters combine: only Иванов's принтер row (1,00) passes both.
    f.grid.setFilterText("zaktext", "принт");
    QCOMPARE(f.texts("dengi"), QStringList{"1,00"});
    QCOMPARE(f.grid.footerText("id_zak"), QStringLiteral("1"));

    // Emptying the editor drops that filter only.
    QLineEdit *edit = lineEditOf(f.grid.filterEditor("klient"));
    edit->setFocus();
    edit->selectAll();
    // Backspace over the selection empties the klient editor, so only the zaktext filter is left,
    // which keeps rows 1 and 3.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(f.texts("dengi"), (QStringList{"1,00", "3,00"}));
    // Esc empties a cell too, a list cell included.
    QLineEdit *list = lineEditOf(f.grid.filterEditor("stats"));
    type(list, "вып");
    // "вып" matches only the Выполнена row, and that row's монитор fails the принт filter, so
    // nothing shows.
    QCOMPARE(f.texts("dengi"), QStringList{});
    QTest::keyClick(list, Qt::Key_Escape);
    QCOMPARE(f.grid.filterText("stats"), QString());
    QCOMPARE(f.texts("dengi"), (QStringList{"1,00", "3,00"}));
    // clearFilters drops every filter at once; all three rows and the count come back.
    f.grid.clearFilters();
    QCOMPARE(f.grid.shownRowCount(), 3);
    QCOMPARE(f.grid.footerText("id_zak"), QStringLiteral("3"));
}

void TestDataGrid::listFilterMatchesChosenValueExactly()
{
    addRequests(*db, {{"Выполнена", "", "А", "", 1}, {"Не выполнена", "", "Б", "", 2},
                      {"Новая", "", "В", "", 3}, {"Выполнена", "", "Г", "", 4}});
    Fixture f(*db, requestColumns());
    auto *combo = qobject_cast<QComboBox *>(f.grid.filterEditor("stats"));
    QVERIFY(combo);
    QVERIFY(combo->isEditable());

    // Typed text matches parts, as in any column.
    combo->lineEdit()->setFocus();
    type(combo->lineEdit(), "выполнена");
    // "выполнена" is part of both Выполнена and Не выполнена, so А, Б and Г show; В (Новая) does
    // not.
    QCOMPARE(f.texts("klient"), (QStringList{"А", "Б", "Г"}));

    // The drop-down holds the distinct values, sorted; a chosen one must match whole.
    combo->showPopup();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // Three distinct values come from four rows, with Выполнена listed once.
    QCOMPARE(items, (QStringList{"Выполнена", "Не выполнена", "Новая"}));
    QAbstractItemView *list = combo->view();
    // Waits out the double-click interval so that the list takes the click as a choice.
    QTest::qWait(QApplication::doubleClickInterval() + 50); // a release sooner is taken for the opening click
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(combo->currentText(), QStringLiteral("Выполнена"));
    // Chosen from the list, Выполнена must match whole, so Б (Не выполнена) drops out.
    QCOMPARE(f.texts("klient"), (QStringList{"А", "Г"}));

    // Values added later are offered the next time it drops down.
    db->exec("insert into worktarvesk (stats, klient) values ('Отложена', 'Д')");
    // The new row reaches the dataset through a refresh; the list reads its values when it drops
    // down.
    f.table.refresh();
    combo->showPopup();
    QVERIFY(combo->findText("Отложена") >= 0);
    combo->hidePopup();
}

void TestDataGrid::listFilterHoldsTypedText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    // Each typed text is the start of a listed value, which completion would put in its place.
    QTest::newRow("a letter of two clients") << "klient" << "б" << 2;
    // "12" is part of 12 and 120 as text and the start of both; 7 does not match.
    QTest::newRow("a number inside a longer one") << "id_zak" << "12" << 2;
    // "выполнена" starts Выполнена in a different case and is part of Не выполнена.
    QTest::newRow("a whole value in other letter case") << "stats" << "выполнена" << 2;
}

void TestDataGrid::listFilterHoldsTypedText()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, shown);
    // Explicit id_zak values 12, 120 and 7 put one number inside another.
    db->exec("insert into worktarvesk (id_zak, stats, klient) values "
             "(12, 'Выполнена', 'бета'), (120, 'Не выполнена', 'Лебедев'), (7, 'Новая', 'Альфа')");
    QList<GridColumn> columns = requestColumns();
    columns[0].filterList = true; // id_zak
    columns[3].filterList = true; // klient
    Fixture f(*db, columns);
    auto *combo = qobject_cast<QComboBox *>(f.grid.filterEditor(field));
    QVERIFY(combo);
    combo->showPopup(); // the list is filled from here on
    combo->hidePopup();
    QVERIFY(combo->count() >= 2);
    combo->lineEdit()->setFocus();
    type(combo->lineEdit(), typed);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return); // ends the edit as leaving the box does
    // After Return the text is still as typed: completion has not replaced "б" with "бета" or
    // changed the case of "выполнена".
    QCOMPARE(combo->currentText(), typed);
    QCOMPARE(f.grid.filterText(field), typed);
    QCOMPARE(f.grid.shownRowCount(), shown);
    QCOMPARE(f.grid.footerText("id_zak"), QString::number(shown));
}

void TestDataGrid::titleClicksSort()
{
    addRequests(*db, {{"", "2024-03-05 10:00:00", "вега", "", 100},
                      {"", "2024-01-20 10:00:00", "Альфа", "", 9.5},
                      {"", "", "Бета", "", 10},
                      {"", "2024-02-01 10:00:00", "альфа2", "", QVariant()}});
    Fixture f(*db, requestColumns());
    // The first click sorts ascending in Russian collation, ignoring case: Альфа, альфа2, Бета,
    // вега.
    f.clickTitle("klient");
    QCOMPARE(f.texts("klient"), (QStringList{"Альфа", "альфа2", "Бета", "вега"}));
    QCOMPARE(f.table.rowCount(), 4);
    // A second click on the same title reverses the order.
    f.clickTitle("klient");
    QCOMPARE(f.texts("klient"), (QStringList{"вега", "Бета", "альфа2", "Альфа"}));
    // Numbers as numbers, NULL first.
    f.clickTitle("dengi");
    // NULL comes before any number; 9,50 comes before 10,00, which plain text order would reverse.
    QCOMPARE(f.texts("dengi"), (QStringList{"", "9,50", "10,00", "100,00"}));
    // Dates as dates, not as the day-first text shown.
    f.clickTitle("datazak");
    // The NULL date comes first, then 20.01 Альфа, 01.02 альфа2, 05.03 вега; by shown text,
    // 01.02.2024 would come before 20.01.2024.
    QCOMPARE(f.texts("klient"), (QStringList{"Бета", "Альфа", "альфа2", "вега"}));

    // A column declared unsortable ignores clicks.
    f.grid.column(f.col("zaktext")).sortable = false;
    f.clickTitle("zaktext");
    QCOMPARE(f.texts("klient"), (QStringList{"Бета", "Альфа", "альфа2", "вега"}));
}

void TestDataGrid::ctrlClickAddsSortKey()
{
    addRequests(*db, {{"Новая", "", "Б", "", 1}, {"Выполнена", "", "А", "", 2},
                      {"Новая", "", "А", "", 3}, {"Выполнена", "", "Б", "", 4}});
    Fixture f(*db, requestColumns());
    f.clickTitle("stats");
    f.clickTitle("klient", Qt::ControlModifier);
    // stats, then klient: Выполнена А (2), Выполнена Б (4), Новая А (3), Новая Б (1).
    QCOMPARE(f.texts("dengi"), (QStringList{"2,00", "4,00", "3,00", "1,00"}));
    // Ctrl+click on a key reverses that key only.
    f.clickTitle("klient", Qt::ControlModifier);
    // klient now runs descending within each status while stats stays ascending: Выполнена Б (4),
    // А (2), Новая Б (1), А (3).
    QCOMPARE(f.texts("dengi"), (QStringList{"4,00", "2,00", "1,00", "3,00"}));
    // A plain click starts over with one key.
    f.clickTitle("dengi");
    // Sorted by dengi alone, ascending: 1 to 4.
    QCOMPARE(f.texts("dengi"), (QStringList{"1,00", "2,00", "3,00", "4,00"}));
}

void TestDataGrid::currentRowFollowsBothWays()
{
    addRequests(*db, {{"", "", "В", "", 1}, {"", "", "А", "", 2}, {"", "", "Б", "", 3}});
    Fixture f(*db, requestColumns());
    // The dataset holds В, А, Б in rows 0 to 2; sorted by klient, the grid shows А, Б, В.
    f.grid.sortByField("klient"); // shown order differs from the dataset's
    QCOMPARE(f.texts("klient"), (QStringList{"А", "Б", "В"}));
    QCOMPARE(f.table.currentRow(), 0);
    // Dataset row 0 is В, shown last, so the grid's current row is 2.
    QCOMPARE(f.gridRow(), 2);

    f.clickRow(0);
    // Clicking shown row 0 (А) moves the dataset to its row 1.
    QCOMPARE(f.table.currentRow(), 1);
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("А"));
    QTest::keyClick(&f.grid, Qt::Key_Down);
    // Down goes to shown row 1, Б, which is dataset row 2.
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Б"));

    f.table.setCurrentRow(0);
    QCOMPARE(f.gridRow(), 2);
    QVERIFY(f.grid.selectionModel()->isRowSelected(2, {}));
    // Exactly one row is selected: the current record's shown row.
    QCOMPARE(f.grid.selectionModel()->selectedRows().size(), 1);

}

// The current row is always one the grid shows: a filter, a refresh or a move
// of the dataset that hides it makes the first shown row current; with
// nothing shown there is no current record, and Ctrl+Delete does nothing.
void TestDataGrid::hiddenCurrentRowGivesWayToFirstShown()
{
    addRequests(*db, {{"", "", "Петров", "", 1}, {"", "", "Иванов", "", 2},
                      {"", "", "Сидоров", "", 3}, {"", "", "Иваненко", "", 4}});
    Fixture f(*db, requestColumns());
    // Turned on, so that Ctrl+Delete doing nothing below comes only from having no current row.
    f.grid.setKeyboardDelete(true);
    // Answers Ok to any box; the test expects none.
    testsupport::MessageRecorder boxes(QMessageBox::Ok);
    f.grid.sortByField("klient");
    // Sorted: Иваненко, Иванов, Петров, Сидоров, so shown row 2 is Петров.
    f.clickRow(2);
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Петров"));

    f.grid.setFilterText("klient", "ива");
    QCOMPARE(f.texts("klient"), (QStringList{"Иваненко", "Иванов"}));
    // The "ива" filter hides Петров, so the first shown row, Иваненко, becomes current.
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Иваненко"));
    QCOMPARE(f.gridRow(), 0);
    QVERIFY(!f.grid.currentRowHidden());

    // Another desk renames the current client; the refresh no longer shows it.
    f.clickRow(1);
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Иванов"));
    // Renames Иванов (dengi 2) behind the dataset's back; after the refresh, Смирнов no longer
    // matches "ива".
    db->exec("update worktarvesk set klient = 'Смирнов' where dengi = 2");
    f.table.refresh();
    QCOMPARE(f.texts("klient"), QStringList{"Иваненко"});
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Иваненко"));
    QCOMPARE(f.gridRow(), 0);

    // The dataset moved to a hidden row by the program comes back too.
    f.table.setCurrentRow(0);
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Иваненко"));

    // Nothing shown: no current record to delete.
    f.grid.setFilterText("klient", "ивах");
    QCOMPARE(f.grid.shownRowCount(), 0);
    QCOMPARE(f.gridRow(), -1);
    QVERIFY(f.grid.currentRowHidden());
    f.grid.setFocus();
    QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(boxes.messages().isEmpty());
    // No confirmation box came up and all four rows are still stored.
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.worktarvesk").toInt(), 4);
    // With the filter cleared, Иваненко stays current and is now first in the sorted rows.
    f.grid.setFilterText("klient", "");
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Иваненко"));
    QCOMPARE(f.gridRow(), 0);

    // A closed window's grid keeps its filter without pulling the row away;
    // two grids on screen with different filters settle on the first one's row.
    ui::DataGrid other;
    other.setColumns(requestColumns());
    // A second grid over the same source, with its own "сид" filter, shown once and then hidden.
    other.setDataSource(&f.source);
    other.setFilterText("klient", "сид");
    other.show();
    other.hide();
    // Shown row 3 is Смирнов; the hidden grid's filter, which would hide it, does not pull the
    // dataset away.
    f.clickRow(3);
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Смирнов"));
    other.show();
    // With both grids on screen, f.grid's "ива" filter settles on Иваненко, and the other grid,
    // which shows only Сидоров, has its current row hidden.
    f.grid.setFilterText("klient", "ива");
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Иваненко"));
    QVERIFY(other.currentRowHidden());
}

void TestDataGrid::moveFromGridPostsPendingChange()
{
    addRequests(*db, {{"", "", "А", "", 1}, {"", "", "Б", "", 2}});
    Fixture f(*db, requestColumns());
    // Puts dataset row 0 (А) into edit without posting it.
    f.table.edit();
    f.table.setFieldValue("klient", "Изменён");
    QCOMPARE(f.text(0, "klient"), QStringLiteral("Изменён")); // typed values show at once
    // Moving to another row posts the change first: the dataset is back in Browse and the database
    // holds the new value.
    f.clickRow(1);
    QCOMPARE(f.table.state(), DatasetState::Browse);
    QCOMPARE(f.table.currentRow(), 1);
    QCOMPARE(testsupport::scalar("select klient from tarvesk.worktarvesk where dengi = 1").toString(),
             QStringLiteral("Изменён"));
}

void TestDataGrid::refusedPostKeepsCursorOnDatasetRow()
{
    db->exec("insert into klients (name_kli) values ('А'), ('Б'), ('В')");
    GridColumn name{.field = "name_kli", .title = "Клиент", .width = 100};
    GridColumn phone{.field = "telefon", .title = "Телефон", .width = 100};
    // klients ordered by name_kli: А, Б, В in rows 0 to 2.
    Fixture f(*db, {name, phone}, "klients", "name_kli");
    testsupport::MessageRecorder boxes;
    f.table.edit();
    f.table.setFieldValue("telefon", "1234567890123456"); // longer than the column
    // Clicking row 2 tries to post the over-long phone; the failure raises one Critical box.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {},
                      f.grid.visualRect(f.grid.model()->index(2, 0)).center());
    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages()[0].icon, QMessageBox::Critical);
    // After the refusal the dataset stays in Edit on row 0, and the grid comes back to row 0; QTRY
    // lets that return happen after further events.
    QCOMPARE(f.table.state(), DatasetState::Edit);
    QCOMPARE(f.table.currentRow(), 0);
    QTRY_COMPARE(f.gridRow(), 0);
    QCOMPARE(f.grid.selectionModel()->selectedRows().size(), 1);
    QVERIFY(f.grid.selectionModel()->isRowSelected(0, {}));

    // The keyboard takes the same way back.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    // Down tries the post again and gets a second box.
    QCOMPARE(boxes.messages().size(), 2);
    QTRY_COMPARE(f.gridRow(), 0);
    QCOMPARE(f.table.currentRow(), 0);
}

void TestDataGrid::pendingRowShownLastAndDroppedOnCancel()
{
    addRequests(*db, {{"", "", "Б", "", 1}, {"", "", "А", "", 2}});
    Fixture f(*db, requestColumns());
    // Descending by klient with filter "Б": only Б shows.
    f.grid.sortByField("klient", Qt::DescendingOrder);
    f.grid.setFilterText("klient", "Б");
    QCOMPARE(f.grid.shownRowCount(), 1);

    f.table.append();
    QCOMPARE(f.grid.shownRowCount(), 2); // shown whatever the filter says
    // The appended row is dataset row 2; it shows after the filtered rows even though it does not
    // match "Б".
    QCOMPARE(f.datasetRowShownAt(1), 2);
    QCOMPARE(f.gridRow(), 1);
    f.table.setFieldValue("klient", "Аарон"); // sorts first by name
    QCOMPARE(f.text(1, "klient"), QStringLiteral("Аарон"));
    // Sorting again keeps it last.
    f.grid.sortByField("klient", Qt::AscendingOrder);
    // Ascending order would put Аарон first, yet the unposted row stays last.
    QCOMPARE(f.datasetRowShownAt(f.grid.shownRowCount() - 1), 2);
    QCOMPARE(f.gridRow(), f.grid.shownRowCount() - 1);

    // Cancel drops the pending row: one row shown and one counted.
    f.table.cancel();
    QCOMPARE(f.grid.shownRowCount(), 1);
    QCOMPARE(f.grid.footerText("id_zak"), QStringLiteral("1"));
    QCOMPARE(f.texts("klient"), QStringList{"Б"});
}

void TestDataGrid::postedRowFollowsFiltersAndSort()
{
    addRequests(*db, {{"", "", "Иванов", "", 1}, {"", "", "Иваненко", "", 2},
                      {"", "", "Сидоров", "", 3}, {"", "", "Ивашов", "", 4}});
    Fixture f(*db, requestColumns());
    f.grid.sortByField("klient");
    f.grid.setFilterText("klient", "ива");
    // The filter hides Сидоров; sorted: Иваненко, Иванов, Ивашов.
    QCOMPARE(f.texts("klient"), (QStringList{"Иваненко", "Иванов", "Ивашов"}));
    f.clickRow(1);
    const int ivanov = f.table.currentRow();
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Иванов"));

    // While it is typed the row keeps its place; posted, it sorts where it now belongs and stays current.
    f.table.edit();
    f.table.setFieldValue("klient", "Иваа");
    // Иваа would sort first, but while unposted it stays at shown row 1.
    QCOMPARE(f.texts("klient"), (QStringList{"Иваненко", "Иваа", "Ивашов"}));
    f.table.post();
    // Once posted, Иваа sorts before Иваненко; the dataset row is the same and it is now shown row
    // 0.
    QCOMPARE(f.texts("klient"), (QStringList{"Иваа", "Иваненко", "Ивашов"}));
    QCOMPARE(f.table.currentRow(), ivanov);
    QCOMPARE(f.gridRow(), 0);
    QCOMPARE(f.grid.selectionModel()->selectedRows().size(), 1);

    // Posted so that it no longer matches: it leaves, the count follows and
    // the row now in its place becomes current.
    f.table.edit();
    f.table.setFieldValue("klient", "Петров");
    QCOMPARE(f.grid.shownRowCount(), 3); // still typed: stays in sight
    f.table.post();
    // Posted as Петров, the row fails "ива" and leaves: two rows, a count of 2, and Иваненко in
    // shown row 0 becomes current.
    QCOMPARE(f.texts("klient"), (QStringList{"Иваненко", "Ивашов"}));
    QCOMPARE(f.grid.footerText("id_zak"), QStringLiteral("2"));
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Иваненко"));
    QCOMPARE(f.gridRow(), 0);

    // A row changed so that it matches now comes in at its place (the
    // filters hide every row, so the hidden row stays current).
    f.grid.setFilterText("klient", "");
    // Dataset row 2 is Сидоров; "иваненко-" then hides every row while Сидоров stays current.
    f.table.setCurrentRow(2); // Сидоров
    f.grid.setFilterText("klient", "иваненко-");
    QCOMPARE(f.grid.shownRowCount(), 0);
    f.table.edit();
    f.table.setFieldValue("klient", "Иваненко-Сидоров");
    f.table.post();
    // Posted as Иваненко-Сидоров, the row matches, comes in, and is the current shown row.
    QCOMPARE(f.texts("klient"), QStringList{"Иваненко-Сидоров"});
    QCOMPARE(f.gridRow(), 0);
    f.grid.setFilterText("klient", "ива");
    // Under "ива", Иваненко-Сидоров sits between Иваненко and Ивашов and stays current at shown
    // row 1.
    QCOMPARE(f.texts("klient"), (QStringList{"Иваненко", "Иваненко-Сидоров", "Ивашов"}));
    QCOMPARE(f.grid.footerText("id_zak"), QStringLiteral("3"));
    QCOMPARE(f.gridRow(), 1);

    // A cancelled edit puts the stored values back where they belong.
    f.table.edit();
    f.table.setFieldValue("klient", "Я");
    // Cancel restores Иваненко-Сидоров and its place; the dataset row is still 2.
    f.table.cancel();
    QCOMPARE(f.texts("klient"), (QStringList{"Иваненко", "Иваненко-Сидоров", "Ивашов"}));
    QCOMPARE(f.table.currentRow(), 2);

    // A new row posted takes its sorted place too.
    f.table.append();
    f.table.setFieldValue("klient", "Ивааа");
    // While unposted, the new row is shown last.
    QCOMPARE(f.texts("klient").last(), QStringLiteral("Ивааа"));
    f.table.post();
    // Once posted, Ивааа sorts first and stays current.
    QCOMPARE(f.texts("klient"), (QStringList{"Ивааа", "Иваненко", "Иваненко-Сидоров", "Ивашов"}));
    QCOMPARE(f.gridRow(), 0);
    QCOMPARE(f.table.fieldText("klient"), QStringLiteral("Ивааа"));
}

void TestDataGrid::typingKeepsScrollPosition()
{
    // 100 rows, far more than fit in the 300-pixel grid, so it scrolls.
    QList<Request> rows;
    for (int i = 0; i < 100; ++i)
        rows.push_back({"", "", QStringLiteral("Клиент %1").arg(i), "", i});
    addRequests(*db, rows);
    Fixture f(*db, requestColumns());
    QScrollBar *bar = f.grid.verticalScrollBar();
    QCOMPARE(f.table.currentRow(), 0);
    // Scrolls to the end while the current row stays 0, out of view.
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);

    f.table.edit();
    // Each change shows in the cell at once, yet none of them scrolls row 0 back into view.
    for (const QString typed : {"К", "Кл", "Кли"})
        f.table.setFieldValue("klient", typed);
    QCOMPARE(f.text(0, "klient"), QStringLiteral("Кли"));
    QCOMPARE(bar->value(), scrolled);
    f.table.cancel();
    // Cancel does not scroll either.
    QCOMPARE(bar->value(), scrolled);

    // A real move of the current row brings it into view.
    f.table.setCurrentRow(1);
    QVERIFY(bar->value() < scrolled);
    QCOMPARE(f.gridRow(), 1);
}

void TestDataGrid::cellParamsOncePerPaintedCell()
{
    addRequests(*db, {{"", "", "А", "", 1}, {"", "", "Б", "", 2}, {"", "", "В", "", 3}});
    Fixture f(*db, requestColumns());
    int calls = 0;
    // The callback gets the column, a row and the params to fill; here every cell turns yellow.
    f.grid.onGetCellParams = [&](const GridColumn &, int, ui::CellParams &params) {
        ++calls;
        params.background = Qt::yellow;
    };
    // repaint paints at once, so the calls can be counted straight after.
    f.grid.viewport()->repaint();
    // One call per painted cell: 3 rows × 6 columns = 18.
    QCOMPARE(calls, 3 * f.grid.columnCount());
    QCOMPARE(f.grid.viewport()->grab().toImage().pixelColor(f.grid.visualRect(f.index(2, "klient")).topLeft() + QPoint(2, 2)),
             QColor(Qt::yellow));
}

void TestDataGrid::cellParamsFollowMovedColumn()
{
    addRequests(*db, {{"", "", "А", "", 50}, {"", "", "Б", "", 500}});
    Fixture f(*db, requestColumns());
    QStringList titlesSeen;
    f.grid.onGetCellParams = [&](const GridColumn &column, int row, ui::CellParams &params) {
        titlesSeen << column.title;
        // row goes to f.table.value, so it is read as a dataset row; only the 500 row passes the
        // over-100 test.
        if (column.title == "Сумма" && f.table.value(row, f.table.fieldIndex("dengi")).value<data::Decimal>() > data::Decimal(100, 0)) {
            params.background = Qt::red;
            params.foreground = Qt::white;
            params.font.setItalic(true);
        }
    };
    QHeaderView *h = f.grid.horizontalHeader();
    const int money = f.col("dengi");
    // Moves Сумма to the leftmost visual place; its logical index, and so col(), stays the same.
    h->moveSection(h->visualIndex(money), 0);
    QCOMPARE(h->visualIndex(money), 0);
    QCOMPARE(f.col("dengi"), money);

    titlesSeen.clear();
    const QModelIndex rich = f.index(1, "dengi");
    // Reading a cell's colour roles runs the callback for that cell, which gets the Сумма column
    // although the section now sits at visual 0.
    QCOMPARE(rich.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    QCOMPARE(rich.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    QVERIFY(rich.data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(titlesSeen.value(0), QStringLiteral("Сумма"));
    // Cells the callback leaves alone carry no background data.
    QVERIFY(!f.index(0, "dengi").data(Qt::BackgroundRole).isValid());
    QVERIFY(!f.index(1, "klient").data(Qt::BackgroundRole).isValid());

    // On the selected row the callback's background still shows; other cells carry the highlight.
    f.clickRow(1);
    QCOMPARE(f.gridRow(), 1);
    const QImage shot = f.grid.viewport()->grab().toImage();
    const QRect moneyCell = f.grid.visualRect(rich);
    // On the selected row, the callback's red covers the highlight in the money cell, while the
    // klient cell shows the palette highlight.
    QCOMPARE(shot.pixelColor(moneyCell.topLeft() + QPoint(2, 2)), QColor(Qt::red));
    const QRect clientCell = f.grid.visualRect(f.index(1, "klient"));
    QCOMPARE(shot.pixelColor(clientCell.topLeft() + QPoint(2, 2)), f.grid.palette().color(QPalette::Highlight));
}

void TestDataGrid::hidingColumnByFieldAfterMove()
{
    addRequests(*db, {{"", "", "А", "", 1}});
    Fixture f(*db, requestColumns());
    QHeaderView *h = f.grid.horizontalHeader();
    const int klient = f.col("klient");
    h->moveSection(h->visualIndex(klient), 0);
    // Hiding by field name hides klient's own logical section, not id_zak, which sits at logical
    // 0.
    f.grid.setColumnVisible("klient", false);
    QVERIFY(h->isSectionHidden(klient));
    QVERIFY(!f.grid.column(klient).visible);
    QVERIFY(!f.grid.filterEditor("klient")->isVisible());
    for (const QString field : {"id_zak", "stats", "datazak", "zaktext", "dengi"})
        QVERIFY2(!h->isSectionHidden(f.col(field)), qPrintable(field));
    // The remaining columns still fill the viewport width.
    QCOMPARE(h->length(), f.grid.viewport()->width());

    f.grid.setColumnVisible("klient", true);
    QVERIFY(!h->isSectionHidden(klient));
    // Shown again, klient returns to the visual place it was moved to.
    QCOMPARE(h->visualIndex(klient), 0);
    QVERIFY(f.grid.filterEditor("klient")->isVisible());
}

void TestDataGrid::columnsFillWidthAndFollowUserResize()
{
    addRequests(*db, {{"", "", "А", "", 1}});
    Fixture f(*db, requestColumns());
    QHeaderView *h = f.grid.horizontalHeader();
    // Checks that the header fills the viewport and that each editor matches its section's
    // position and width, ending at the header's bottom below the title text.
    auto checkLayout = [&] {
        QCOMPARE(h->length(), f.grid.viewport()->width());
        // Each filter editor sits under its own title, wherever the column went.
        for (int c = 0; c < f.grid.columnCount(); ++c) {
            const QRect editor = f.grid.filterEditor(f.grid.column(c).field)->geometry();
            QCOMPARE(editor.left(), h->sectionViewportPosition(c));
            QCOMPARE(editor.width(), h->sectionSize(c));
            QCOMPARE(editor.bottom(), h->height() - 1);
            QVERIFY(editor.top() > h->fontMetrics().height());
        }
    };
    checkLayout();
    // Shares follow the designed widths: "zaktext" (200) is four times "id_zak" (50).
    QVERIFY(qAbs(h->sectionSize(f.col("zaktext")) - 4 * h->sectionSize(f.col("id_zak"))) <= 4);

    h->moveSection(h->visualIndex(f.col("zaktext")), 0);
    const int before = h->sectionSize(f.col("klient"));
    const int designed = f.grid.column(f.col("klient")).width;
    // A user resize is written back into the column's width, so the larger share lasts through
    // later layouts.
    h->resizeSection(f.col("klient"), before + 100);
    QVERIFY(f.grid.column(f.col("klient")).width > designed);
    QVERIFY(h->sectionSize(f.col("klient")) > before);
    checkLayout();

    f.grid.resize(1000, 300);
    // After the grid widens, the columns are laid out again to fill it; QTRY waits until that
    // happens.
    QTRY_COMPARE(h->length(), f.grid.viewport()->width());
    checkLayout();
}

void TestDataGrid::fitColumnsToContentsKeepsLimits()
{
    // 200 W's overflow zaktext's maxWidth; Константинопольский sets klient's width.
    addRequests(*db, {{"", "", "Короткий", QString(200, QLatin1Char('W')), 1},
                      {"", "", "Константинопольский", "", 2}});
    QList<GridColumn> columns = requestColumns();
    columns[4].maxWidth = 150;  // zaktext
    columns[0].minWidth = 90;   // id_zak
    Fixture f(*db, columns);
    f.clickRow(1);
    f.grid.setFilterText("klient", "Кор"); // the long name is filtered out but still counts
    const int row = f.table.currentRow();

    // Fitting measures every dataset row, filtered or not, then clamps to the limits: zaktext 150,
    // id_zak 90.
    f.grid.fitColumnsToContents();
    QCOMPARE(f.grid.column(f.col("zaktext")).width, 150);
    QCOMPARE(f.grid.column(f.col("id_zak")).width, 90);
    const int nameWidth = f.grid.fontMetrics().horizontalAdvance("Константинопольский");
    QVERIFY(f.grid.column(f.col("klient")).width >= nameWidth);
    // klient fits the long name with less than 40 pixels to spare.
    QVERIFY(f.grid.column(f.col("klient")).width < nameWidth + 40);
    // Fitting leaves the current row and the Browse state as they were.
    QCOMPARE(f.table.currentRow(), row);
    QCOMPARE(f.table.state(), DatasetState::Browse);
}

void TestDataGrid::ctrlDelete_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("rowsLeft");
    // Ctrl+Delete deletes only when it is enabled and Ok answers the box; Cancel or the default
    // off state leave both rows.
    QTest::newRow("off by default") << false << QMessageBox::Ok << 2;
    QTest::newRow("enabled, cancelled") << true << QMessageBox::Cancel << 2;
    QTest::newRow("enabled, confirmed") << true << QMessageBox::Ok << 1;
}

void TestDataGrid::ctrlDelete()
{
    QFETCH(bool, enabled);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, rowsLeft);
    db->exec("insert into klients (name_kli) values ('А'), ('Б')");
    GridColumn name{.field = "name_kli", .title = "Клиент"};
    Fixture f(*db, {name}, "klients", "name_kli");
    testsupport::MessageRecorder boxes(answer);
    if (enabled)
        f.grid.setKeyboardDelete(true);
    f.grid.setFocus();
    QTest::keyClick(&f.grid, Qt::Key_Insert);
    // Insert followed by a plain Delete must leave the dataset in Browse, raise no box and remove
    // no row.
    QTest::keyClick(&f.grid, Qt::Key_Delete);
    QCOMPARE(f.table.state(), DatasetState::Browse);
    QVERIFY(boxes.messages().isEmpty());

    // Only Ctrl+Delete asks for confirmation, and only when enabled.
    QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
    if (enabled) {
        QCOMPARE(boxes.messages().size(), 1);
        const ui::MessageRequest &box = boxes.messages()[0];
        // A fixed question with Ok and Cancel, Ok as default, under the application's title.
        QCOMPARE(box.text, QStringLiteral("Delete record?"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.defaultButton, QMessageBox::Ok);
        QCOMPARE(box.title, ui::applicationTitle());
    } else {
        QVERIFY(boxes.messages().isEmpty());
    }
    QCOMPARE(testsupport::scalar("select count(*) from tarvesk.klients").toInt(), rowsLeft);
    QCOMPARE(f.grid.shownRowCount(), rowsLeft);
    // Б remains last in every case; in the confirmed case it is the only row left.
    QCOMPARE(f.texts("name_kli").last(), QStringLiteral("Б"));
}

void TestDataGrid::findMovesToNextMatch()
{
    addRequests(*db, {{"", "", "Иванов", "принтер", 1}, {"", "", "Петров", "сканер", 2},
                      {"", "", "Сидоров", "Принтер HP", 3}});
    Fixture f(*db, requestColumns());
    testsupport::MessageRecorder boxes;
    f.grid.setFocus();
    // Ctrl+F opens a non-modal find dialog with Russian labels.
    QTest::keyClick(&f.grid, Qt::Key_F, Qt::ControlModifier);
    ui::FindDialog *dialog = f.grid.findDialog();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->findButton()->text(), QStringLiteral("Найти далее"));
    QCOMPARE(dialog->caseBox()->text(), QStringLiteral("Учитывать регистр"));

    // "принтер" is in row 0 and, ignoring case, in row 2's "Принтер HP".
    type(dialog->textEdit(), "принтер");
    QTest::mouseClick(dialog->findButton(), Qt::LeftButton);
    QCOMPARE(f.table.currentRow(), 2); // searching starts after the current row
    QTest::mouseClick(dialog->findButton(), Qt::LeftButton);
    QCOMPARE(f.table.currentRow(), 0); // and wraps
    dialog->caseBox()->setChecked(true);
    // With case on, only row 0's lower-case принтер matches; starting after row 0, the search
    // wraps back to it.
    QTest::mouseClick(dialog->findButton(), Qt::LeftButton);
    QCOMPARE(f.table.currentRow(), 0); // only the current row matches in lower case
    QVERIFY(boxes.messages().isEmpty());

    dialog->textEdit()->setText("нет такого");
    QTest::mouseClick(dialog->findButton(), Qt::LeftButton);
    // No match gives one box with the not-found text and leaves the current row alone.
    QCOMPARE(boxes.texts(), QStringList{"Текст не найден"});
    QCOMPARE(f.table.currentRow(), 0);
}

void TestDataGrid::tooltipOnlyForClippedText()
{
    addRequests(*db, {{"", "", "А", QString(80, QLatin1Char('x')), 1}, {"", "", QString(40, QLatin1Char('y')), "x", 2}});
    Fixture f(*db, requestColumns());
    // 80 x's are clipped in zaktext, so the tooltip is the whole text; a single "x" fits and gets
    // none.
    QCOMPARE(f.grid.cellToolTip(f.index(0, "zaktext")), QString(80, QLatin1Char('x')));
    QCOMPARE(f.grid.cellToolTip(f.index(1, "zaktext")), QString()); // fits
    // klient has no tooltip flag, so even its clipped 40 y's get none.
    QCOMPARE(f.grid.cellToolTip(f.index(1, "klient")), QString());  // not a tooltip column

    const QRect cell = f.grid.visualRect(f.index(0, "zaktext"));
    // A real ToolTip event at the cell makes QToolTip show the same text.
    QHelpEvent help(QEvent::ToolTip, cell.center(), f.grid.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(f.grid.viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), QString(80, QLatin1Char('x')));
    QToolTip::hideText();
}

void TestDataGrid::doubleClickPopupAndClosedDataset()
{
    addRequests(*db, {{"", "", "А", "", 1}});
    Fixture f(*db, requestColumns());
    QSignalSpy doubleClicks(&f.grid, &ui::DataGrid::rowDoubleClicked);
    const QPoint cell = f.grid.visualRect(f.index(0, "klient")).center();
    // A double-click on a row emits rowDoubleClicked once.
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(doubleClicks.size(), 1);

    QMenu menu;
    menu.addAction("Изменить");
    f.grid.setPopupMenu(&menu);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, cell, f.grid.viewport()->mapToGlobal(cell));
    // A context-menu event on the viewport pops up the menu given to setPopupMenu.
    QApplication::sendEvent(f.grid.viewport(), &rightClick);
    QTRY_VERIFY(menu.isVisible());
    menu.hide();

    // Closing the dataset empties the rows but keeps the six columns, their titles and a count
    // footer of 0.
    f.table.close();
    QCOMPARE(f.grid.shownRowCount(), 0);
    QCOMPARE(f.grid.model()->columnCount(), 6);
    QCOMPARE(f.grid.model()->headerData(f.col("klient"), Qt::Horizontal).toString(), QStringLiteral("Клиент"));
    QCOMPARE(f.grid.footerText("id_zak"), QStringLiteral("0"));
    // A double-click on empty space still emits the signal.
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(doubleClicks.size(), 2);

    // Reopening fills the grid again without attaching it anew.
    f.table.open();
    QCOMPARE(f.grid.shownRowCount(), 1);

    // A grid whose dataset is destroyed before it is empty, and clicks reach nothing.
    ui::DataGrid orphan;
    orphan.setColumns(requestColumns());
    QCOMPARE(orphan.shownRowCount(), 0);
    {
        // The table and its source are destroyed at the closing brace while the grid lives on.
        data::Table table(*db, "Short", "worktarvesk", "id_zak");
        data::DataSource source(&table, "DSShort");
        orphan.setDataSource(&source);
        table.open();
        QCOMPARE(orphan.shownRowCount(), 1);
    }
    // The grid lets go of the destroyed dataset: no rows, and dataset() is null.
    QCOMPARE(orphan.shownRowCount(), 0);
    QVERIFY(!orphan.dataset());
    orphan.resize(400, 200);
    orphan.show();
    QTest::mouseClick(orphan.viewport(), Qt::LeftButton, {}, QPoint(30, 10));
}

TARVESK_TEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
