// The compact row store: it gives back what the readers give (NULLs, zero
// dates, decimals, Cyrillic), keeps any value put in it, and a cancelled
// reopen keeps the rows.
#include "zerodate.h"
#include "dataset.h"
#include "decimal.h"
#include "resultreader.h"
#include "rowstore.h"
#include "testmain.h"
#include "testserver.h"

#include <QtTest>

using data::Decimal;
using data::RowStore;

namespace {

// Equal as the readers' values must be: same type, same value, date-times
// in the same form.
bool same(const QVariant &a, const QVariant &b)
{
    // Besides ==, both values must have the same metaType and nullness. Date-times must also agree
    // on time spec and time of day, and Decimals on scale, so 1.50 and 1.5 count as different
    // here.
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull() || a != b)
        return false;
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime().timeSpec() == b.toDateTime().timeSpec()
               && a.toDateTime().time() == b.toDateTime().time();
    if (a.metaType() == QMetaType::fromType<Decimal>())
        return a.value<Decimal>().scale() == b.value<Decimal>().scale();
    return true;
}

// Formats a value as type(text) for failure messages; a QString "x" shows as QString(x).
QString shown(const QVariant &v)
{
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString());
}

} // namespace

class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    void storeEqualsPortableReader();
    void valuesComeBackAsPut();
    void cancelledReopenKeepsRows();
};

// Fills a cp1251 table with one all-NULL row and rows of extreme, zero-date, fractional and
// Cyrillic values. A portable read gives the reference values. Three RowStores are then filled by
// the fast reader over a stored result, by the streaming reader and by the portable reader, and
// every cell of each must equal the reference.
void TestRowStore::storeEqualsPortableReader()
{
    testsupport::freshInstallation();
    auto root = testsupport::rootConnection("tarvesk");
    // An empty sql_mode lets the server take the zero dates inserted below.
    root->exec("set session sql_mode = ''");
    root->exec("create table mixed (id int auto_increment primary key, n int, big bigint, d datetime, "
               "f datetime(6), day date, money decimal(10,2), wide decimal(30,4), txt varchar(40), "
               "bin varbinary(8), blb blob) character set cp1251");
    root->exec("insert into mixed (n, big, d, f, day, money, wide, txt, bin, blb) values "
               "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
               "(-7, -9000000000, '0000-00-00 00:00:00', '2024-02-29 23:59:59.123456', '0000-00-00', 0.10, "
               "123456789012345678901234.5678, 'Ёлка «ёж» — №1', x'00ff10', x'0102'), "
               "(0, 0, '2024-01-01 00:00:00', '2024-01-01 00:00:00.5', '2024-12-31', -12345678.99, 0, '', '', ''), "
               "(2147483647, 9223372036854775807, '1999-12-31 23:59:59', '1000-01-01 00:00:00', '1000-01-01', "
               "99999999.99, -1.0001, 'ПРИВЕТ мир', 'x', 'y')");
    const QString sql = "select * from mixed order by id";

    QList<data::Field> portableFields;
    std::vector<QVariant> portable;
    QSqlQuery q0 = root->exec(sql);
    data::readPortably(q0, portableFields, portable);
    // Portable values are laid out row after row, so cell (r, c) is at r * columns + c; with 11
    // columns, row 1, column 3 is at 14.
    const int columns = int(portableFields.size());

    // The fast reader over a stored result, the same rows as they stream,
    // and the portable reader, each into a store.
    QList<data::Field> fields;
    RowStore fast, streamed, viaPortable;
    QSqlQuery q1 = root->exec(sql);
    QVERIFY(data::readClientLibraryResult(q1, fields, fast));
    QVERIFY(data::streamResult(*root, sql, fields, streamed));
    QSqlQuery q2 = root->exec(sql);
    data::readPortably(q2, fields, viaPortable);

    for (const RowStore *store : {&fast, &streamed, &viaPortable}) {
        QCOMPARE(store->rowCount(), 4);
        QCOMPARE(store->columnCount(), columns);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < columns; ++c) {
                const QVariant want = portable[size_t(r * columns + c)];
                const QVariant got = store->value(r, c);
                QVERIFY2(same(got, want), qPrintable(QString("row %1, %2: %3 / %4")
                                                         .arg(r).arg(portableFields[c].name, shown(got), shown(want))));
            }
    }
    // Indexes follow the table definition: 3 is d, 6 money, 7 wide, 8 txt. A zero datetime comes
    // back as a ZeroDate holding its text, and the 28-digit decimal keeps every digit.
    QCOMPARE(streamed.value(1, 8).toString(), QStringLiteral("Ёлка «ёж» — №1"));
    QCOMPARE(streamed.value(1, 3).value<data::ZeroDate>().text, QStringLiteral("0000-00-00 00:00:00"));
    QCOMPARE(streamed.value(1, 7).toString(), QStringLiteral("123456789012345678901234.5678"));
    QCOMPARE(streamed.kind(6), RowStore::Kind::Decimal);
    QCOMPARE(streamed.kind(8), RowStore::Kind::Text);
    // The link is free again after streaming.
    QCOMPARE(root->exec("select count(*) from mixed").next(), true);
}

// An eight-column store gets 150 rows cycling through five cases, mirrored in a vector of
// QVariantLists used as the model. After the appends, after the removals and after the cell
// changes, every cell must match the model in type and value, and an invalid model value must read
// back invalid.
void TestRowStore::valuesComeBackAsPut()
{
    // Every kind, NULLs, and values that do not fit their column's form.
    const QDateTime utc(QDate(2024, 3, 1), QTime(9, 30, 15, 250), Qt::UTC);
    // The first case, appended first, gives each column its kind. The other cases put NULLs,
    // values of other types ('7' as text in the int column, unsigned, float, local rather than UTC
    // time) and edge values: -0.0, a lone surrogate, and empty versus null strings and byte
    // arrays.
    const QList<QVariantList> cases{
        {1, qlonglong(5), 1.5, QVariant::fromValue(Decimal(1230, 2)), utc, QDate(2024, 1, 2), "Клиент", QByteArray("\x00\x01", 2)},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {"7", 5u, float(2.5), QVariant::fromValue(Decimal(15, 1)), QDateTime(QDate(2024, 3, 1), QTime(9, 0)),
         QDate(), QString(), QByteArray()},
        {-3, qlonglong(-1), -0.0, "123456789012345678901234.5678", utc.addDays(-1), QDate(1900, 1, 1),
         QString::fromUtf16(u"x\xD800y", 3), QByteArray("")},
        {0, qlonglong(0), 0.0, QVariant::fromValue(Decimal(0, 2)), QVariant(), QDate(2024, 2, 29), "", QByteArray("z")},
    };
    RowStore store;
    store.reset(8);
    std::vector<QVariantList> model;
    for (int i = 0; i < 150; ++i) {
        // i % 5 picks the case, so rows 0, 5, 10 and so on repeat the first one.
        store.appendRow(cases[i % cases.size()]);
        model.push_back(cases[i % cases.size()]);
    }
    auto check = [&](const char *when) {
        QCOMPARE(store.rowCount(), int(model.size()));
        for (int r = 0; r < store.rowCount(); ++r)
            for (int c = 0; c < 8; ++c) {
                const QVariant &want = model[size_t(r)][c];
                const QVariant got = store.value(r, c);
                // Type and value must both match, which is stricter than == alone.
                const bool ok = want.isValid() ? got.metaType() == want.metaType() && got == want : !got.isValid();
                QVERIFY2(ok, qPrintable(QString("%1: row %2, column %3: %4 / %5").arg(when).arg(r).arg(c).arg(shown(got), shown(want))));
            }
    };
    check("appended");
    // Removals across the 64-row words of the null bits, changes of every kind.
    for (int row : {149, 0, 63, 64, 100, 5}) {
        store.removeRow(row);
        model.erase(model.begin() + row);
    }
    check("removed");
    // Each seventh row gets new values, column c of row r taking case (r / 7 + c) % 5. Row 7,
    // column 0 gets the NULL of case 1, and row 14, column 2 gets the 0.0 of case 4.
    for (int r = 0; r < store.rowCount(); r += 7)
        for (int c = 0; c < 8; ++c) {
            const QVariant v = cases[size_t((r / 7 + c) % cases.size())][c];
            store.setValue(r, c, v);
            model[size_t(r)][c] = v;
        }
    check("changed");
    // The type check skips the text '7', so this finds the first int -3 (column 0 of case 3). find
    // must return the same row after the removals and overwrites.
    int firstMinusThree = -1;
    for (size_t r = 0; r < model.size() && firstMinusThree < 0; ++r)
        if (model[r][0].typeId() == QMetaType::Int && model[r][0].toInt() == -3)
            firstMinusThree = int(r);
    QCOMPARE(store.find(0, QVariant(-3)), firstMinusThree);
    // Texts replaced over and over: the arena sheds what no cell refers to.
    RowStore texts;
    texts.reset(2);
    // 3 << 20 is 3,145,728 characters, and each replacement is 2,097,152 plus i. Together the
    // twelve far exceed the 16 << 20 bound on bytes(), which can hold only if replaced texts are
    // dropped.
    texts.appendRow({"first", QString(3 << 20, QChar(u'ж'))});
    texts.appendRow({QVariant(), "kept"});
    for (int i = 0; i < 12; ++i)
        texts.setValue(0, 1, QString((2 << 20) + i, QChar(u'a' + i)));
    QVERIFY(texts.bytes() < size_t(16) << 20);
    // The last replacement, i = 11, is 2,097,163 copies of 'l' (u'a' + 11).
    QCOMPARE(texts.value(0, 1).toString(), QString((2 << 20) + 11, QChar(u'a' + 11)));
    QCOMPARE(texts.value(0, 0).toString(), QStringLiteral("first"));
    QCOMPARE(texts.value(1, 1).toString(), QStringLiteral("kept"));
    QVERIFY(!texts.value(1, 0).isValid());

    // The first value gives an undecided column its kind.
    RowStore late;
    late.reset(1);
    late.appendRow({QVariant()});
    // The column's kind becomes Int32 from the short, yet the value still comes back as a short.
    late.appendRow({QVariant::fromValue(short(4))});
    QCOMPARE(late.kind(0), RowStore::Kind::Int32);
    QVERIFY(!late.value(0, 0).isValid());
    QCOMPARE(late.value(1, 0).metaType(), QMetaType::fromType<short>());
}

// Opens the query on one row, inserts 300000 more through root and widens the range. The reopen is
// cancelled from the second loadProgress report. It must throw LoadCancelled after exactly one
// loadFinished and leave the query in Browse with its earlier single row. A later reopen without
// cancelling must read all 300001 rows.
void TestRowStore::cancelledReopenKeepsRows()
{
    testsupport::freshInstallation();
    auto db = testsupport::accountConnection();
    auto root = testsupport::rootConnection("tarvesk");
    root->exec("insert into worktarvesk (datazak, klient) values ('2024-02-10 10:00:00', 'первая')");
    data::Query q(*db, "q", "select * from worktarvesk where datazak between :ds and :de order by id_zak");
    q.setParam("ds", QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    q.setParam("de", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    q.open();
    QCOMPARE(q.rowCount(), 1);
    // seq_1_to_300000 yields 1 to 300000, giving each inserted row its own second and a numbered
    // client name.
    root->exec("insert into worktarvesk (datazak, klient) select '2023-01-01' + interval seq second, "
               "concat('Клиент ', seq) from seq_1_to_300000");
    q.setParam("ds", QDateTime(QDate(2023, 1, 1), QTime(0, 0)));

    int reports = 0, finished = 0;
    QObject::connect(&q, &data::Dataset::loadProgress, &q, [&](qint64 rows) {
        QVERIFY(rows > 0);
        QVERIFY(q.isLoading());
        // Cancelling inside the handler, on the second report, stops the load while rows are still
        // arriving.
        if (++reports == 2)
            q.cancelLoad();
    });
    QObject::connect(&q, &data::Dataset::loadFinished, &q, [&] { ++finished; });
    QVERIFY_THROWS_EXCEPTION(data::LoadCancelled, q.reopen());
    QCOMPARE(reports, 2);
    QCOMPARE(finished, 1);
    QVERIFY(!q.isLoading());
    QCOMPARE(q.state(), data::DatasetState::Browse);
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.fieldText("klient"), QStringLiteral("первая"));

    // The link was freed: the next read gets every row.
    reports = 0;
    // Without this, the handler would cancel the next reopen as well.
    QObject::disconnect(&q, &data::Dataset::loadProgress, nullptr, nullptr);
    q.reopen();
    QCOMPARE(q.rowCount(), 300001);
    // Ordered by id_zak, the last row is the one inserted last, seq 300000.
    QCOMPARE(q.value(q.rowCount() - 1, q.fieldIndex("klient")).toString(), QStringLiteral("Клиент 300000"));
}

TARVESK_TEST_MAIN(TestRowStore)
#include "tst_rowstore.moc"
