/*
 * Checks that prepared reports export to PDF with the right text, embedded fonts, metadata, page
 * count and page size, by running the pdftotext, pdffonts and pdfinfo tools over the written
 * files. initTestCase creates one report from the shared request fixture, and the tests that use
 * it reload a template before preparing it. Data-driven cases cover each template's settable
 * objects and the page-range parser. Other tests check that a cancelled or failing export leaves
 * an existing file untouched, and that tabs and carriage returns come out as plain spaces.
 */
#include "decimal.h"
#include "pdfexport.h"
#include "report.h"
#include "reporterror.h"
#include "reportfixture.h"
#include "testmain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;
using reporttest::readAll;
using reporttest::run;

class TestReportPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void periodReportAsPdf();
    void everyTemplatePreparesWithItsObjects_data();
    void everyTemplatePreparesWithItsObjects();
    void pageRanges_data();
    void pageRanges();
    void cancelledOrFailedExportKeepsOldFile();
    void tabsAreBlankSpace();

private:
    QTemporaryDir dir_;
    std::unique_ptr<reporttest::RequestReport> requests_;
    Report *report_ = nullptr;
};


void TestReportPdf::initTestCase()
{
    // The expected totals such as "Итого: 90030,00" use this locale's comma decimal separator.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    requests_ = std::make_unique<reporttest::RequestReport>();
    // requests_ owns the report and report_ only borrows it, so requests_ must outlive every use
    // of report_.
    report_ = requests_->report.get();
}

void TestReportPdf::periodReportAsPdf()
{
    QVERIFY(report_->loadFromFile(QStringLiteral(REPORTS_DIR "/period.fr3")));
    report_->setText(QStringLiteral("Memo1"), QStringLiteral("Отчет за период с 01.02.2024 по 29.02.2024"));
    report_->prepare();
    const QString path = dir_.filePath(QStringLiteral("period.pdf"));
    QVERIFY(PdfExporter::write(report_->prepared(), {path, {}, QStringLiteral("Тарвеск сетевая")}));

    // pdftotext ends each page with a form feed, so the count of '\f' equals the number of pages
    // written.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const QString &part : {QStringLiteral("Отчет за период с 01.02.2024 по 29.02.2024"),
                                QStringLiteral("ёлки-палки"),
                                QStringLiteral("Щукин Ё."), QStringLiteral("Исполнитель"),
                                QStringLiteral("Итого: 90030,00")})
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" not in:\n") + text.left(2000)));
    QCOMPARE(text.count(QLatin1Char('\f')), int(report_->prepared().pages.size()));

    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    // mid(2) drops the two header lines of pdffonts, the column titles and the dashes under them.
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY2(!rows.isEmpty(), qPrintable(fonts));
    for (const QString &row : rows) {
        const QStringList cols = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Font names and types can contain spaces, so the columns are counted from the right.
        // "object ID" splits into two tokens, which puts emb fifth from the end after sub, uni,
        // object and generation.
        QVERIFY2(cols.size() >= 5 && cols.at(cols.size() - 5) == QLatin1String("yes"), qPrintable(fonts)); // emb
    }
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QStringLiteral("Отчет за период с 01.02.2024 по 29.02.2024")), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("Тарвеск сетевая")), qPrintable(info));
    // 842 by 595 points is A4 with the width larger than the height, which is the landscape
    // layout.
    QVERIFY2(info.contains(QStringLiteral("842 x 595 pts (A4)")), qPrintable(info)); // landscape
}

void TestReportPdf::everyTemplatePreparesWithItsObjects_data()
{
    // Each row gives a template file, the object names filled through setText, and texts that must
    // each be the whole text of one draw item after prepare.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("objects");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("period") << "period.fr3" << QStringList{"Memo1"} << QStringList{"Итого: 90030,00"};
    QTest::newRow("client") << "objekt.fr3" << QStringList{"Memo1", "Memo2", "Memo7"}
                            << QStringList{"Итого: 90030,00", "Страница 1 из 4"};
    QTest::newRow("employee") << "worker.fr3" << QStringList{"Memo1", "Memo2"} << QStringList{"Страница 4 из 4"};
    QTest::newRow("register") << "view.fr3" << QStringList{}
                              << QStringList{"Сервисный центр «Тарвеск»", "Заявок: 60", "15.02.2024 10:30",
                                             "Страница 1 из 3", "Страница 3 из 3"};
}

void TestReportPdf::everyTemplatePreparesWithItsObjects()
{
    QFETCH(QString, file);
    QFETCH(QStringList, objects);
    QFETCH(QStringList, shown);
    QVERIFY(report_->loadFromFile(QStringLiteral(REPORTS_DIR "/") + file));
    for (const QString &name : objects)
        report_->setText(name, name + QStringLiteral(" задан"));
    report_->prepare();
    QStringList texts;
    // QStringList::contains compares whole elements, so each expected text must match one item
    // exactly, not just a part of one.
    for (const PreparedPage &p : report_->prepared().pages)
        for (const DrawItem &i : p.items)
            texts << i.text;
    for (const QString &name : objects)
        QVERIFY(texts.contains(name + QStringLiteral(" задан")));
    for (const QString &part : shown)
        QVERIFY2(texts.contains(part), qPrintable(part + " in " + texts.filter("Страница").join("|")));
    const QString pdf = dir_.filePath(file + QStringLiteral(".pdf"));
    QVERIFY(PdfExporter::write(report_->prepared(), {pdf, {}, QStringLiteral("Тарвеск сетевая")}));
    // Renders only page 1 at 60 dpi to a PNG for viewing by eye. The result is not checked.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                     pdf, QStringLiteral("/tmp/report-") + QFileInfo(file).baseName()});
}

void TestReportPdf::pageRanges_data()
{
    QTest::addColumn<QString>("text");
    // The pages column holds the expected zero-based indexes for a report of 3 pages.
    QTest::addColumn<QList<int>>("pages");
    // The one-based page "2" becomes index 1. The next row shows that spaces around items are
    // allowed.
    QTest::newRow("one") << "2" << QList<int>{1};
    QTest::newRow("range and page") << " 1-2, 3" << QList<int>{0, 1, 2};
    QTest::newRow("past the end") << "2-9" << QList<int>{};
    QTest::newRow("backwards") << "3-1" << QList<int>{};
    QTest::newRow("zero") << "0" << QList<int>{};
    QTest::newRow("words") << "все" << QList<int>{};
    QTest::newRow("empty") << "" << QList<int>{};
}

void TestReportPdf::pageRanges()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, pages);
    // For rows that expect an empty list, an empty result and a thrown ReportError both count as
    // rejection.
    try {
        QCOMPARE(parsePageRange(text, 3), pages);
    } catch (const ReportError &e) {
        QVERIFY2(pages.isEmpty(), qPrintable(e.message()));
    }
}

void TestReportPdf::cancelledOrFailedExportKeepsOldFile()
{
    QVERIFY(report_->loadFromFile(QStringLiteral(REPORTS_DIR "/period.fr3")));
    report_->prepare();
    QVERIFY(report_->prepared().pages.size() >= 3);
    const QString path = dir_.filePath(QStringLiteral("old.pdf"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();

    int calls = 0;
    QVERIFY(!PdfExporter::write(report_->prepared(), {path, {}, {}}, [&](int done, int total) {
        ++calls;
        return done < total - 1;
    }));
    QCOMPARE(calls, int(report_->prepared().pages.size()) - 1);
    QCOMPARE(readAll(path), QByteArray("the old file"));
    // No temporary file with "old" in its name is left in the directory, only old.pdf itself.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files).filter(QStringLiteral("old")), QStringList{"old.pdf"});

    // Pages 7 and 99 are outside the prepared report, so write throws and the old content stays.
    QVERIFY_THROWS_EXCEPTION(ReportError, PdfExporter::write(report_->prepared(), {path, {7, 99}, {}}));
    QCOMPARE(readAll(path), QByteArray("the old file"));

    // Zero-based indexes 1 and 2 select pages two and three, giving two form feeds.
    QVERIFY(PdfExporter::write(report_->prepared(), {path, {1, 2}, {}}));
    QVERIFY(readAll(path).startsWith("%PDF"));
    QCOMPARE(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).count(QLatin1Char('\f')), 2);
}

void TestReportPdf::tabsAreBlankSpace()
{
    Report report;
    // A separate Report whose only dataset is this one-row DiapDataset, so the tab and CR-LF
    // values below reach the template's fields.
    RowsDataset diap(QStringLiteral("DiapDataset"),
                     {"datazak", "klient", "zaktext", "datawork", "worker", "rezult", "dengi"});
    // Tabs are placed inside the task text and in rezult, and a CR-LF inside the worker name.
    diap.addRow({QDate(2024, 2, 15), QStringLiteral("Клиент"), QStringLiteral("Проверка до табуляции\tпосле табуляции конец"),
                 QVariant(), QStringLiteral("Иванов\r\nПётр"), QStringLiteral("а\tб"),
                 QVariant::fromValue(data::Decimal(100, 2))});
    report.addDataset(&diap);
    QVERIFY(report.loadFromFile(QStringLiteral(REPORTS_DIR "/period.fr3")));
    report.prepare();
    for (const PreparedPage &p : report.prepared().pages)
        for (const DrawItem &i : p.items) {
            QVERIFY2(!i.text.contains(u'\t') && !i.text.contains(u'\r'), qPrintable(i.text));
            // The value behind each item must be free of tabs too, not only its displayed text.
            QCOMPARE(p.valueOf(i).toString().contains(u'\t'), false);
        }
    const QString path = dir_.filePath(QStringLiteral("tabs.pdf"));
    QVERIFY(PdfExporter::write(report.prepared(), {path, {}, {}}));
    // simplified collapses every run of whitespace, line breaks included, so "Иванов Пётр" matches
    // even if the item wraps across lines.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}).simplified();
    for (const QString &part : {QStringLiteral("Проверка до табуляции после табуляции конец"), QStringLiteral("а б"),
                                QStringLiteral("Иванов Пётр")})
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" not in: ") + text));
}

TARVESK_TEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
