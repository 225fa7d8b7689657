#include "clientfixture.h"
#include "datagrid.h"
#include "messagerecorder.h"
#include "registergrid.h"
#include "testmain.h"
#include "testserver.h"
#include "ui_worker.h"
#include "worker.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;

namespace {

// Fills the register of February 2024 with one row a priority and status.
void fillRegister()
{
    rootConnection("tarvesk")->exec(
        "insert into worktarvesk (datazak, klient, stats, z_info, dengi) values "
        "('2024-02-01 09:00', 'Альфа', 'Высокая', 'Выполнена', 10), "
        "('2024-02-02 09:00', 'Бета', 'Средняя', 'Новая', 20), "
        "('2024-02-03 09:00', 'Альфа-Плюс', 'Низкая', 'Принята', 30), "
        "('2024-02-04 09:00', 'Гамма', 'Средняя', 'В работе', 40), "
        "('2024-02-05 09:00', 'Бета', 'высокая', 'Выполнена ', 50)");
}

QColor cellColour(ui::DataGrid *grid, int shownRow, const QString &field, int role)
{
    const QModelIndex index = grid->model()->index(shownRow, grid->columnIndexOfField(field));
    const QVariant v = grid->model()->data(index, role);
    if (v.isValid())
        return v.value<QBrush>().color();
    // Nothing set: the grid's own colours.
    return grid->palette().color(role == Qt::BackgroundRole ? QPalette::Base : QPalette::Text);
}

int shownRowOfClient(ui::DataGrid *grid, const QString &client)
{
    const int f = grid->dataset()->fieldIndex("klient");
    for (int r = 0; r < grid->shownRowCount(); ++r)
        if (grid->dataset()->value(grid->datasetRow(r), f).toString() == client)
            return r;
    return -1;
}

} // namespace

class TestRegisterGrid : public QObject {
    Q_OBJECT
private slots:
    void colourRules_data();
    void colourRules();
    void coloursFollowMovedColumns();
    void columnsAsDesigned();
    void clientFilterAndCount();
    void sortingAndReversing();
    void commandsActOnTheShownRequest();
    void costColumnByRole_data();
    void costColumnByRole();
    void doubleClickBeforeConnecting();
};

void TestRegisterGrid::colourRules_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stats");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("foreground");
    const QColor grid(1, 2, 3), text(4, 5, 6);
    QTest::newRow("high") << "Важность" << "Высокая" << "" << QColor(Qt::white) << QColor(255, 0, 0);
    QTest::newRow("medium") << "Важность" << "Средняя" << "" << QColor(Qt::white) << QColor(255, 128, 0);
    QTest::newRow("low") << "Важность" << "Низкая" << "" << QColor(Qt::white) << QColor(0, 255, 0);
    QTest::newRow("new") << "Статус" << "" << "Новая" << QColor(239, 78, 16) << text;
    QTest::newRow("accepted") << "Статус" << "" << "Принята" << QColor(234, 163, 45) << text;
    QTest::newRow("in work") << "Статус" << "" << "В работе" << QColor(242, 242, 87) << text;
    QTest::newRow("done") << "Статус" << "Высокая" << "Выполнена" << QColor(159, 241, 69) << text;
    QTest::newRow("letter case counts") << "Статус" << "" << "выполнена" << grid << text;
    QTest::newRow("trailing blank counts") << "Статус" << "" << "Выполнена " << grid << text;
    QTest::newRow("priority lower case") << "Важность" << "высокая" << "" << grid << text;
    QTest::newRow("other column") << "Клиент" << "Высокая" << "Новая" << grid << text;
}

void TestRegisterGrid::colourRules()
{
    QFETCH(QString, title);
    QFETCH(QString, stats);
    QFETCH(QString, status);
    QFETCH(QColor, background);
    QFETCH(QColor, foreground);
    ui::CellParams params{QColor(1, 2, 3), QColor(4, 5, 6), QFont()};
    registerCellColours(title, stats, status, params);
    QCOMPARE(params.background, background);
    QCOMPARE(params.foreground, foreground);
}

void TestRegisterGrid::coloursFollowMovedColumns()
{
    ClientFixture f;
    fillRegister();
    f.signIn(kAdmin, kAdmin);
    ui::DataGrid *grid = f.frmMain->DBGridEh1;
    QHeaderView *header = grid->horizontalHeader();
    header->moveSection(header->visualIndex(grid->columnIndexOfField("z_info")), 0);
    const int alpha = shownRowOfClient(grid, "Альфа");
    QCOMPARE(cellColour(grid, alpha, "z_info", Qt::BackgroundRole), QColor(159, 241, 69));
    QCOMPARE(cellColour(grid, alpha, "stats", Qt::ForegroundRole), QColor(255, 0, 0));
    QCOMPARE(cellColour(grid, alpha, "stats", Qt::BackgroundRole), QColor(Qt::white));
    QVERIFY(cellColour(grid, alpha, "klient", Qt::BackgroundRole) != QColor(159, 241, 69));
    const int gamma = shownRowOfClient(grid, "Гамма");
    QCOMPARE(cellColour(grid, gamma, "z_info", Qt::BackgroundRole), QColor(242, 242, 87));
    QCOMPARE(cellColour(grid, gamma, "stats", Qt::ForegroundRole), QColor(255, 128, 0));
}

void TestRegisterGrid::columnsAsDesigned()
{
    ClientFixture f;
    ui::DataGrid *grid = f.frmMain->DBGridEh1;
    QStringList titles;
    for (int c = 0; c < grid->columnCount(); ++c)
        titles << grid->column(c).title;
    QCOMPARE(titles, (QStringList{"Номер", "Важность", "Дата заявки", "Клиент", "Заявка", "Исполнитель",
                                  "Дата выполения", "Результат", "Статус", "Стоимость"}));
    QVERIFY(grid->isColumnHidden(grid->columnIndexOfField("dengi")));
    QCOMPARE(grid->shownRowCount(), 0);
    QCOMPARE(grid->footerText("id_zak"), QStringLiteral("Заявок:"));
    QCOMPARE(grid->footerText("stats"), QStringLiteral("0"));
    QCOMPARE(grid->footerColor(), QColor(223, 223, 223));

    fillRegister();
    f.signIn(kAdmin, kAdmin);
    const QModelIndex date = grid->model()->index(0, grid->columnIndexOfField("datazak"));
    QCOMPARE(grid->model()->data(date).toString(), QStringLiteral("01.02.2024 09:00"));
    QCOMPARE(grid->model()->data(grid->model()->index(0, grid->columnIndexOfField("stats")), Qt::FontRole)
                 .value<QFont>().bold(), true);
    QCOMPARE(grid->footerText("stats"), QStringLiteral("5"));
    // Money stands right-aligned, as numbers do.
    const QModelIndex cost = grid->model()->index(0, grid->columnIndexOfField("dengi"));
    QCOMPARE(Qt::Alignment(grid->model()->data(cost, Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
}

void TestRegisterGrid::clientFilterAndCount()
{
    ClientFixture f;
    fillRegister();
    f.signIn(kAdmin, kAdmin);
    ui::DataGrid *grid = f.frmMain->DBGridEh1;
    QWidget *editor = grid->filterEditor("klient");
    QVERIFY(editor);
    auto *line = editor->findChild<QLineEdit *>();
    if (!line)
        line = qobject_cast<QLineEdit *>(editor);
    QVERIFY(line);
    line->setFocus();
    typeText(line, QStringLiteral("аль"));
    QTRY_COMPARE(grid->shownRowCount(), 2);
    QCOMPARE(grid->footerText("stats"), QStringLiteral("2"));
    typeText(line, QStringLiteral("фа-"));
    QTRY_COMPARE(grid->shownRowCount(), 1);
    QCOMPARE(grid->footerText("stats"), QStringLiteral("1"));
    grid->clearFilters();
    QCOMPARE(grid->footerText("stats"), QStringLiteral("5"));
}

void TestRegisterGrid::sortingAndReversing()
{
    ClientFixture f;
    fillRegister();
    f.signIn(kAdmin, kAdmin);
    ui::DataGrid *grid = f.frmMain->DBGridEh1;
    auto clients = [&] {
        QStringList out;
        for (int r = 0; r < grid->shownRowCount(); ++r)
            out << grid->dataset()->value(grid->datasetRow(r), grid->dataset()->fieldIndex("klient")).toString();
        return out;
    };
    QHeaderView *header = grid->horizontalHeader();
    const int section = grid->columnIndexOfField("klient");
    const QPoint title(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 6);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(clients(), (QStringList{"Альфа", "Альфа-Плюс", "Бета", "Бета", "Гамма"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(clients(), (QStringList{"Гамма", "Бета", "Бета", "Альфа-Плюс", "Альфа"}));
    QCOMPARE(grid->dataset()->rowCount(), 5); // sorted in memory, no new query
}

// The commands act on the request the grid marks: a filter or a refresh that
// hides it makes the first shown request current; with none shown, the
// commands that need a request do nothing.
void TestRegisterGrid::commandsActOnTheShownRequest()
{
    ClientFixture f;
    fillRegister();
    f.signIn(kAdmin, kAdmin);
    ui::DataGrid *grid = f.frmMain->DBGridEh1;
    const data::Dataset &q = f.dm->tarveskQuery;
    const auto current = [&] { return q.fieldValue("id_zak").toInt(); };
    const auto select = [&](const QString &client) {
        grid->setCurrentIndex(grid->model()->index(shownRowOfClient(grid, client), grid->columnIndexOfField("klient")));
    };
    select("Гамма");
    QCOMPARE(current(), 4);

    grid->setFilterText("z_info", "нов");
    QCOMPARE(grid->shownRowCount(), 1);
    QCOMPARE(current(), 2);
    QCOMPARE(grid->currentIndex().row(), 0);
    f.frmMain->btnEdZ->trigger();
    auto *card = theOpenDialog<TfrmZayavka>();
    QVERIFY(card);
    QCOMPARE(card->form()->DBText1->text(), QStringLiteral("2"));
    press(card->form()->SpeedButton2);

    grid->setFilterText("z_info", "нет такого");
    QCOMPARE(grid->shownRowCount(), 0);
    MessageRecorder boxes(QMessageBox::Yes);
    for (QAction *command : {f.frmMain->btnEdZ, f.frmMain->N16, f.frmMain->btnDelZ, f.frmMain->N11, f.frmMain->D1,
                             f.frmMain->N21})
        command->trigger();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(openDialogs<TfrmZayavka>().isEmpty());
    QVERIFY(boxes.messages().isEmpty());
    QCOMPARE(q.state(), data::DatasetState::Browse);
    QCOMPARE(scalar("select count(*) from tarvesk.worktarvesk").toInt(), 5);
    QCOMPARE(scalar("select stats from tarvesk.worktarvesk where id_zak = 2").toString(), QStringLiteral("Средняя"));

    // Another desk renames the current request's client; the refresh no longer shows it.
    grid->setFilterText("z_info", "");
    grid->setFilterText("klient", "бета");
    QCOMPARE(grid->shownRowCount(), 2);
    grid->setCurrentIndex(grid->model()->index(1, grid->columnIndexOfField("klient")));
    const int hidden = current();
    rootConnection("tarvesk")->exec("update worktarvesk set klient = 'Дельта' where id_zak = ?", {hidden});
    QSignalSpy refreshed(&f.dm->tarveskQuery, &data::Dataset::backgroundRefreshDone);
    f.frmMain->actRefresh->trigger();
    QVERIFY(refreshed.wait(10000));
    QCOMPARE(grid->shownRowCount(), 1);
    QVERIFY(current() != hidden);
    QCOMPARE(grid->datasetRow(0), q.currentRow());
    QCOMPARE(grid->currentIndex().row(), 0);
}

void TestRegisterGrid::costColumnByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("shown");
    QTest::newRow("administrator") << "Администратор" << true;
    QTest::newRow("employee") << "Сотрудник" << true;
    QTest::newRow("user") << "Пользователь" << false;
}

void TestRegisterGrid::costColumnByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, shown);
    ClientFixture f;
    ui::DataGrid *grid = f.frmMain->DBGridEh1;
    QHeaderView *header = grid->horizontalHeader();
    header->moveSection(header->visualIndex(grid->columnIndexOfField("dengi")), 1);
    f.signIn(role == kAdmin ? kAdmin : QStringLiteral("Петров"), role);
    QCOMPARE(!grid->isColumnHidden(grid->columnIndexOfField("dengi")), shown);
    for (const char *other : {"id_zak", "stats", "klient", "z_info"})
        QVERIFY2(!grid->isColumnHidden(grid->columnIndexOfField(other)), other);
}

void TestRegisterGrid::doubleClickBeforeConnecting()
{
    ClientFixture f;
    MessageRecorder boxes;
    ui::DataGrid *grid = f.frmMain->DBGridEh1;
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(boxes.texts(), QStringList{"tarveskQuery: Cannot perform this operation on a closed dataset"});
}

TARVESK_TEST_MAIN(TestRegisterGrid)
#include "tst_registergrid.moc"
