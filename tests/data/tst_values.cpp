// Values as they come from the server and go back: exact money, both result
// readers alike, and the code page table against the platform's encoder.
#include "zerodate.h"
#include "cp1251.h"
#include "dataset.h"
#include "decimal.h"
#include "fieldvalue.h"
#include "resultreader.h"
#include "testmain.h"
#include "testserver.h"

#include <QStringEncoder>
#include <QtTest>

using data::Decimal;

// Each private slot runs as its own Qt Test case; decimalText gets its rows from decimalText_data,
// and the other slots take no data.
class TestValues : public QObject {
    Q_OBJECT
private slots:
    void decimalText_data();
    void decimalText();
    void moneyIsExactFromServerToShownSum();
    void bothReadersGiveTheSameRows();
    void cp1251TableMatchesIcu();
};

// Each row gives the input text, whether Decimal::fromString accepts it, and the text toString
// returns for it. The rows show that a comma reads as the point, surrounding blanks are dropped, a
// missing whole part becomes 0, and trailing zeros such as "12.30" stay.
void TestValues::decimalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("point") << "12.30" << true << "12.30";
    QTest::newRow("comma") << "0,1" << true << "0.1";
    QTest::newRow("no whole part") << "-.5" << true << "-0.5";
    QTest::newRow("blanks around") << " 7 " << true << "7";
    // Eighteen nines is the widest text accepted here, and the next row with one more digit is
    // refused.
    QTest::newRow("18 digits") << "999999999999999999" << true << "999999999999999999";
    QTest::newRow("19 digits") << "9999999999999999999" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("exponent") << "1e3" << false << "";
    QTest::newRow("sign only") << "-" << false << "";
    QTest::newRow("point only") << "." << false << "";
}

void TestValues::decimalText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, canonical);
    // The result tests false when the text is refused and is dereferenced only when it was
    // accepted, so canonical is compared only for valid rows.
    const auto d = Decimal::fromString(text);
    QCOMPARE(bool(d), valid);
    if (valid)
        QCOMPARE(d->toString(), canonical);
}

// Three rows hold 0.10, 0.20 and NULL. Summing the two non-null values as Decimal must give
// exactly 0.30, which a double sum of 0.1 and 0.2 would not give.
void TestValues::moneyIsExactFromServerToShownSum()
{
    testsupport::freshInstallation();
    auto db = testsupport::accountConnection();
    db->exec("insert into worktarvesk (datazak, dengi) values (now(), 0.10), (now(), 0.20), (now(), NULL)");
    data::Table t(*db, "tarvesk", "worktarvesk", "id_zak");
    t.open();
    Decimal sum;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QVariant v = t.value(r, t.fieldIndex("dengi"));
        // Each money cell must arrive as a Decimal or as null, never as a double.
        QVERIFY(v.isNull() || v.metaType() == QMetaType::fromType<Decimal>());
        if (!v.isNull())
            sum += v.value<Decimal>();
    }
    // Decimal(30, 2) is 30 units at two places, that is 0.30.
    QCOMPARE(sum, Decimal(30, 2));
    // The expected text is built from the current locale's zero and decimal point, so the check
    // holds under any locale.
    QCOMPARE(ui::dbvalue::format(QVariant::fromValue(sum), QMetaType::fromType<Decimal>()),
             QLocale().toString(0) + QLocale().decimalPoint() + "30");

    // Typed text and a double from a control land as the exact value, and
    // rounding to the column's two places is the server's (half away from zero).
    t.first();
    t.edit();
    t.setFieldValue("dengi", "1234567.895");
    // 1234567.895 at the column's two places rounds half away from zero to 1234567.90, stored as
    // Decimal(123456790, 2).
    QCOMPARE(t.fieldValue("dengi").value<Decimal>(), Decimal(123456790, 2));
    // The double 0.7 must become exactly 0.70 and not a nearby binary value.
    t.setFieldValue("dengi", 0.7);
    QCOMPARE(t.fieldValue("dengi").value<Decimal>(), Decimal(70, 2));
    // Text that is not a number throws DataError instead of storing anything.
    QVERIFY_THROWS_EXCEPTION(data::DataError, t.setFieldValue("dengi", "сто"));
    // After the post, the first row (id_zak 1 in a fresh installation) reads back through cast as
    // char as "0.70".
    t.post();
    QCOMPARE(testsupport::scalar("select cast(dengi as char) from tarvesk.worktarvesk where id_zak = 1").toString(),
             QStringLiteral("0.70"));
}

void TestValues::bothReadersGiveTheSameRows()
{
    testsupport::freshInstallation();
    auto root = testsupport::rootConnection("tarvesk");
    // An empty sql_mode lets the server take the zero dates inserted below.
    root->exec("set session sql_mode = ''");
    root->exec("create table mixed (id int auto_increment primary key, n int, d datetime, f datetime(6), "
               "day date, money decimal(10,2), big decimal(30,4), txt varchar(40), bin varbinary(8), blb blob) "
               "character set cp1251");
    // Row 0 is all NULL, row 1 holds edge values (zero dates, microseconds, a value wider than 18
    // digits, text outside Latin-1, bytes with a zero), and row 2 holds plain zeros and empty
    // text.
    root->exec("insert into mixed (n, d, f, day, money, big, txt, bin, blb) values "
               "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
               "(-7, '0000-00-00 00:00:00', '2024-02-29 23:59:59.123456', '0000-00-00', 0.10, "
               "123456789012345678901234.5678, 'Ёлка «ёж» — №1', x'00ff10', x'0102'), "
               "(0, '2024-01-01 00:00:00', '2024-01-01 00:00:00.5', '2024-12-31', -12345678.99, 0, '', '', '')");

    QList<data::Field> fastFields, portableFields;
    std::vector<QVariant> fast, portable;
    QSqlQuery q1 = root->exec("select * from mixed order by id");
    // The fast reader is checked only where the client library matches the driver, and this test
    // requires that match.
    QVERIFY(data::clientLibraryMatchesDriver());
    QVERIFY(data::readClientLibraryResult(q1, fastFields, fast));
    QSqlQuery q2 = root->exec("select * from mixed order by id");
    data::readPortably(q2, portableFields, portable);

    // Both readers return one flat vector, row by row: 3 rows times 10 columns.
    QCOMPARE(fast.size(), size_t(3 * 10));
    QCOMPARE(portable.size(), fast.size());
    for (int f = 0; f < fastFields.size(); ++f) {
        QCOMPARE(portableFields[f].name, fastFields[f].name);
        QCOMPARE(portableFields[f].type, fastFields[f].type);
        QCOMPARE(portableFields[f].scale, fastFields[f].scale);
    }
    for (size_t i = 0; i < fast.size(); ++i) {
        // Index i is row i / 10 and column i % 10, so i = 17 is row 1, column txt.
        const QString where = QString("row %1, %2").arg(i / 10).arg(fastFields[int(i % 10)].name);
        QVERIFY2(fast[i].metaType() == portable[i].metaType(), qPrintable(where));
        QVERIFY2(fast[i] == portable[i], qPrintable(where + ": " + fast[i].toString() + " / " + portable[i].toString()));
        // QDateTime equality compares only the moment, so the time spec is checked separately.
        if (fast[i].typeId() == QMetaType::QDateTime)
            QVERIFY2(fast[i].toDateTime().timeSpec() == portable[i].toDateTime().timeSpec(), qPrintable(where));
    }
    // The values themselves, read the fast way.
    const auto at = [&](int row, int field) { return fast[size_t(row * 10 + field)]; };
    // Columns 1, 5 and 7 (n, money and txt) of the all-NULL row read as null.
    QVERIFY(at(0, 1).isNull() && at(0, 5).isNull() && at(0, 7).isNull());
    // Zero dates keep the server's text, so a write can name their row.
    QCOMPARE(at(1, 2).value<data::ZeroDate>().text, QStringLiteral("0000-00-00 00:00:00"));
    QCOMPARE(at(1, 4).value<data::ZeroDate>().text, QStringLiteral("0000-00-00"));
    // The six fractional digits .123456 keep only whole milliseconds in QTime, which gives 123.
    QCOMPARE(at(1, 3).toDateTime().time(), QTime(23, 59, 59, 123));
    QCOMPARE(at(1, 5).value<Decimal>(), Decimal(10, 2));
    // decimal(30,4) has more digits than a Decimal holds, so the value comes back as its exact
    // text.
    QCOMPARE(at(1, 6).toString(), QStringLiteral("123456789012345678901234.5678")); // wider than a Decimal: exact text
    QCOMPARE(at(1, 7).toString(), QStringLiteral("Ёлка «ёж» — №1"));
    // The byte array keeps its embedded zero byte, so its size is 3.
    QCOMPARE(at(1, 8).toByteArray(), QByteArray("\x00\xff\x10", 3));
    QCOMPARE(at(2, 5).value<Decimal>().toString(), QStringLiteral("-12345678.99"));
    QCOMPARE(at(2, 3).toDateTime().time(), QTime(0, 0, 0, 500));
}

// Every character of the Basic Multilingual Plane: our byte where the
// platform's encoder writes one cleanly, none where it cannot.
void TestValues::cp1251TableMatchesIcu()
{
    // The test is skipped when the Qt build has no Windows-1251 encoder.
    QStringEncoder probe("windows-1251");
    if (!probe.isValid())
        QSKIP("this Qt has no Windows-1251 encoder to compare with");
    int mapped = 0;
    // Surrogates are skipped because a lone surrogate is not a character that can be encoded.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        const QString s{QChar(char16_t(u))};
        // A new encoder for each character keeps one character's error state from affecting the
        // next.
        QStringEncoder icu("windows-1251");
        const QByteArray bytes = icu.encode(s);
        const int ours = data::cp1251::byteOf(char16_t(u));
        // The encoder counts as mapping a character only if it reports no error, writes one byte,
        // and that byte is not the 0x1A substitute, except for U+001A itself.
        const bool icuHasByte = !icu.hasError() && bytes.size() == 1 && (bytes[0] != '\x1A' || u == 0x1A);
        if (icuHasByte) {
            QVERIFY2(ours == (unsigned char)bytes[0], qPrintable(QString("U+%1").arg(uint(u), 4, 16, QChar('0'))));
            ++mapped;
        } else {
            // Where the encoder has no byte, byteOf must return a negative value.
            QVERIFY2(ours < 0, qPrintable(QString("U+%1 has no byte in ICU").arg(uint(u), 4, 16, QChar('0'))));
        }
    }
    QCOMPARE(mapped, 256);
    QCOMPARE(data::cp1251::firstUnencodable(u"Привет, мир €"), -1);
    // The emoji begins at UTF-16 index 2, so that is where the first unencodable character is
    // reported.
    QCOMPARE(data::cp1251::firstUnencodable(u"ab😀"), 2);
    // The two-unit emoji encodes as a single 0x1A byte after Я's 0xDF.
    QCOMPARE(data::cp1251::encode(u"Я😀"), QByteArray("\xDF\x1A"));
}

TARVESK_TEST_MAIN(TestValues)
#include "tst_values.moc"
