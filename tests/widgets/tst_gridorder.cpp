// Filters and sorting of the grid give the same rows in the same order as
// the plain way: every display text folded and searched, every row compared
// by collation or by value, NULL first, ties in the dataset's order.
#include "datagrid.h"
#include "datagridmodel.h"
#include "datagridproxy.h"
#include "decimal.h"
#include "fieldvalue.h"
#include "testmain.h"
#include "testserver.h"

#include <QCollator>
#include <QtTest>
#include <algorithm>
#include <numeric>

using ui::GridColumn;

namespace {

// Column order follows this list, so index 2 is datazak, the column given a display format below.
const QStringList kFields{"id_zak", "stats", "datazak", "klient", "zaktext", "dengi"};

// Members are built in declaration order: the table first, then the source on it, then the grid,
// which is destroyed first. Columns and source are set before the table opens and the grid is
// shown.
struct Grid {
    data::Table table;
    data::DataSource source;
    ui::DataGrid grid;
    explicit Grid(data::Connection &db) : table(db, "T", "worktarvesk", "id_zak"), source(&table, "S")
    {
        QList<GridColumn> columns;
        for (const QString &f : kFields)
            columns.append(GridColumn{.field = f, .title = f});
        columns[2].displayFormat = "dd.MM.yyyy HH:mm";
        grid.setColumns(columns);
        grid.setDataSource(&source);
        table.open();
        grid.resize(600, 300);
        grid.show();
    }
    // qobject_cast returns nullptr if the grid's model is not a GridProxy.
    ui::GridProxy *proxy() { return qobject_cast<ui::GridProxy *>(grid.model()); }
    // Maps each shown grid row to its dataset row, giving the visible order as dataset indices to
    // compare with the plain results.
    std::vector<int> shown() const
    {
        std::vector<int> rows;
        for (int r = 0; r < grid.shownRowCount(); ++r)
            rows.push_back(grid.datasetRow(r));
        return rows;
    }
    QVariant value(int row, const QString &field) const { return table.value(row, table.fieldIndex(field)); }
    // Builds the text the grid should display: empty for NULL, and datazak in the current locale
    // with the column's format. Every other field goes through dbvalue::format with its field
    // type.
    QString text(int row, const QString &field) const
    {
        const QVariant v = value(row, field);
        if (v.isNull())
            return {};
        if (field == "datazak")
            return QLocale().toString(v.toDateTime(), "dd.MM.yyyy HH:mm");
        return ui::dbvalue::format(v, table.fields()[table.fieldIndex(field)].type);
    }
};

// Reduces values to one comparable double. A date-time becomes Julian day × 86 400 000 plus the
// milliseconds of the day. A Decimal becomes units / 10^scale, so units 1230 at scale 2 give 12.3.
double numberOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return double(v.toDateTime().date().toJulianDay()) * 86400000.0 + v.toDateTime().time().msecsSinceStartOfDay();
    if (ui::dbvalue::isDecimal(v.metaType()))
        return double(v.value<data::Decimal>().units()) / std::pow(10.0, v.value<data::Decimal>().scale());
    return v.toDouble();
}

// The plain sort: stable, by each key in turn.
std::vector<int> plainSort(const Grid &g, const std::vector<std::pair<QString, Qt::SortOrder>> &keys)
{
    // The collator is fixed to Russian and case-insensitive, whatever the default locale.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Starts from 0 … rowCount−1 in dataset order. stable_sort keeps that order for rows equal on
    // every key.
    std::vector<int> rows(size_t(g.table.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const auto &[field, order] : keys) {
            const QVariant va = g.value(a, field), vb = g.value(b, field);
            int c = 0;
            // A NULL a against a set b gives 0 − 1 = −1, so NULL sorts first ascending. The
            // descending flip below puts it last. Two NULLs tie and fall through to the next key.
            if (va.isNull() || vb.isNull())
                c = int(!va.isNull()) - int(!vb.isNull());
            else if (va.typeId() == QMetaType::QString)
                c = collator.compare(va.toString(), vb.toString());
            else
                c = numberOf(va) < numberOf(vb) ? -1 : numberOf(va) > numberOf(vb) ? 1 : 0;
            if (c != 0)
                return order == Qt::DescendingOrder ? c > 0 : c < 0;
        }
        // All keys tie, so neither row goes first and stable_sort keeps dataset order.
        return false;
    });
    return rows;
}

// Keeps the given order. Empty text matches every row, because any string contains the empty
// string.
std::vector<int> plainFilter(const Grid &g, const std::vector<int> &order, const QString &field, const QString &text,
                             bool exact = false)
{
    std::vector<int> out;
    for (int r : order)
        if (exact ? g.text(r, field) == text : g.text(r, field).toCaseFolded().contains(text.toCaseFolded()))
            out.push_back(r);
    return out;
}

} // namespace

class TestGridOrder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sortsAsThePlainWay();
    void filtersAsThePlainWay_data();
    void filtersAsThePlainWay();
    void changesKeepTheOrder();

private:
    std::unique_ptr<data::Connection> db;
};

void TestGridOrder::initTestCase()
{
    testsupport::freshInstallation();
    db = testsupport::accountConnection();
    // Names that differ only in case or in ё/е, Latin names, digits compared as text, an empty
    // name, leading blanks and symbols, all to test collation and folding.
    const QStringList names{"Иванов", "иванов", "ИВАНОВ", "Ёлкин", "елкин", "Елкин", "Zeta", "alpha", "Alpha",
                            "Ґанок", "10", "9", "ООО «Ромашка»", "Фирма — №1", "µ-метр", "Їжак", "", "ёж",
                            "Ежов", "  пробел", "ЉУБА Ђ"};
    const QStringList money{"0.10", "12.30", "-5.00", "1000.50", "0.00", "12.30"};
    // Over 120 rows, klient is NULL when i % 11 == 10, money when i % 7 == 6 and the date when i %
    // 13 == 12. Otherwise, i = 7 gives month 2, day 3 and 07:00. Money repeats "12.30", so ties
    // occur.
    for (int i = 0; i < 120; ++i) {
        const QVariant klient = i % 11 == 10 ? QVariant() : QVariant(names[i % names.size()]);
        const QVariant dengi = i % 7 == 6 ? QVariant() : QVariant(money[i % money.size()]);
        const QVariant date = i % 13 == 12 ? QVariant()
                                           : QVariant(QDateTime(QDate(2024, 1 + i % 3, 1 + i % 5), QTime(i % 24, 0))
                                                              .toString("yyyy-MM-dd HH:mm:ss"));
        db->exec("insert into worktarvesk (stats, datazak, klient, zaktext, dengi) values (?, ?, ?, ?, ?)",
                 {QStringList{"Высокая", "Средняя", "Низкая"}[i % 3], date, klient,
                  QString("Заявка %1: %2").arg(i).arg(names[(i * 7) % names.size()]), dengi});
    }
}

void TestGridOrder::sortsAsThePlainWay()
{
    Grid g(*db);
    // Ascending, descending and ascending again, so switching back also matches the plain sort.
    for (const QString &field : kFields)
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder}) {
            g.grid.sortByField(field, order);
            QVERIFY2(g.shown() == plainSort(g, {{field, order}}), qPrintable(field));
        }
    g.grid.sortByField("stats", Qt::AscendingOrder);
    // With true the field is added after the earlier keys, as the three-key plainSort it is
    // compared with shows.
    g.grid.sortByField("klient", Qt::DescendingOrder, true);
    g.grid.sortByField("dengi", Qt::AscendingOrder, true);
    QVERIFY(g.shown() == plainSort(g, {{"stats", Qt::AscendingOrder}, {"klient", Qt::DescendingOrder},
                                       {"dengi", Qt::AscendingOrder}}));
}

void TestGridOrder::filtersAsThePlainWay_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Cyrillic, any case") << "klient" << "иванов";
    QTest::newRow("ё is not е") << "klient" << "ёл";
    QTest::newRow("Latin") << "klient" << "alp";
    QTest::newRow("Ukrainian Ґ") << "klient" << "ґа";
    QTest::newRow("quotes and dash") << "klient" << "«ро";
    QTest::newRow("micro sign") << "klient" << "µ-";
    QTest::newRow("Ї") << "klient" << "ї";
    QTest::newRow("Љ") << "klient" << "љуба ђ";
    QTest::newRow("blanks") << "klient" << "  п";
    QTest::newRow("long text") << "zaktext" << "заявка 1";
    QTest::newRow("money") << "dengi" << "12,3";
    QTest::newRow("date") << "datazak" << "01.02";
    QTest::newRow("number") << "id_zak" << "11";
}

// Typed a letter at a time (each one narrowing), then taken back, with a sort
// and another column's filter around.
void TestGridOrder::filtersAsThePlainWay()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    // Commas become the locale's decimal point, so the money filter searches in the same form that
    // dbvalue::format displays.
    typed.replace(',', QLocale().decimalPoint());
    Grid g(*db);
    g.grid.sortByField("klient", Qt::DescendingOrder);
    const std::vector<int> sorted = plainSort(g, {{"klient", Qt::DescendingOrder}});
    for (int n = 1; n <= typed.size(); ++n) {
        g.grid.setFilterText(field, typed.left(n));
        QVERIFY2(g.shown() == plainFilter(g, sorted, field, typed.left(n)), qPrintable(typed.left(n)));
    }
    // Taking letters back down to n = 0 ends with an empty filter, which must again show every row
    // in sort order.
    for (int n = typed.size() - 1; n >= 0; --n) {
        g.grid.setFilterText(field, typed.left(n));
        QVERIFY2(g.shown() == plainFilter(g, sorted, field, typed.left(n)), qPrintable(typed.left(n)));
    }
    g.grid.setFilterText(field, typed);
    // Two columns' filters apply together: the rows must match both texts.
    g.grid.setFilterText("stats", "сред");
    QVERIFY(g.shown() == plainFilter(g, plainFilter(g, sorted, field, typed), "stats", "сред"));
    g.grid.setFilterText("stats", QString());
    // A value chosen from the list: the whole text, exactly.
    const int c = g.grid.columnIndexOfField(field);
    g.grid.setFilterText(field, QString());
    // The first shown row's full text is filtered for with exact set to true. Only rows whose
    // display text equals it whole remain.
    const QString first = g.text(g.shown().front(), field);
    g.proxy()->setFilter(c, first, true);
    QVERIFY(g.shown() == plainFilter(g, sorted, field, first, true));
}

// Rows posted, appended and removed under a sort and a filter, then sorted
// and filtered again: the same as the plain way.
void TestGridOrder::changesKeepTheOrder()
{
    Grid g(*db);
    g.grid.sortByField("klient", Qt::AscendingOrder);
    g.grid.setFilterText("klient", "ов");
    // Row 3 is edited, a row is appended and row 10 removed while the sort and filter are active.
    // The filter is then retyped before the result is compared.
    g.table.setCurrentRow(3);
    g.table.edit();
    g.table.setFieldValue("klient", "Абрамов");
    g.table.post();
    g.table.append();
    g.table.setFieldValue("klient", "Яковлев");
    g.table.setFieldValue("datazak", QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
    g.table.post();
    g.table.setCurrentRow(10);
    g.table.remove();
    g.grid.setFilterText("klient", "о");
    g.grid.setFilterText("klient", "ов");
    QVERIFY(g.shown() == plainFilter(g, plainSort(g, {{"klient", Qt::AscendingOrder}}), "klient", "ов"));
    g.grid.sortByField("klient", Qt::DescendingOrder);
    QVERIFY(g.shown() == plainFilter(g, plainSort(g, {{"klient", Qt::DescendingOrder}}), "klient", "ов"));
}

TARVESK_TEST_MAIN(TestGridOrder)
#include "tst_gridorder.moc"
