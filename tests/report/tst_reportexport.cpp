/*
 * Tests the report's xlsx, xls and RTF exporters end to end. Each test loads a template, prepares
 * it, writes a file and reads it back with outside tools: a Python sheet reader that prints JSON,
 * unrtf, LibreOffice and pdftotext. It then compares cells, types, borders, column widths and page
 * breaks with the prepared report and its SheetGrid. One RequestReport is built in initTestCase,
 * and each test reloads a template into it through prepare() before exporting into a shared
 * temporary folder. The remaining tests set file modes, umasks, device nodes and size limits so
 * that an export fails, then check that the old file survives and that the error message names it.
 */
#include "decimal.h"
#include "exporters.h"
#include "report.h"
#include "reporterror.h"
#include "reportfixture.h"
#include "testmain.h"
#include "sheetgrid.h"
#include "rtfexport.h"
#include "xlsexport.h"
#include "xlsxexport.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTextDocumentFragment>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <numeric>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace report;
using reporttest::readAll;
using reporttest::run;

namespace {

// The first sheet of a workbook as openpyxl or xlrd reads it.
QJsonObject readSheet(const QString &path)
{
    // The script named by READSHEET prints one JSON object describing the workbook. Any other
    // output is logged, cut to 3000 characters, and an empty object is returned, so a broken file
    // fails the caller's first comparison instead of crashing the test.
    const QString out = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READSHEET), path});
    const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8());
    if (!doc.isObject())
        qWarning().noquote() << out.left(3000);
    return doc.object();
}


// The cells of a sheet by their text (first hit) and by row.
struct Sheet {
    // The whole JSON the reader printed, kept for sheet-level keys such as "sheets", "widths",
    // "breaks", "merged" and "defaultFont".
    QJsonObject data;
    // Cells in the reader's order. find() returns the first match, so a text written twice is only
    // caught by tests that count hits themselves.
    QList<QJsonObject> cells;

    explicit Sheet(const QJsonObject &d) : data(d)
    {
        for (const QJsonValue &v : d.value(QStringLiteral("cells")).toArray())
            cells << v.toObject();
    }
    QJsonObject find(const QString &text) const
    {
        for (const QJsonObject &c : cells)
            if (c.value(QStringLiteral("value")).toString() == text)
                return c;
        // An empty object on no match: callers test isEmpty(), or read "row" from it and get 0.
        return {};
    }
    QList<QJsonObject> row(int r) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &c : cells)
            if (c.value(QStringLiteral("row")).toInt() == r)
                out << c;
        return out;
    }
    // The row count as the reader reports it; the period test expects it to equal the row of the
    // total line.
    int rows() const { return data.value(QStringLiteral("rows")).toInt(); }
};

using Writer = std::function<bool(const PreparedReport &, const ExportOptions &, const ExportProgress &)>;

// The period report of five requests: one six lines tall, one taller than a page.
struct TallRequests {
    // The ten columns the period template binds to; each addRow below must supply the values in
    // this order.
    RowsDataset diap{QStringLiteral("DiapDataset"),
                     {"id_zak", "stats", "datazak", "klient", "zaktext", "worker", "datawork", "rezult", "z_info", "dengi"}};
    // Owns the prepared result that both the tall-request tests read; the constructor prepares it,
    // so a TallRequests is ready once built.
    Report report;

    // The five requests total 100 + 200 + 100 + 777.77 + 100 = 1277.77, the "Итого: 1277,77" the
    // tests look for. The 150-line task makes one request taller than a page, and the 6-line one a
    // row several lines high.
    TallRequests()
    {
        QStringList tall, parts;
        for (int i = 1; i <= 6; ++i)
            tall << QStringLiteral("строка%1").arg(i);
        for (int i = 1; i <= 150; ++i)
            parts << QStringLiteral("часть%1").arg(i);
        // Ids count from 1 through rowCount() + 1, and each request is marked done one day after
        // it was taken. The money goes in as a data::Decimal parsed from text, so the exporters
        // get a decimal value and not a double.
        auto add = [&](const QString &client, const QString &task, QDateTime taken, const char *money) {
            diap.addRow({diap.rowCount() + 1, QStringLiteral("Высокая"), taken, client, task, QStringLiteral("Щукин Ё."),
                         taken.addDays(1), QStringLiteral("Заменён картридж"), QString(),
                         QVariant::fromValue(*data::Decimal::fromString(QString::fromLatin1(money)))});
        };
        add(QStringLiteral("Первый"), QStringLiteral("Заявка"), QDateTime(QDate(2024, 2, 10), QTime(10, 30)), "100.00");
        add(QStringLiteral("Высокий"), tall.join(u'\n'), QDateTime(QDate(2024, 2, 12), QTime(9, 0)), "200.00");
        add(QStringLiteral("Второй"), QStringLiteral("Заявка"), QDateTime(QDate(2024, 2, 14), QTime(9, 0)), "100.00");
        add(QStringLiteral("Длинный"), parts.join(u'\n'), QDateTime(QDate(2024, 2, 20), QTime(11, 45)), "777.77");
        add(QStringLiteral("После"), QStringLiteral("Заявка"), QDateTime(QDate(2024, 2, 25), QTime(15, 0)), "100.00");
        report.addDataset(&diap);
        // qFatal aborts here because every test that builds a TallRequests depends on the
        // template.
        if (!report.loadFromFile(QStringLiteral(REPORTS_DIR "/period.fr3")))
            qFatal("no period template");
        report.prepare();
    }
};

// The count of regex matches, so callers can use lookaheads such as "(?!\\d)". Without one,
// "часть1" would also match inside "часть150".
int countOf(const QString &text, const QString &pattern)
{
    return int(text.count(QRegularExpression(pattern)));
}

// The mode bits of a file, its link followed.
int modeOf(const QString &path)
{
    struct stat st {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so results compare directly with 0640 and the like. A failed stat gives -1.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QString writeFile(const QString &path, const QByteArray &data, int mode)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

// Saving the prepared report for the preview to open again goes the same way.
bool saveReport(const PreparedReport &report, const ExportOptions &options, const ExportProgress &)
{
    // Matches the Writer signature so the saved-report entry can sit beside the real export
    // formats. It ignores progress and returns true; only a ReportError thrown from saveToFile
    // shows up in exportError.
    report.saveToFile(options.fileName);
    return true;
}

// An export format of the preview's menu by index; -1 for a saved report.
const ExportFormat &formatAt(int index)
{
    // Built once and returned by reference, like the entries of exportFormats(). Only the suffix
    // and the write function are filled in, which are the two fields the mode and error tests use.
    static const ExportFormat saved{{}, {}, {}, QStringLiteral(".trp"), &saveReport};
    // Index -1 is the extra saved-report row that the _data functions start from. Any other index
    // goes straight into exportFormats(), which the callers bound by its size.
    return index < 0 ? saved : exportFormats()[size_t(index)];
}

// The message an export raises; empty when it raised none.
QString exportError(const ExportFormat &format, const PreparedReport &report, const QString &path)
{
    try {
        // The write result is ignored: a false return, which these paths do not expect, reads as
        // success here. Only ReportError is caught, so any other exception still fails the test.
        format.write(report, {path, {}, {}}, {});
    } catch (const ReportError &e) {
        return e.message();
    }
    return {};
}

} // namespace

// Every test shares one RequestReport and one output folder. The order of slots does not matter,
// because each test reloads the template it needs before preparing it.
class TestReportExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void periodReportAsSpreadsheet_data();
    void periodReportAsSpreadsheet();
    void everyTemplateAsSpreadsheet_data();
    void everyTemplateAsSpreadsheet();
    void rtfHasTheReportAsTables();
    void linesAndRectanglesAreCellBorders_data();
    void linesAndRectanglesAreCellBorders();
    void cancelledOrFailedExportKeepsOldFile();
    void exportKeepsModeAndRefusesReadOnlyFile_data();
    void exportKeepsModeAndRefusesReadOnlyFile();
    void exportErrorsSayWhatWentWrong_data();
    void exportErrorsSayWhatWentWrong();
    void requestTallerThanPageWrittenOnceTyped_data();
    void requestTallerThanPageWrittenOnceTyped();
    void rtfRowsKeepEveryLineAndCyrillicFallback();

private:
    // Loads the named template from REPORTS_DIR into report_ and prepares it. Only for period.fr3
    // it also sets Memo1 to the period heading the tests look for.
    void prepare(const QString &file);
    // Removed at the end of the run unless KEEP_EXPORTS is set, so the written files can be opened
    // by hand.
    QTemporaryDir dir_;
    // Owns the report and the datasets it reads; report_ points into it and stays valid for the
    // whole run.
    std::unique_ptr<reporttest::RequestReport> requests_;
    Report *report_ = nullptr;
};

void TestReportExport::initTestCase()
{
    // The Russian locale makes numbers print with a decimal comma, which is why totals are looked
    // for as "90030,00" and not "90030.00".
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    requests_ = std::make_unique<reporttest::RequestReport>();
    report_ = requests_->report.get();
    dir_.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP_EXPORTS"));
}

void TestReportExport::prepare(const QString &file)
{
    // QVERIFY returns only from prepare itself. After a failed load, the calling test goes on with
    // whatever template report_ held before.
    QVERIFY(report_->loadFromFile(QStringLiteral(REPORTS_DIR "/") + file));
    if (file == QLatin1String("period.fr3"))
        report_->setText(QStringLiteral("Memo1"), QStringLiteral("Отчет за период с 01.02.2024 по 29.02.2024"));
    report_->prepare();
}

void TestReportExport::periodReportAsSpreadsheet_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Writer>("writer");
    // Both exporters' static write functions share the Writer signature, so one test body covers
    // both spreadsheet formats.
    QTest::newRow("xlsx") << ".xlsx" << Writer(&XlsxExporter::write);
    QTest::newRow("xls") << ".xls" << Writer(&XlsExporter::write);
}

void TestReportExport::periodReportAsSpreadsheet()
{
    QFETCH(QString, suffix);
    QFETCH(Writer, writer);
    prepare(QStringLiteral("period.fr3"));
    const PreparedReport &prepared = report_->prepared();
    // At least three pages, so the checks below cover rows that cross page breaks and more than
    // one sheet break.
    QVERIFY(prepared.pages.size() >= 3);
    const QString path = dir_.filePath(QStringLiteral("period") + suffix);
    // The third option field is given here, but only the RTF test later looks for "Тарвеск
    // сетевая"; this test checks the sheet name against sheetName(prepared.title).
    QVERIFY(writer(prepared, {path, {}, QStringLiteral("Тарвеск сетевая")}, {}));
    const Sheet sheet(readSheet(path));
    QCOMPARE(sheet.data.value(QStringLiteral("sheets")).toInt(), 1);
    // All pages go into one sheet, named from the report title through the same sheetName helper
    // the exporters use.
    QCOMPARE(sheet.data.value(QStringLiteral("sheet")).toString(), sheetName(prepared.title));

    const QJsonObject title = sheet.find(QStringLiteral("Отчет за период с 01.02.2024 по 29.02.2024"));
    QVERIFY(!title.isEmpty());
    QVERIFY(title.value(QStringLiteral("bold")).toBool());
    const QJsonObject heading = sheet.find(QStringLiteral("Клиент"));
    QVERIFY(heading.value(QStringLiteral("border")).toBool());
    QCOMPARE(heading.value(QStringLiteral("halign")).toString(), QStringLiteral("center"));

    // Every request on a row of its own, the rows one after another however
    // the pages broke, the total right below: header rows + data rows + footer.
    const int first = sheet.find(QStringLiteral("ООО «Ромашка» №1")).value(QStringLiteral("row")).toInt();
    QVERIFY(first > heading.value(QStringLiteral("row")).toInt());
    // Sixty requests, each expected in the row after the previous one. Any gap, such as a repeated
    // page header between pages, changes r and fails the comparison.
    for (int i = 1; i <= 60; ++i) {
        const QJsonObject client = sheet.find(QStringLiteral("ООО «Ромашка» №%1").arg(i));
        const int r = client.value(QStringLiteral("row")).toInt();
        QCOMPARE(r, first + i - 1);
        const QList<QJsonObject> cells = sheet.row(r);
        int dates = 0;
        for (const QJsonObject &c : cells) {
            const QString type = c.value(QStringLiteral("type")).toString();
            // No string cell may contain "2024", so a date that an exporter formatted into text,
            // and did not write as a typed datetime, is caught.
            QVERIFY2(type != QLatin1String("str") || !c.value(QStringLiteral("value")).toString().contains(QLatin1String("2024")),
                     "a date written as text");
            if (type == QLatin1String("datetime")) {
                ++dates;
                QVERIFY(c.value(QStringLiteral("format")).toString().contains(QLatin1String("dd.mm.yyyy")));
            }
            if (type == QLatin1String("float")) {
                // Every money cell in a request row holds 1500.5 in a "0.00" format; 60 × 1500.5 =
                // 90030, the total checked below.
                QCOMPARE(c.value(QStringLiteral("value")).toDouble(), 1500.5);
                QCOMPARE(c.value(QStringLiteral("format")).toString(), QStringLiteral("0.00"));
            }
        }
        QCOMPARE(dates, 2);
        // The reader prints datetime values as "dd.MM.yyyy HH:mm:ss" text. Request i is expected
        // on day i % 28 + 1, so request 1 falls on 02.02.2024 and request 27 on 28.02.2024.
        QCOMPARE(cells.first().value(QStringLiteral("value")).toString(),
                 QDateTime(QDate(2024, 2, i % 28 + 1), QTime(10, 30)).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    }
    const QJsonObject total = sheet.find(QStringLiteral("Итого: 90030,00"));
    // The total sits right after the 60th request and is the sheet's last row, so nothing is
    // written below it.
    QCOMPARE(total.value(QStringLiteral("row")).toInt(), first + 60);
    QCOMPARE(sheet.rows(), first + 60);
    // Only the presence of a "wrap" key is checked, not its value, so the long problem text must
    // carry a wrap setting of some kind.
    QVERIFY(!sheet.find(QStringLiteral("Не печатает принтер, ёлки-палки")).value(QStringLiteral("wrap")).isUndefined());

    // Columns in characters of the default font, Arial 10, as wide as the
    // report's: all of them across the paper. The date column is too narrow
    // for a date and time on one line, as the report broke them: the date
    // stays a date on one line, in a size that fits.
    const QJsonObject font = sheet.data.value(QStringLiteral("defaultFont")).toObject();
    QCOMPARE(font.value(QStringLiteral("name")).toString(), QStringLiteral("Arial"));
    QCOMPARE(font.value(QStringLiteral("size")).toDouble(), 10.0);
    QList<int> all;
    for (int p = 0; p < int(prepared.pages.size()); ++p)
        all << p;
    const SheetGrid grid = buildSheetGrid(prepared, all);
    const QJsonObject widths = sheet.data.value(QStringLiteral("widths")).toObject();
    double sum = 0;
    for (int c = 0; c < grid.columns(); ++c) {
        // xls keys widths by column number in units of 1/256 of a character; xlsx keys them by
        // column letter in characters. The letter form only covers columns A to Z.
        const QJsonValue w = suffix == QLatin1String(".xls") ? widths.value(QString::number(c)).toDouble() / 256
                                                             : widths.value(QString(QChar(u'A' + c)));
        // Characters to pixels: 1139/2048 em per digit, and 40/3 px per em for 10 pt at 96 dpi. A
        // width of 10 characters gives about 74.2 px, which must be within 1.1 px of the grid
        // column.
        const double pixels = w.toDouble() * 1139.0 / 2048.0 * 40.0 / 3.0; // Arial's digit at 10 pt, 96 dpi
        QVERIFY2(qAbs(pixels - grid.columnWidth(c)) < 1.1, qPrintable(QStringLiteral("%1: %2 px, the report %3").arg(c).arg(pixels).arg(grid.columnWidth(c))));
        sum += pixels;
    }
    // The columns together may not be wider than the report's span from the first to the last
    // column edge.
    QVERIFY(sum <= grid.colEdges.back() - grid.colEdges.front());
    const QJsonObject date = sheet.row(first).first();
    QCOMPARE(date.value(QStringLiteral("format")).toString(), QStringLiteral("dd.mm.yyyy hh:mm:ss"));
    QFont dateFont(QStringLiteral("Arial"));
    dateFont.setPointSizeF(date.value(QStringLiteral("size")).toDouble());
    // The date cell's font size, as the reader gives it, must fit its text into the first column
    // with 4 px to spare; otherwise the date would wrap or be cut off.
    QVERIFY(QFontMetricsF(dateFont).horizontalAdvance(date.value(QStringLiteral("value")).toString()) < grid.columnWidth(0) - 4);

    // A page break where each page ended, never inside a request's row.
    const QJsonArray breaks = sheet.data.value(QStringLiteral("breaks")).toArray();
    // One break per page boundary. Each must fall inside the request rows, never among the header
    // rows or at the total.
    QCOMPARE(breaks.size(), int(prepared.pages.size()) - 1);
    for (const QJsonValue &b : breaks)
        QVERIFY(b.toInt() >= first && b.toInt() < first + 60);
    // The title spans the table's columns as one merged range.
    bool titleMerged = false;
    // The test reads each merged range as an array whose entries 0 and 1 are the top-left row and
    // column and entry 3 the right column. The title passes when a range starts at its cell and
    // reaches past that column.
    for (const QJsonValue &m : sheet.data.value(QStringLiteral("merged")).toArray())
        titleMerged |= m.toArray().at(0).toInt() == title.value(QStringLiteral("row")).toInt()
                       && m.toArray().at(1).toInt() == title.value(QStringLiteral("col")).toInt()
                       && m.toArray().at(3).toInt() > m.toArray().at(1).toInt();
    QVERIFY(titleMerged);
}

void TestReportExport::everyTemplateAsSpreadsheet_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("texts");
    // Each template runs under both exporters, giving six rows named like "client.xlsx" and
    // "register.xls".
    const QList<std::pair<QString, Writer>> writers{{".xlsx", &XlsxExporter::write}, {".xls", &XlsExporter::write}};
    for (const auto &[suffix, writer] : writers) {
        QTest::addRow("client%s", qPrintable(suffix)) << suffix << writer << "objekt.fr3"
                                                      << QStringList{"Итого: 90030,00", "Страница 1 из 4", "Страница 4 из 4"};
        QTest::addRow("employee%s", qPrintable(suffix)) << suffix << writer << "worker.fr3"
                                                        << QStringList{"Страница 4 из 4", "Заменён картридж", "Итого: 90030,00"};
        QTest::addRow("register%s", qPrintable(suffix)) << suffix << writer << "view.fr3"
                                                        << QStringList{"Сервисный центр «Тарвеск»", "Заявок: 60",
                                                                       "Страница 1 из 3", "Страница 3 из 3"};
    }
}

void TestReportExport::everyTemplateAsSpreadsheet()
{
    QFETCH(QString, suffix);
    QFETCH(Writer, writer);
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    prepare(file);
    const QString path = dir_.filePath(QFileInfo(file).baseName() + suffix);
    // Default options: only the path is given.
    QVERIFY(writer(report_->prepared(), {path, {}, {}}, {}));
    const Sheet sheet(readSheet(path));
    for (const QString &t : texts)
        QVERIFY2(!sheet.find(t).isEmpty(), qPrintable(t));
    // Each request once, on a row of its own.
    QSet<int> rows;
    // A request may be missing from a template's output but may never appear twice, which a
    // repeated band or a page written twice would cause.
    for (int i = 1; i <= 60; ++i) {
        int hits = 0;
        for (const QJsonObject &c : sheet.cells)
            if (c.value(QStringLiteral("value")).toString() == QStringLiteral("ООО «Ромашка» №%1").arg(i)) {
                ++hits;
                rows << c.value(QStringLiteral("row")).toInt();
            }
        QVERIFY2(hits <= 1, qPrintable(QString::number(i)));
    }
    // Either none of the 60 clients show, or all 60 sit on 60 distinct rows.
    QVERIFY(rows.size() == 0 || rows.size() == 60);

    // The margins leave the paper room for the columns and for the tallest
    // page's rows, or a column or a page footer falls onto a page of its own.
    QList<int> all;
    for (int p = 0; p < int(report_->prepared().pages.size()); ++p)
        all << p;
    const SheetGrid grid = buildSheetGrid(report_->prepared(), all);
    const PreparedPage &page = report_->prepared().pages.front();
    const PageMargins m = pageMargins(grid, page);
    // The margins are multiplied by 96 before being compared with pixel sizes, so they are in
    // inches at 96 px per inch. The margins plus the column span must fit the first page's width.
    QVERIFY((m.left + m.right) * 96 + grid.colEdges.back() - grid.colEdges.front() <= page.size.width());
    // pageStarts holds the first row of every page after the first, so the loop runs
    // pageStarts.size() + 1 times. Page p covers rows from pageStarts[p-1] up to pageStarts[p],
    // and the last page ends at grid.rows().
    for (size_t p = 0; p <= grid.pageStarts.size(); ++p) {
        const int from = p == 0 ? 0 : grid.pageStarts[p - 1];
        const int to = p < grid.pageStarts.size() ? grid.pageStarts[p] : grid.rows();
        // Page p's rows added up, plus its top and bottom margins in pixels, must fit the page
        // height, so no row spills onto a page of its own.
        const double rowsHeight = std::accumulate(grid.rowHeights.begin() + from, grid.rowHeights.begin() + to, 0.0);
        QVERIFY2((m.top + m.bottom) * 96 + rowsHeight <= page.size.height(), qPrintable(QString::number(p)));
    }
}

void TestReportExport::rtfHasTheReportAsTables()
{
    for (const QString &file : {QStringLiteral("period.fr3"), QStringLiteral("view.fr3")}) {
        prepare(file);
        const PreparedReport &prepared = report_->prepared();
        const QString path = dir_.filePath(QFileInfo(file).baseName() + QStringLiteral(".rtf"));
        // RtfExporter::write is called without a progress argument, unlike the Writer calls.
        QVERIFY(RtfExporter::write(prepared, {path, {}, QStringLiteral("Тарвеск сетевая")}));
        const QString html = run(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
        QVERIFY2(html.contains(QLatin1String("<table")), qPrintable(html.left(2000)));
        // Cells of a request's row stay together in one table row.
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        // Splitting the HTML at "<tr" gives one piece per table row, plus a first piece holding
        // everything before the first row. Tags are stripped before the HTML is parsed, because
        // unrtf leaves tags inside the texts.
        QStringList rows = html.split(QStringLiteral("<tr"));
        for (QString &r : rows)
            r = QTextDocumentFragment::fromHtml(r.replace(tags, QString())).toPlainText().simplified();
        for (int i = 1; i <= 60; ++i) {
            // "(?!\\d)" stops "№1" from also matching №10 to №19. Exactly one row must hold each
            // client, so a request split across two table rows fails.
            const QStringList hits = rows.filter(QRegularExpression(QStringLiteral("ООО «Ромашка» №%1(?!\\d)").arg(i)));
            QVERIFY2(hits.size() == 1, qPrintable(QString::number(i) + html.left(3000)));
            if (file == QLatin1String("period.fr3"))
                QVERIFY2(hits.first().contains(QStringLiteral("Щукин Ё.")) && hits.first().contains(QStringLiteral("1500,50")),
                         qPrintable(hits.first()));
        }
        // A copy of the HTML is stripped so the row pieces above stay unchanged; the title,
        // special text and total are then looked for anywhere in the document.
        const QString text = QTextDocumentFragment::fromHtml(QString(html).replace(tags, QString())).toPlainText();
        for (const QString &part : file == QLatin1String("period.fr3")
                                       ? QStringList{"Отчет за период с 01.02.2024 по 29.02.2024", "ёлки-палки", "Итого: 90030,00"}
                                       : QStringList{"Сервисный центр «Тарвеск»", "Страница 1 из 3", "Страница 3 из 3"})
            QVERIFY2(text.contains(part), qPrintable(part));
    }
}

void TestReportExport::linesAndRectanglesAreCellBorders_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Writer>("writer");
    QTest::newRow("xlsx") << ".xlsx" << Writer(&XlsxExporter::write);
    QTest::newRow("xls") << ".xls" << Writer(&XlsExporter::write);
    QTest::newRow("rtf") << ".rtf" << Writer(&RtfExporter::write);
}

// Two bare texts in a 2 px rectangle, split by a vertical line, and a line
// under them after a gap: the rectangle and the lines fall on cell edges.
void TestReportExport::linesAndRectanglesAreCellBorders()
{
    // The template is written on the fly so the layout is exact. The frame and divider share edges
    // with the texts, and the lower line sits 20 px under them, creating a gap row.
    QFETCH(QString, suffix);
    QFETCH(Writer, writer);
    const QString tpl = dir_.filePath(QStringLiteral("lines.fr3"));
    QFile t(tpl);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write(R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport><TfrxReportPage Name="P" PaperWidth="210" PaperHeight="297">
<TfrxReportTitle Name="T" Top="20" Width="718" Height="60">
 <TfrxMemoView Name="A" Left="0" Top="0" Width="100" Height="20" Text="Левый"/>
 <TfrxMemoView Name="B" Left="100" Top="0" Width="150" Height="20" Text="Правый"/>
 <TfrxShapeView Name="Box" Left="0" Top="0" Width="250" Height="20" Frame.Width="2"/>
 <TfrxLineView Name="Split" Left="100" Top="0" Width="0" Height="20"/>
 <TfrxLineView Name="Under" Left="0" Top="40" Width="250" Height="0"/>
</TfrxReportTitle></TfrxReportPage></TfrxReport>)");
    t.close();
    // This replaces the template in the shared report_; later tests call prepare() and load their
    // own.
    QVERIFY(report_->loadFromFile(tpl));
    report_->prepare();
    const QString path = dir_.filePath(QStringLiteral("lines") + suffix);
    QVERIFY(writer(report_->prepared(), {path, {}, {}}, {}));

    if (suffix == QLatin1String(".rtf")) {
        // Output from unrtf that starts with '<' counts as a failed run, as elsewhere in this
        // file, so the file must at least parse as RTF.
        QVERIFY(!run(QStringLiteral("unrtf"), {QStringLiteral("--text"), path}).startsWith(u'<'));
        // Each table row's cell definitions, in order: the texts' row, then the gap above the line.
        const QString rtf = QString::fromLatin1(readAll(path));
        // Splitting at \\trowd gives the text before the first table and then one piece per row,
        // so 3 pieces means exactly two table rows.
        QStringList rows = rtf.split(QStringLiteral("\\trowd"));
        QCOMPARE(rows.size(), 3);
        auto cellDefs = [](const QString &row) {
            // Only the first line of a row holds its cell definitions. Splitting it at \\cellx and
            // dropping the last piece leaves one string of border words per cell.
            QStringList defs = row.left(row.indexOf(u'\n')).split(QStringLiteral("\\cellx"));
            defs.removeLast();
            return defs;
        };
        const QStringList texts = cellDefs(rows[1]), gap = cellDefs(rows[2]);
        QCOMPARE(texts.size(), 2);
        // RTF border widths are in twips at 15 per pixel: the 2 px frame is brdrw30, and the 1 px
        // divider and lower line are brdrw15. The left cell carries the frame's top, left and
        // bottom.
        for (const char *side : {"t", "l", "b"})
            QVERIFY2(texts[0].contains(QStringLiteral("\\clbrdr%1\\brdrs\\brdrw30").arg(QLatin1String(side))), qPrintable(texts[0]));
        for (const char *side : {"t", "r", "b"})
            QVERIFY2(texts[1].contains(QStringLiteral("\\clbrdr%1\\brdrs\\brdrw30").arg(QLatin1String(side))), qPrintable(texts[1]));
        // The divider may be written as the left cell's right border or as the right cell's left
        // border; either one passes.
        QVERIFY2(texts[0].contains(QLatin1String("\\clbrdrr\\brdrs\\brdrw15")) || texts[1].contains(QLatin1String("\\clbrdrl\\brdrs\\brdrw15")),
                 qPrintable(rows[1]));
        QCOMPARE(gap.size(), 2);
        for (const QString &cell : gap)
            QVERIFY2(cell.contains(QLatin1String("\\clbrdrb\\brdrs\\brdrw15")) && !cell.contains(QLatin1String("clbrdrt")), qPrintable(cell));
        return;
    }

    const Sheet sheet(readSheet(path));
    const QJsonObject left = sheet.find(QStringLiteral("Левый")), right = sheet.find(QStringLiteral("Правый"));
    // The reader counts rows and columns from 1, so the top-left text sits at row 1, column 1.
    QCOMPARE(left.value(QStringLiteral("row")).toInt(), 1);
    QCOMPARE(left.value(QStringLiteral("col")).toInt(), 1);
    QCOMPARE(right.value(QStringLiteral("col")).toInt(), 2); // the line's edge, not a column of its own
    QCOMPARE(sheet.data.value(QStringLiteral("cols")).toInt(), 2);
    auto sides = [](const QJsonObject &cell) { return cell.value(QStringLiteral("borders")).toObject(); };
    for (const char *side : {"left", "top", "bottom"})
        QCOMPARE(sides(left).value(QLatin1String(side)).toString(), QStringLiteral("medium"));
    for (const char *side : {"right", "top", "bottom"})
        QCOMPARE(sides(right).value(QLatin1String(side)).toString(), QStringLiteral("medium"));
    QVERIFY(sides(left).value(QStringLiteral("right")).toString() == QLatin1String("thin")
            || sides(right).value(QStringLiteral("left")).toString() == QLatin1String("thin"));
    // The line under the gap row: a bottom border on both of its empty cells.
    const QList<QJsonObject> gap = sheet.row(2);
    QCOMPARE(gap.size(), 2);
    for (const QJsonObject &cell : gap) {
        // The gap row's cells exist only to carry the border: their value is null and their only
        // border is the bottom one.
        QVERIFY(cell.value(QStringLiteral("value")).isNull());
        QCOMPARE(sides(cell), (QJsonObject{{QStringLiteral("bottom"), QStringLiteral("thin")}}));
    }
}

void TestReportExport::cancelledOrFailedExportKeepsOldFile()
{
    prepare(QStringLiteral("period.fr3"));
    const QList<std::pair<QString, Writer>> writers{{"old.xlsx", &XlsxExporter::write}, {"old.rtf", &RtfExporter::write},
                                                    {"previous.xls", &XlsExporter::write}};
    for (const auto &[name, writer] : writers) {
        const QString path = dir_.filePath(name);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the old file");
        old.close();
        // A progress callback that returns false cancels the export. The writer returns false, and
        // the old content and the absence of any side file named after it show that nothing was
        // written.
        QVERIFY(!writer(report_->prepared(), {path, {}, {}}, [](int, int) { return false; }));
        QCOMPARE(readAll(path), QByteArray("the old file"));
        QCOMPARE(QDir(dir_.path()).entryList({name + "*"}, QDir::Files), QStringList{name});
        // With {7, 99} as the second option field the writer throws ReportError, and the old file
        // must still hold its content.
        QVERIFY_THROWS_EXCEPTION(ReportError, writer(report_->prepared(), {path, {7, 99}, {}}, {}));
        QCOMPARE(readAll(path), QByteArray("the old file"));

        // A folder that is not there, a folder that cannot be written: the
        // message names the file.
        for (const QString &target : {dir_.filePath(QStringLiteral("нет/") + name), QStringLiteral("/proc/") + name}) {
            try {
                writer(report_->prepared(), {target, {}, {}}, {});
                QFAIL("no error");
            } catch (const ReportError &e) {
                QVERIFY2(e.message().contains(target), qPrintable(e.message()));
            }
        }
        // With {1, 2} in the same field the export succeeds and replaces the old content.
        QVERIFY(writer(report_->prepared(), {path, {1, 2}, {}}, {}));
        // The new file must start with the zip, compound-document or RTF header, one for each of
        // the three formats.
        QVERIFY(readAll(path).startsWith("PK") || readAll(path).startsWith("\xD0\xCF\x11\xE0") || readAll(path).startsWith("{\\rtf"));
        // After a successful replace, only the target file remains in the folder.
        QCOMPARE(QDir(dir_.path()).entryList({name + "*"}, QDir::Files), QStringList{name});
    }
}

void TestReportExport::exportKeepsModeAndRefusesReadOnlyFile_data()
{
    QTest::addColumn<int>("format");
    // One row per export format, plus the saved-report row at index -1, named after each suffix.
    for (int f = -1; f < int(exportFormats().size()); ++f)
        QTest::newRow(qPrintable(formatAt(f).suffix)) << f;
}

// The mode decides, so the test shows the same as root: a private file stays
// private, a new one gets the umask's mode, a read-only one is not replaced,
// a link stays a link to the file it named.
void TestReportExport::exportKeepsModeAndRefusesReadOnlyFile()
{
    // The format index comes from exportKeepsModeAndRefusesReadOnlyFile_data, which starts at -1.
    QFETCH(int, format);
    const ExportFormat &f = formatAt(format);
    prepare(QStringLiteral("view.fr3"));
    const PreparedReport &prepared = report_->prepared();
    QTemporaryDir dir;

    const QString fresh = dir.filePath(QStringLiteral("new") + f.suffix);
    // With umask 027 a new file gets 0666 & ~027 = 0640. The old umask is restored before any
    // check can return early.
    const mode_t oldMask = ::umask(027);
    const QString freshError = exportError(f, prepared, fresh);
    ::umask(oldMask);
    QVERIFY2(freshError.isEmpty(), qPrintable(freshError));
    QCOMPARE(modeOf(fresh), 0640);

    // An existing 0600 file must keep 0600 after being replaced, and must hold real output (more
    // than 100 bytes) rather than "old".
    const QString secret = writeFile(dir.filePath(QStringLiteral("secret") + f.suffix), "old", 0600);
    QVERIFY(f.write(prepared, {secret, {}, {}}, {}));
    QCOMPARE(modeOf(secret), 0600);
    QVERIFY(readAll(secret).size() > 100);

    const QString readOnly = writeFile(dir.filePath(QStringLiteral("read-only") + f.suffix), "old", 0444);
    const QString message = exportError(f, prepared, readOnly);
    // The read-only file is refused with a message naming it and saying it is read-only. Even as
    // root, where writing would succeed, its content and mode must be unchanged.
    QVERIFY2(message.contains(readOnly) && message.contains(QStringLiteral("только для чтения")), qPrintable(message));
    QCOMPARE(readAll(readOnly), QByteArray("old"));
    QCOMPARE(modeOf(readOnly), 0444);

    const QString real = writeFile(dir.filePath(QStringLiteral("real") + f.suffix), "old", 0640);
    const QString link = dir.filePath(QStringLiteral("link") + f.suffix);
    QVERIFY(QFile::link(real, link));
    // Writing through the symlink must leave the link in place and put the output in the file it
    // points to, with that file's mode kept.
    QVERIFY(f.write(prepared, {link, {}, {}}, {}));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(readAll(real).size() > 100);
    QCOMPARE(modeOf(real), 0640);
    // Five entries: new, secret, read-only, real and the link. Any more means a temporary file was
    // left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 5); // no temporary file left
}

void TestReportExport::exportErrorsSayWhatWentWrong_data()
{
    // Same rows: the saved-report format and every entry of exportFormats().
    exportKeepsModeAndRefusesReadOnlyFile_data();
}

// Each failure names the file and says in Russian what went wrong.
void TestReportExport::exportErrorsSayWhatWentWrong()
{
    // Every case here builds its failure in a private temporary folder and checks the message for
    // both the path and its Russian wording.
    QFETCH(int, format);
    const ExportFormat &f = formatAt(format);
    prepare(QStringLiteral("view.fr3"));
    const PreparedReport &prepared = report_->prepared();
    QTemporaryDir dir;

    // A full disk. A device is written into, never replaced, even by root;
    // root gets a full device of the test's own, which a fault may replace.
    QString full = dir.filePath(QStringLiteral("full"));
    const auto isFullDevice = [](const QString &path) {
        // A folder mounted without devices refuses to open the node.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        // The node counts as a full device only if it opens and a one-byte write fails with
        // ENOSPC.
        const bool full = fd >= 0 && ::write(fd, "x", 1) < 0 && errno == ENOSPC;
        if (fd >= 0)
            ::close(fd);
        return full;
    };
    if (::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0 || !isFullDevice(full))
        full = QStringLiteral("/dev/full");
    QString message = exportError(f, prepared, full);
    QVERIFY2(message.contains(full) && message.contains(QStringLiteral("на диске нет места")), qPrintable(message));
    struct stat st {};
    // Still a character device afterwards: the export wrote into the node and did not replace it
    // with a regular file.
    QVERIFY(::stat(QFile::encodeName(full).constData(), &st) == 0 && S_ISCHR(st.st_mode));

    // A folder on the way that is a file.
    const QString plain = writeFile(dir.filePath(QStringLiteral("plain")), "file", 0644);
    // A path that goes through a regular file as if it were a folder; the message must name that
    // file.
    const QString inside = plain + QStringLiteral("/sub/report") + f.suffix;
    message = exportError(f, prepared, inside);
    QVERIFY2(message.contains(inside) && message.contains(QStringLiteral("\"%1\" — файл, а не папка").arg(plain)),
             qPrintable(message));

    // A file the system refuses to change, root or not: an immutable one,
    // where the disk knows the mark.
    const QString fixed = writeFile(dir.filePath(QStringLiteral("immutable") + f.suffix), "old", 0644);
    // If chattr fails, for example on a file system without the immutable flag, the case is
    // skipped with a note.
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), fixed}).startsWith(u'<')) {
        qInfo("no immutable files here");
    } else {
        message = exportError(f, prepared, fixed);
        // The flag is cleared before any check, so a failed check cannot leave a file the
        // temporary folder cannot delete.
        run(QStringLiteral("chattr"), {QStringLiteral("-i"), fixed});
        QVERIFY2(message.contains(fixed) && message.contains(QStringLiteral("система не разрешает изменить этот файл")),
                 qPrintable(message));
        QCOMPARE(readAll(fixed), QByteArray("old"));
    }

    // A file larger than the system allows this process (a quota, a small
    // disk): the spreadsheet library meets it inside its zip writer.
    const QString big = dir.filePath(QStringLiteral("big") + f.suffix);
    rlimit limit {}, small {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
    // Only the soft limit drops to 2000 bytes; the hard limit stays as it was, so it can be raised
    // back below.
    small = {2000, limit.rlim_max};
    // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
    // ending the process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    message = exportError(f, prepared, big);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldSignal);
    QVERIFY2(message.contains(big) && message.contains(QStringLiteral("файл слишком велик")), qPrintable(message));
    // The half-written file must not be left at the target path.
    QVERIFY(!QFile::exists(big));

    // A folder that cannot be written; root writes into any folder.
    if (::geteuid() == 0)
        return;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    const QString target = locked + QStringLiteral("/report") + f.suffix;
    message = exportError(f, prepared, target);
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    QVERIFY2(message.contains(target) && message.contains(QStringLiteral("нет прав на запись в папку")), qPrintable(message));
}

void TestReportExport::requestTallerThanPageWrittenOnceTyped_data()
{
    // The same rows as the borders test: xlsx, xls and RTF.
    linesAndRectanglesAreCellBorders_data();
}

// The request is split across pages in the report; the files hold its text,
// money and dates once, money and dates typed.
void TestReportExport::requestTallerThanPageWrittenOnceTyped()
{
    QFETCH(QString, suffix);
    QFETCH(Writer, writer);
    const TallRequests tall;
    // At least four pages, so the 150-line request is split across pages in the prepared report.
    QVERIFY(tall.report.prepared().pages.size() >= 4);
    // As saved by the preview and opened again: the parts keep their mark.
    QBuffer saved;
    QVERIFY(saved.open(QIODevice::ReadWrite));
    // A save-and-load round trip through memory, so the writer gets a report as the preview would
    // load it from a .trp file.
    tall.report.prepared().save(saved);
    saved.seek(0);
    PreparedReport prepared;
    prepared.load(saved, QStringLiteral("tall.trp"));
    const QString path = dir_.filePath(QStringLiteral("tall") + suffix);
    QVERIFY(writer(prepared, {path, {}, {}}, {}));

    if (suffix == QLatin1String(".rtf")) {
        // unrtf's HTML has stray tags inside the texts: the text alone.
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        const QString text = QTextDocumentFragment::fromHtml(
                                 run(QStringLiteral("unrtf"), {QStringLiteral("--html"), path}).replace(tags, QString()))
                                 .toPlainText();
        // Each pattern must appear exactly once in the RTF text. A request repeated on every page
        // it crosses would repeat its client, date and money.
        for (const QString &once : {QStringLiteral("часть1(?!\\d)"), QStringLiteral("часть75(?!\\d)"),
                                    QStringLiteral("часть150"), QStringLiteral("Длинный"), QStringLiteral("777,77"),
                                    QStringLiteral("20\\.02\\.2024"), QStringLiteral("После")})
            QVERIFY2(countOf(text, once) == 1, qPrintable(once + QLatin1Char(' ') + QString::number(countOf(text, once))));
        return;
    }
    const Sheet sheet(readSheet(path));
    int texts = 0, money = 0, moneyText = 0, dates = 0, dateText = 0;
    QString task;
    for (const QJsonObject &c : sheet.cells) {
        const QString type = c.value(QStringLiteral("type")).toString();
        const QJsonValue value = c.value(QStringLiteral("value"));
        if (type == QLatin1String("str")) {
            // Only the cell joining the split request contains "часть75" followed by a newline; it
            // must appear once and hold every part from first to last.
            if (value.toString().contains(QStringLiteral("часть75\n"))) {
                ++texts;
                task = value.toString();
            }
            // Money and dates must appear only as typed cells. Any string cell holding "777,77" or
            // "2024" counts against the text versions.
            moneyText += value.toString().contains(QStringLiteral("777,77"));
            dateText += value.toString().contains(QStringLiteral("2024"));
        }
        money += type == QLatin1String("float") && value.toDouble() == 777.77;
        dates += type == QLatin1String("datetime") && value.toString() == QLatin1String("20.02.2024 11:45:00");
    }
    QCOMPARE(texts, 1);
    QVERIFY(task.startsWith(QStringLiteral("часть1\n")) && task.endsWith(QStringLiteral("часть150")));
    QCOMPARE(money, 1);
    QCOMPARE(moneyText, 0);
    QCOMPARE(dates, 1);
    QCOMPARE(dateText, 0);
    // The grand total still appears once the split request's amount is counted once.
    QCOMPARE(sheet.find(QStringLiteral("Итого: 1277,77")).isEmpty(), false);
}

// A reader lays lines out a little differently: rows are at least as tall as
// the report's, fonts no larger, and the last line of a tall request shows in
// LibreOffice Writer. A reader without Unicode reads the Windows-1251 bytes.
void TestReportExport::rtfRowsKeepEveryLineAndCyrillicFallback()
{
    // Written straight from the freshly prepared report, without the save-and-load round trip.
    const TallRequests tall;
    const QString path = dir_.filePath(QStringLiteral("writer.rtf"));
    QVERIFY(RtfExporter::write(tall.report.prepared(), {path, {}, {}}));
    const QByteArray rtf = readAll(path);
    // RTF reads a negative \\trrh as an exact row height. None must appear, so every row may grow
    // as the reader needs.
    QVERIFY(!rtf.contains("\\trrh-"));
    // \\fs counts half-points: 11.25 pt is 22.5 half-points, written as 22 so the font is never
    // larger than the report's.
    QVERIFY(rtf.contains("\\fs22") && !rtf.contains("\\fs23")); // Arial 15 px: 11.25 pt
    // No hex escape of '?' may appear, so every Cyrillic letter has a real single-byte fallback.
    QVERIFY(!rtf.contains("\\'3f"));
    QString old = QString::fromLatin1(rtf);
    old.remove(QRegularExpression(QStringLiteral("\\\\u-?\\d+")));
    QByteArray bytes;
    for (qsizetype i = 0; i < old.size(); ++i) {
        // A \\'hh escape becomes one byte: "\\'c0" gives 0xC0. The index moves 3 here and 1 more
        // in the loop, skipping all four characters.
        if (old.mid(i, 2) == QLatin1String("\\'")) {
            bytes += char(old.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            bytes += old[i].toLatin1();
        }
    }
    QStringDecoder cp1251("windows-1251");
    const QString ansi = cp1251.decode(bytes);
    QVERIFY2(ansi.contains(QStringLiteral("Отчет за период")) && ansi.contains(QStringLiteral("Щукин Ё.")), qPrintable(ansi.left(3000)));

    // The rest needs LibreOffice; without it the test is skipped after the fallback check.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed");
    // A fresh profile folder, passed through -env:UserInstallation, so the conversion does not use
    // the user's own LibreOffice profile.
    QTemporaryDir profile;
    const QString converted = run(QStringLiteral("soffice"),
                                  {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                                   QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), dir_.path(), path});
    QVERIFY2(!converted.startsWith(u'<'), qPrintable(converted));
    const QString pdf = dir_.filePath(QStringLiteral("writer.pdf"));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const QString &line : {QStringLiteral("строка6"), QStringLiteral("часть150"), QStringLiteral("Итого: 1277,77")})
        QVERIFY2(text.contains(line), qPrintable(line + QLatin1Char('\n') + text.left(3000)));
    // A cut row's last line runs into the row under it: the next row's first
    // line must start at least a line's pitch below it.
    const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Splitting at "<page " gives a first piece before any page, so real pages start at index 1.
    // It returns the page and yMin of the word's first occurrence, or -1 when the word is not
    // found.
    auto top = [&](const QString &word) {
        static const QRegularExpression box(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
        const QStringList pages = boxes.split(QStringLiteral("<page "));
        for (int p = 0; p < pages.size(); ++p)
            for (const auto &m : box.globalMatch(pages[p]))
                if (m.captured(2) == word)
                    return std::pair{p, m.captured(1).toDouble()};
        return std::pair{-1, 0.0};
    };
    const auto line5 = top(QStringLiteral("строка5")), line6 = top(QStringLiteral("строка6")),
               next = top(QStringLiteral("14.02.2024"));
    QVERIFY(line5.first > 0 && line6.first == line5.first && next.first == line6.first);
    QVERIFY2(next.second - line6.second >= line6.second - line5.second - 0.5,
             qPrintable(QStringLiteral("%1 %2 %3").arg(line5.second).arg(line6.second).arg(next.second)));
}

// The project's test main runs every private slot of TestReportExport.
TARVESK_TEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
