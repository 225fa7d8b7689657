/*
 * Tests the report engine, which reads .fr3 templates, fills them from RowsDataset rows and lays
 * out pages in pixels. The cases check millimetre positions, line breaking, totals, number and
 * date formats, page numbering, error messages and saving prepared reports. Before each case, init
 * creates a fresh Report with an empty DiapDataset registered. A case then adds rows built by
 * request, loads either period.fr3 or a small template from writeTemplate, calls prepare and
 * searches the PreparedReport's draw items by text. The Russian locale is set once for the run, so
 * decimals print with a comma and thousands are grouped with a no-break space.
 */
#include "decimal.h"
#include "pagepainter.h"
#include "report.h"
#include "textmetrics.h"
#include "reporterror.h"
#include "reportvalue.h"
#include "testmain.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

const QString periodTemplate = QStringLiteral(REPORTS_DIR "/period.fr3");
// Field order of DiapDataset rows, which request fills in this order. Index 5 is rezult and index
// 6 is dengi; cases overwrite these two directly.
const QStringList requestFields{"datazak", "klient", "zaktext", "datawork", "worker", "rezult", "dengi"};

// fromString's result is dereferenced unchecked, so only well-formed literals may be passed.
data::Decimal money(const char *text) { return *data::Decimal::fromString(QString::fromLatin1(text)); }

// A row in requestFields order: 15 Feb 2024, the client, the task, no execution date, a fixed
// worker, an empty result and the cost as a Decimal.
QVariantList request(const QString &client, const char *cost = "100.00", const QString &task = QStringLiteral("Заявка"))
{
    return {QDate(2024, 2, 15), client, task, QVariant(), QStringLiteral("Иванов"), QString(),
            QVariant::fromValue(money(cost))};
}

// A page of -1 and a null item mean the text was not found. item points into the searched report
// and is valid only while that report is unchanged.
struct Found {
    int page = -1;
    const DrawItem *item = nullptr;
};

// Returns the (from+1)-th Text item whose text equals text exactly, scanning pages in order; from
// = 1 skips the first match. seen counts only matching items.
Found findText(const PreparedReport &r, const QString &text, int from = 0)
{
    int seen = 0;
    for (size_t p = 0; p < r.pages.size(); ++p)
        for (const DrawItem &i : r.pages[p].items)
            if (i.kind == ItemKind::Text && i.text == text && seen++ >= from)
                return {int(p), &i};
    return {};
}

// Substring match over items of every kind, unlike findText, which needs a Text item and equal
// text.
bool containsText(const PreparedReport &r, const QString &part)
{
    for (const PreparedPage &p : r.pages)
        for (const DrawItem &i : p.items)
            if (i.text.contains(part))
                return true;
    return false;
}

double mm(double px) { return px / pxPerMm; }

// A template of its own, written to a temporary folder.
QString writeTemplate(QTemporaryDir &dir, const QString &body)
{
    // The file name is always the same, so each call replaces the previous template in that
    // folder.
    const QString path = dir.filePath(QStringLiteral("t.fr3"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Wraps body in a single 210 × 297 mm page; the bands and objects in body are the only part
    // that varies.
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<TfrxReport>"
                           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">%1"
                           "</TfrxReportPage></TfrxReport>")
                .arg(body)
                .toUtf8());
    return path;
}

} // namespace

// Cases share report_, diap_ and dir_. init rebuilds the report and dataset before each case and
// cleanup drops them, while dir_ lives for the whole run.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init();
    void cleanup();

    void readsTemplateAndFindsObjectsWithoutCase();
    void missingTemplateLeavesReportEmpty();
    void programTextStaysLiteral();
    void periodLayoutInMillimetres();
    void tallestCellSetsTheRow();
    void rowEndingAtPageBottomStaysAndNextMoves();
    void wrappedLinesFitTheirBox_data();
    void wrappedLinesFitTheirBox();
    void wordsThatFitTheirColumnStayWhole_data();
    void wordsThatFitTheirColumnStayWhole();
    void bandTallerThanPageIsSplitNotLost();
    void linesBeyondTheirBoxAreCutAtItsEdge();
    void emptyDatasetHasNoFooter();
    void sumIsExact_data();
    void sumIsExact();
    void aggregatesVariablesAndFormats();
    void formatsFollowTheLocale_data();
    void formatsFollowTheLocale();
    void totalOverNoMoneyKeepsItsDecimals();
    void pageNumbersOfTotal();
    void unreadableExpressionsNameTheirPlace_data();
    void unreadableExpressionsNameTheirPlace();
    void cellsKeepTypedValues();
    void savedReportRoundTripsAndDamageIsRefused();

private:
    std::unique_ptr<Report> report_;
    std::unique_ptr<RowsDataset> diap_;
    QTemporaryDir dir_;
};

void TestReportEngine::init()
{
    report_ = std::make_unique<Report>();
    // DiapDataset is the name period.fr3 reads from. It is registered by pointer, so diap_ must
    // stay alive while report_ uses it.
    diap_ = std::make_unique<RowsDataset>(QStringLiteral("DiapDataset"), requestFields);
    report_->addDataset(diap_.get());
}

void TestReportEngine::cleanup()
{
    // The report goes first, before the dataset it points to.
    report_.reset();
    diap_.reset();
}

void TestReportEngine::readsTemplateAndFindsObjectsWithoutCase()
{
    // Numbers use a comma as decimal separator (1,5 and 40,5), and Font.Height is negative. The
    // text holds XML character references for quotes, angle brackets, an ampersand and CR LF.
    const QString path = writeTemplate(dir_, QStringLiteral(
        "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"40,5\">"
        " <TfrxMemoView Name=\"MemoX\" Left=\"1,5\" Top=\"2\" Width=\"100\" Height=\"20\" Font.Name=\"Arial\""
        "  Font.Height=\"-16\" Font.Style=\"3\" Font.Color=\"255\" Frame.Typ=\"9\" Frame.Width=\"0.5\""
        "  Fill.BackColor=\"536870911\" HAlign=\"haRight\" VAlign=\"vaBottom\" WordWrap=\"False\""
        "  Text=\"&#34;a&#34; &#60;b&#62; &#38;&#13;&#10;c\"/>"
        " <TfrxLineView Name=\"Line1\" Left=\"0\" Top=\"30\" Width=\"50\" Height=\"0\"/>"
        "</TfrxReportTitle>"));
    QVERIFY(report_->loadFromFile(path));
    // Lookup ignores case: memox finds MemoX and LINE1 finds Line1.
    ReportObject *o = report_->findObject(QStringLiteral("memox"));
    QVERIFY(o);
    QCOMPARE(o->rect, QRectF(1.5, 2, 100, 20));
    // The CR LF pair reads back as a single newline.
    QCOMPARE(o->text, QStringLiteral("\"a\" <b> &\nc"));
    // Font.Height -16 gives pixel size 16. Style, colour and frame come from bit values, as
    // asserted below, and the given fill colour reads as no fill.
    QCOMPARE(o->font.pixelSize, 16.0);
    QCOMPARE(o->font.style, FontBold | FontItalic);
    QCOMPARE(o->font.color, QColor(255, 0, 0));
    QCOMPARE(o->frame.sides, FrameLeft | FrameBottom);
    QVERIFY(!o->fill.isValid());
    QCOMPARE(o->hAlign, HAlign::Right);
    QCOMPARE(o->vAlign, VAlign::Bottom);
    QVERIFY(!o->wordWrap);
    QCOMPARE(report_->reportTemplate().pages.at(0).bands.at(0).height, 40.5);
    QVERIFY(report_->findObject(QStringLiteral("LINE1")));
    QVERIFY(!report_->findObject(QStringLiteral("Memo9")));

    // Loading again empties first; a file that is not a template says so and names itself.
    QFile bad(dir_.filePath(QStringLiteral("bad.fr3")));
    bad.open(QIODevice::WriteOnly);
    bad.write("<TfrxReport><TfrxReportPage><TfrxMasterData");
    bad.close();
    // A truncated XML file must throw a ReportError naming the file, and the template loaded
    // before must be gone afterwards.
    try {
        report_->loadFromFile(bad.fileName());
        QFAIL("a broken template was read");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(bad.fileName()), qPrintable(e.message()));
    }
    QVERIFY(report_->isEmpty());
}

void TestReportEngine::missingTemplateLeavesReportEmpty()
{
    QVERIFY(report_->loadFromFile(periodTemplate));
    // A missing file returns false instead of throwing, and it still empties the template loaded
    // before.
    QVERIFY(!report_->loadFromFile(dir_.filePath(QStringLiteral("none.fr3"))));
    QVERIFY(report_->isEmpty());
    QVERIFY(!report_->findObject(QStringLiteral("Memo1")));
    // On the emptied report both setText and prepare must throw, naming the file that failed to
    // load.
    for (auto step : {std::function<void()>([&] { report_->setText(QStringLiteral("Memo1"), QStringLiteral("x")); }),
                      std::function<void()>([&] { report_->prepare(); })}) {
        try {
            step();
            QFAIL("no error for a missing template");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("none.fr3")), qPrintable(e.message()));
        }
    }
    QVERIFY(report_->loadFromFile(periodTemplate));
    // An unknown object name must be reported together with the template it was looked up in.
    try {
        report_->setText(QStringLiteral("Memo7777"), QStringLiteral("x"));
        QFAIL("no error for a missing object");
    } catch (const ReportError &e) {
        QVERIFY(e.message().contains(QStringLiteral("Memo7777")));
        QVERIFY(e.message().contains(QStringLiteral("period.fr3")));
    }
}

void TestReportEngine::programTextStaysLiteral()
{
    QVERIFY(report_->loadFromFile(periodTemplate));
    // Text set by the program is never parsed: a variable, a field reference and an unclosed
    // bracket all print exactly as given.
    report_->setText(QStringLiteral("memo1"), QStringLiteral("Клиент [Date] [DiapDataset.\"klient\"] [oops"));
    report_->prepare();
    QVERIFY(findText(report_->prepared(), QStringLiteral("Клиент [Date] [DiapDataset.\"klient\"] [oops")).item);
    QCOMPARE(diap_->opens(), 1); // the engine opens what it reads
}

void TestReportEngine::periodLayoutInMillimetres()
{
    diap_->addRow(request(QStringLiteral("Первый")));
    diap_->addRow(request(QStringLiteral("Второй")));
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->setText(QStringLiteral("Memo1"), QStringLiteral("Отчет за период с 01.02.2024 по 29.02.2024"));
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    // period.fr3 lays out a landscape page, 297 mm wide and 210 mm tall.
    QCOMPARE(r.pages.size(), size_t(1));
    QCOMPARE(qRound(mm(r.pages[0].size.width())), 297);
    QCOMPARE(qRound(mm(r.pages[0].size.height())), 210);

    // A 0.05 mm tolerance covers rounding between millimetres and pixels.
    auto near = [](double a, double b) { return std::abs(a - b) < 0.05; };
    const DrawItem *title = findText(r, QStringLiteral("Отчет за период с 01.02.2024 по 29.02.2024")).item;
    QVERIFY(title);
    QVERIFY(near(mm(title->rect.left()), 66) && near(mm(title->rect.top()), 11));
    QVERIFY(near(mm(title->rect.width()), 148) && near(mm(title->rect.height()), 7));

    // Heading cells from left to right. Offsets are relative to the 10 mm left margin, so the
    // client column starts at 10 + 25 = 35 mm.
    const struct { const char *text; double left, width; } headings[] = {
        {"Дата\nзаявки", 0, 25}, {"Клиент", 25, 35}, {"Заявка", 60, 66}, {"Дата\nисполнения", 126, 28},
        {"Исполнитель", 154, 39}, {"Результат", 193, 61}, {"Сумма", 254, 23},
    };
    for (const auto &h : headings) {
        const DrawItem *i = findText(r, QString::fromUtf8(h.text)).item;
        QVERIFY2(i, h.text);
        QVERIFY2(near(mm(i->rect.left()), 10 + h.left) && near(mm(i->rect.width()), h.width), h.text);
        QVERIFY2(near(mm(i->rect.top()), 25) && near(mm(i->rect.height()), 10), h.text);
        // A heading with one explicit newline must have exactly two lines.
        QCOMPARE(i->lines.size(), qsizetype(QString::fromUtf8(h.text).count(u'\n') + 1));
    }
    // The first row under the title band, 5 mm high, the second right below it.
    const DrawItem *first = findText(r, QStringLiteral("Первый")).item;
    const DrawItem *second = findText(r, QStringLiteral("Второй")).item;
    QVERIFY(first && second);
    QVERIFY(near(mm(first->rect.left()), 35) && near(mm(first->rect.top()), 35));
    QVERIFY(near(mm(first->rect.height()), 5));
    QVERIFY(near(mm(second->rect.top()), 40));
    // The two 100.00 rows total 200,00 in this locale. The total sits at 45 mm, right under the
    // second row, which ends at 40 + 5.
    const DrawItem *total = findText(r, QStringLiteral("Итого: 200,00")).item;
    QVERIFY(total);
    QVERIFY(near(mm(total->rect.left()), 203) && near(mm(total->rect.top()), 45));
}

void TestReportEngine::tallestCellSetsTheRow()
{
    const QString longTask = QStringLiteral("Заменить картридж в принтере бухгалтерии, проверить подачу бумаги "
                                            "и настроить печать с двух сторон на всех компьютерах отдела");
    diap_->addRow(request(QStringLiteral("Первый"), "1.00", longTask));
    diap_->addRow(request(QStringLiteral("Второй")));
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    const DrawItem *task = findText(r, longTask).item;
    QVERIFY(task);
    // The long task wraps to at least three lines, so its row must grow past 10 mm.
    QVERIFY(task->lines.size() >= 3);
    const double height = task->rect.height();
    QVERIFY(mm(height) > 10);
    // Text cells sharing the task's top belong to the same row; all seven must take the task's
    // height.
    int cells = 0;
    for (const DrawItem &i : r.pages[0].items)
        if (std::abs(i.rect.top() - task->rect.top()) < 0.01 && i.kind == ItemKind::Text) {
            QCOMPARE(i.rect.height(), height);
            ++cells;
        }
    QCOMPARE(cells, 7);
    // The next row starts exactly where the grown row ends.
    QCOMPARE(findText(r, QStringLiteral("Второй")).item->rect.top(), task->rect.bottom());
}

void TestReportEngine::rowEndingAtPageBottomStaysAndNextMoves()
{
    // Rows start 35 mm from the paper's top; 33 rows of 5 mm end exactly at
    // 200 mm, the bottom margin.
    for (int i = 1; i <= 34; ++i)
        diap_->addRow(request(QStringLiteral("Клиент %1").arg(i)));
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    // 33 rows fit on the first page, and the 34th needs a second one.
    QCOMPARE(r.pages.size(), size_t(2));
    const Found last = findText(r, QStringLiteral("Клиент 33"));
    QCOMPARE(last.page, 0);
    QVERIFY(std::abs(mm(last.item->rect.bottom()) - 200) < 0.05); // the template's sizes are rounded to 0.01 px
    const Found moved = findText(r, QStringLiteral("Клиент 34"));
    QCOMPARE(moved.page, 1);
    // On the second page, rows resume at the 10 mm top margin.
    QVERIFY(std::abs(mm(moved.item->rect.top()) - 10) < 0.01);
    // 34 × 100.00 = 3400,00, printed on the page where the last row is.
    QCOMPARE(findText(r, QStringLiteral("Итого: 3400,00")).page, 1);
}

void TestReportEngine::wrappedLinesFitTheirBox_data()
{
    // Each row gives a text and the number of lines it must wrap to, in a 200 px box using 15 px
    // Arial.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << "Заменить картридж" << 1;
    QTest::newRow("words") << "Заменить картридж в принтере бухгалтерии и проверить подачу бумаги" << 3;
    QTest::newRow("hyphen") << "Сине-зелёный-красно-жёлто-фиолетово-оранжевый" << 3;
    QTest::newRow("a word longer than the box") << "Превысокомногорассмотрительствующий-Электрофотополиграфический" << 4;
    QTest::newRow("spaces and line breaks") << "Первая   строка\n\n  третья строка" << 3;
    QTest::newRow("marks take the full layout") << "Cafe\u0301 au lait with a combining accent, wrapped" << 2;
    QTest::newRow("quotes and signs stay with their word")
        << "Поставка для ООО «АгроПромИнвест» по договору №3» от марта — срочно" << 4;
    QTest::newRow("no-break spaces hold a number together") << "Итого к оплате: 1\u00a0234\u00a0567,50 рублей" << 2;
}

void TestReportEngine::wrappedLinesFitTheirBox()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    // smActualHeight in a stretched band lets the box grow to hold all its lines instead of
    // clipping them.
    const QString path = writeTemplate(dir_, QStringLiteral(
        "<TfrxReportTitle Name=\"T\" Height=\"200\" Stretched=\"True\">"
        " <TfrxMemoView Name=\"Box\" Width=\"200\" Height=\"20\" Font.Name=\"Arial\" Font.Height=\"-15\""
        "  StretchMode=\"smActualHeight\"/>"
        "</TfrxReportTitle>"));
    QVERIFY(report_->loadFromFile(path));
    report_->setText(QStringLiteral("Box"), text);
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    const DrawItem *box = findText(r, text).item;
    QVERIFY(box);
    QCOMPARE(box->lines.size(), qsizetype(lines));
    // Measured by Qt's own text layout, not by the engine.
    const QFontMetricsF fm(styleFont(r.styles[box->style]));
    QString words;
    for (const TextLine &l : box->lines) {
        const QString line = box->line(l).toString();
        // 200 - 2 * 2 is the box width less 2 px on each side: 196 px, with 0.05 px of slack.
        QVERIFY2(fm.horizontalAdvance(line) <= 200 - 2 * 2 + 0.05, qPrintable(line));
        QVERIFY2(!line.endsWith(u' '), qPrintable(line));
        // The text is collected without spaces and compared with the whole text at the end, so
        // wrapping may neither drop nor repeat a character.
        words += QString(line).remove(u' ');
        // A line ends at a space, a line break or a hyphen; inside a word only when the word alone is too wide.
        const auto breaks = [&](qsizetype i) { return text.at(i).isSpace() && text.at(i) != QChar::Nbsp; };
        const qsizetype end = l.start + l.length;
        // A line ending inside a word (not before a space, not after a hyphen) is allowed only
        // when that word, bounded by spaces and hyphens, is wider than 196 px.
        if (end < text.size() && !breaks(end) && text.at(end - 1) != u'-') {
            qsizetype wordEnd = end, wordStart = end;
            while (wordEnd < text.size() && !breaks(wordEnd) && text.at(wordEnd) != u'-')
                ++wordEnd;
            while (wordStart > 0 && !breaks(wordStart - 1) && text.at(wordStart - 1) != u'-')
                --wordStart;
            const QString word = text.mid(wordStart, wordEnd - wordStart);
            QVERIFY2(fm.horizontalAdvance(word) > 200 - 2 * 2, qPrintable(QStringLiteral("%1 | %2").arg(line, word)));
        }
    }
    QCOMPARE(words, QString(text).remove(u' ').remove(u'\n'));
    // The stretched box must be at least as tall as its lines.
    QVERIFY(box->rect.height() >= lines * fm.height());
}

void TestReportEngine::wordsThatFitTheirColumnStayWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("dataset");
    QTest::newRow("employee report") << "worker.fr3" << "SotruDBDataset";
    QTest::newRow("register printout") << "view.fr3" << "Mainotchet";
}

void TestReportEngine::wordsThatFitTheirColumnStayWhole()
{
    QFETCH(QString, file);
    QFETCH(QString, dataset);
    // Both datasets live on the stack and are registered by pointer alongside diap_.
    RowsDataset requests(dataset, {"id_zak", "stats", "datazak", "klient", "zaktext", "worker", "datawork", "rezult",
                                   "z_info", "dengi"});
    RowsDataset org(QStringLiteral("OrgInfo"), {"nameorg", "kontaktorg", "telefon"});
    const QStringList statuses{"Новая", "В работе", "Выполнена"};
    const QString task = QStringLiteral("Заменён картридж и ролик подачи по договору «№3» от марта, проверена печать");
    for (const QString &status : statuses)
        requests.addRow({1, QStringLiteral("Высокая"), QDate(2024, 2, 1), QStringLiteral("ООО «АгроПромИнвест» №3"), task,
                         QStringLiteral("Иванов"), QDate(2024, 3, 1), task, status, QVariant::fromValue(money("150.00"))});
    report_->addDataset(&requests);
    report_->addDataset(&org);
    QVERIFY(report_->loadFromFile(QStringLiteral(REPORTS_DIR "/") + file));
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    // Each status fits its column and must stay on a single line.
    for (const QString &status : statuses)
        QCOMPARE(findText(r, status).item->lines.size(), qsizetype(1));
    // Broken at spaces only: the quotes and the number stay with their words.
    for (const QString &text : {QStringLiteral("ООО «АгроПромИнвест» №3"), task}) {
        const DrawItem *cell = findText(r, text).item;
        QVERIFY(cell);
        QStringList lines;
        for (const TextLine &l : cell->lines)
            lines << cell->line(l).toString();
        QVERIFY(lines.size() > 1);
        // Joining the lines with single spaces must give back the text, so every break fell on a
        // space, never inside a word or between a quote and its word.
        QCOMPARE(lines.join(u' '), text);
    }
    // The report is dropped while requests and org still exist, because it holds pointers to these
    // local datasets.
    report_.reset();
}

void TestReportEngine::bandTallerThanPageIsSplitNotLost()
{
    // 150 newline-separated lines in the task column and 400 words in the result column make one
    // row taller than a page.
    QStringList words;
    for (int i = 1; i <= 150; ++i)
        words << QStringLiteral("строка%1").arg(i);
    QStringList wrapped;
    for (int i = 1; i <= 400; ++i)
        wrapped << QStringLiteral("слово%1").arg(i);
    diap_->addRow(request(QStringLiteral("Первый")));
    QVariantList tall = request(QStringLiteral("Длинный"), "1.00", words.join(u'\n'));
    tall[5] = wrapped.join(u' '); // the result column wraps at its own width
    diap_->addRow(tall);
    diap_->addRow(request(QStringLiteral("После")));
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    QVERIFY(r.pages.size() >= 3);
    QStringList shown, shownWrapped;
    int parts = 0;
    for (const PreparedPage &p : r.pages) {
        double rowBottom = -1;
        for (const DrawItem &i : p.items) {
            // Each part of a split cell keeps the whole cell text, so every part is found by the
            // text's start; its lines select what that part shows.
            const bool task = i.text.startsWith(QStringLiteral("строка1\n"));
            if (!task && !i.text.startsWith(QStringLiteral("слово1 ")))
                continue;
            // Lines from every part are split into words and appended in page order, so the final
            // comparisons require each line to appear exactly once.
            for (const TextLine &l : i.lines)
                (task ? shown : shownWrapped) << i.line(l).toString().split(u' ', Qt::SkipEmptyParts);
            // Each part holds the lines that fit its box, and the box stays on its page.
            const ItemStyle &style = r.styles[i.style];
            const double lineHeight = QFontMetricsF(styleFont(style)).height();
            // The lines times the line height, plus the gap above and below, must fit the part's
            // height within 5% of a line.
            QVERIFY2(double(i.lines.size()) * lineHeight + 2 * style.gapY <= i.rect.height() + 0.05 * lineHeight,
                     qPrintable(QStringLiteral("%1 lines in %2 px").arg(i.lines.size()).arg(i.rect.height())));
            // Each part must end above the 10 mm bottom margin.
            QVERIFY(i.rect.bottom() <= p.size.height() - mmToPx(10) + 0.01);
            if (task) {
                rowBottom = i.rect.bottom();
                ++parts;
            }
        }
        // The cells of each part of the row are equally tall; the next row starts below them.
        for (const DrawItem &i : p.items)
            if (rowBottom >= 0 && i.rect.top() < rowBottom - 0.01 && i.text == QStringLiteral("Длинный"))
                QCOMPARE(i.rect.bottom(), rowBottom);
        // On the page where the next row prints, it must start below the last part of the tall
        // row.
        if (const Found after = findText(r, QStringLiteral("После")); rowBottom >= 0 && after.item && &r.pages[size_t(after.page)] == &p)
            QVERIFY(after.item->rect.top() >= rowBottom - 0.01);
    }
    QVERIFY(parts >= 2);
    QCOMPARE(shown, words);
    QCOMPARE(shownWrapped, wrapped);
    // The row after the tall one lands on the third page or later.
    QVERIFY(findText(r, QStringLiteral("После")).page >= 2);
}

void TestReportEngine::linesBeyondTheirBoxAreCutAtItsEdge()
{
    // A box of one line's height holding three, centred: what does not fit
    // must not reach the rows above and below it.
    PreparedReport r;
    ItemStyle style;
    style.fontName = QStringLiteral("Arial");
    style.fontPixels = 15;
    style.vAlign = quint8(VAlign::Center);
    r.styles.push_back(style);
    PreparedPage page;
    page.size = QSizeF(200, 100);
    DrawItem item;
    item.rect = QRectF(10, 40, 180, 20);
    item.text = QStringLiteral("Первая\nВторая\nТретья");
    // Breaks at 176 px, the 180 px box less 2 px on each side; the newlines alone give three
    // lines.
    item.lines = TextMetrics(r.styles).breakLines(item.text, 0, 176);
    QCOMPARE(item.lines.size(), qsizetype(3));
    page.items.push_back(item);
    r.pages.push_back(page);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Paints page 0 onto a white 200 × 100 image.
    PagePainter(r).paint(painter, 0);
    painter.end();
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                QVERIFY2(y >= 40 && y < 60, qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));
                ++inside;
            }
    QVERIFY(inside > 0);
}

void TestReportEngine::emptyDatasetHasNoFooter()
{
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->prepare();
    // With no rows, the headings still print on one page, but no total line appears.
    QCOMPARE(report_->prepared().pages.size(), size_t(1));
    QVERIFY(findText(report_->prepared(), QStringLiteral("Сумма")).item);
    QVERIFY(!containsText(report_->prepared(), QStringLiteral("Итого")));
}

void TestReportEngine::sumIsExact_data()
{
    QTest::addColumn<QVariantList>("costs");
    QTest::addColumn<QString>("total");
    // Decimals 0.10 + 0.20 give exactly 0,30.
    QTest::newRow("decimals") << QVariantList{QVariant::fromValue(money("0.10")), QVariant::fromValue(money("0.20"))}
                              << "Итого: 0,30";
    // Doubles are summed too, and their total prints without padding to two decimals: 0,3.
    QTest::newRow("doubles from an older reader") << QVariantList{0.1, 0.2} << "Итого: 0,3";
    // NULL is skipped and the text 12,5 is read with the locale's comma, so 12.5 + 3 - 0.01 =
    // 15.49.
    QTest::newRow("null skipped, text and integers")
        << QVariantList{QVariant(), QStringLiteral("12,5"), 3, QVariant::fromValue(money("-0.01"))} << "Итого: 15,49";
    // A thousand 0.01 decimals must add up to exactly 10,00.
    QVariantList cents;
    for (int i = 0; i < 1000; ++i)
        cents << QVariant::fromValue(money("0.01"));
    QTest::newRow("a thousand kopecks") << cents << "Итого: 10,00";
}

void TestReportEngine::sumIsExact()
{
    QFETCH(QVariantList, costs);
    QFETCH(QString, total);
    for (const QVariant &c : costs) {
        QVariantList row = request(QStringLiteral("К"));
        // Only dengi, index 6, varies between rows.
        row[6] = c;
        diap_->addRow(row);
    }
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->prepare();
    QVERIFY2(findText(report_->prepared(), total).item, qPrintable(total));
}

void TestReportEngine::aggregatesVariablesAndFormats()
{
    // [Line#] numbers rows from 1, #n%2,3n prints three decimals and #dyyyy-mm-dd prints an ISO
    // date. The summary takes the count, MIN, MAX, AVG and SUM of dengi over the band Rows. Fmt
    // shows the field with the display format %2.0f.
    const QString path = writeTemplate(dir_, QStringLiteral(
        "<TfrxMasterData Name=\"Rows\" Top=\"10\" Height=\"20\" DataSetName=\"DiapDataset\">"
        " <TfrxMemoView Name=\"Cell\" Width=\"600\" Height=\"20\" Text=\"[Line#]. [&#60;DiapDataset.&#34;klient&#34;&#62;]"
        " [DiapDataset.&#34;dengi&#34; #n%2,3n] [DiapDataset.&#34;datazak&#34; #dyyyy-mm-dd]\"/>"
        "</TfrxMasterData>"
        "<TfrxReportSummary Name=\"S\" Top=\"40\" Height=\"20\">"
        " <TfrxMemoView Name=\"Agg\" Width=\"700\" Height=\"20\" Text=\"[COUNT(Rows)] [MIN(&#60;DiapDataset.&#34;dengi&#34;&#62;,Rows)]"
        " [MAX(&#60;DiapDataset.&#34;dengi&#34;&#62;, Rows)] [AVG(&#60;DiapDataset.&#34;dengi&#34;&#62;,Rows)]"
        " [SUM(&#60;DiapDataset.&#34;dengi&#34;&#62;,Rows) #n%2.1f] [Date #ddd.mm.yyyy]\"/>"
        " <TfrxMemoView Name=\"Fmt\" Top=\"20\" Width=\"700\" Height=\"20\" DataSetName=\"DiapDataset\" DataField=\"dengi\""
        "  DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.0f\"/>"
        "</TfrxReportSummary>"));
    diap_->addRow(request(QStringLiteral("А"), "10.00"));
    diap_->addRow(request(QStringLiteral("Б"), "0.25"));
    diap_->addRow(request(QStringLiteral("В"), "5.50"));
    QVERIFY(report_->loadFromFile(path));
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    // 10.00 with three decimals and a comma: 10,000.
    QVERIFY(findText(r, QStringLiteral("1. А 10,000 2024-02-15")).item);
    QVERIFY(findText(r, QStringLiteral("3. В 5,500 2024-02-15")).item);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // Over 10.00, 0.25 and 5.50: count 3, min 0,25, max 10,00, average 15.75 / 3 = 5,2500, and the
    // sum 15.75 with %2.1f gives 15,8, followed by today's date.
    QVERIFY2(findText(r, QStringLiteral("3 0,25 10,00 5,2500 15,8 ") + today).item, qPrintable(r.pages[0].items[3].text));
    QVERIFY(findText(r, QStringLiteral("6")).item); // the last row's field, rounded half away from zero
}

void TestReportEngine::formatsFollowTheLocale_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    const QVariant big = QVariant::fromValue(money("1234567.5"));
    const QVariant day = QDateTime(QDate(2024, 2, 5), QTime(9, 7));
    // Turns each underscore into a no-break space, the group separator of the Russian locale.
    const auto grouped = [](QString text) { return text.replace(u'_', QChar::Nbsp); };
    QTest::newRow("%2.2n groups, decimal comma") << big << "n%2.2n" << grouped(QStringLiteral("1_234_567,50"));
    // Below a thousand, no group separator appears.
    QTest::newRow("%n of a small number") << QVariant::fromValue(money("-999.99")) << "n%2.2n" << "-999,99";
    QTest::newRow("%2.2n of a negative") << QVariant::fromValue(money("-1000")) << "n%2.2n"
                                         << grouped(QStringLiteral("-1_000,00"));
    QTest::newRow("%2.2f does not group") << big << "n%2.2f" << "1234567,50";
    QTest::newRow("#,##0.00") << big << "n#,##0.00" << grouped(QStringLiteral("1_234_567,50"));
    QTest::newRow("#,##0.00 of a double") << QVariant(1500.5) << "n#,##0.00" << grouped(QStringLiteral("1_500,50"));
    QTest::newRow("0.00 does not group") << big << "n0.00" << "1234567,50";
    // The / in a date format becomes the locale's separator, a dot.
    QTest::newRow("dd/mm/yyyy: the locale's separator") << day << "ddd/mm/yyyy" << "05.02.2024";
    QTest::newRow("ddddd: the short date") << day << "dddddd" << "05.02.2024";
    // nn is minutes and yy a two-digit year.
    QTest::newRow("hh:nn") << day << "ddd/mm/yy hh:nn" << "05.02.24 09:07";
}

void TestReportEngine::formatsFollowTheLocale()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    // format is written as it follows # in a template: a kind letter (n or d), then the pattern.
    QCOMPARE(formatValue(value, parseInlineFormat(format), QLocale()), shown);
    // As a template writes it.
    QCOMPARE(QLocale().groupSeparator(), QString(QChar::Nbsp));
}

void TestReportEngine::totalOverNoMoneyKeepsItsDecimals()
{
    // With scale 2 set for field 6, a total over only NULL values still prints two decimals.
    diap_->setFieldScale(6, 2); // money: decimal(10, 2)
    for (const char *client : {"К", "Л"}) {
        QVariantList row = request(QString::fromUtf8(client));
        row[6] = QVariant();
        diap_->addRow(row);
    }
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->prepare();
    QVERIFY(findText(report_->prepared(), QStringLiteral("Итого: 0,00")).item);
}

void TestReportEngine::pageNumbersOfTotal()
{
    // Rows are 300 px tall and the page footer 20 px, so three rows fit on a page and eight rows
    // take three pages.
    const QString path = writeTemplate(dir_, QStringLiteral(
        "<TfrxMasterData Name=\"Rows\" Top=\"10\" Height=\"300\" DataSetName=\"DiapDataset\">"
        " <TfrxMemoView Name=\"Cell\" Width=\"300\" Height=\"20\" Text=\"[DiapDataset.&#34;klient&#34;] [Line#]: [Page#]/[TotalPages#]\"/>"
        "</TfrxMasterData>"
        "<TfrxPageFooter Name=\"PF\" Top=\"90\" Height=\"20\">"
        " <TfrxMemoView Name=\"No\" Width=\"300\" Height=\"20\" Text=\"Страница [Page#] из [TotalPages#]\"/>"
        " <TfrxMemoView Name=\"PageSum\" Left=\"300\" Width=\"300\" Height=\"20\" Text=\"[SUM(&#60;DiapDataset.&#34;dengi&#34;&#62;,Rows)] на [TotalPages#]\"/>"
        " <TfrxMemoView Name=\"Count\" Left=\"600\" Width=\"100\" Height=\"20\" Text=\"[TotalPages#]\"/>"
        "</TfrxPageFooter>"));
    for (int i = 0; i < 8; ++i)
        diap_->addRow(request(QStringLiteral("К%1").arg(i), "1.00"));
    QVERIFY(report_->loadFromFile(path));
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    // 297 mm less 20 mm of margins and the footer's 20 px: three rows of 300 px a page.
    QCOMPARE(r.pages.size(), size_t(3));
    for (int p = 0; p < 3; ++p) {
        const Found f = findText(r, QStringLiteral("Страница %1 из 3").arg(p + 1));
        QCOMPARE(f.page, p);
        // Each footer ends at 287 mm: 297 less the 10 mm bottom margin.
        QVERIFY(std::abs(mm(f.item->rect.bottom()) - 287) < 0.01);
        // The p-th item reading just 3 is page p's Count memo; its stored value is the integer 3.
        const Found count = findText(r, QStringLiteral("3"), p);
        QCOMPARE(count.page, p);
        QCOMPARE(r.pages[size_t(p)].valueOf(*count.item), QVariant(3));
    }
    // Only the page count is filled in late: every other part shows what it showed where it printed.
    for (int i = 0; i < 8; ++i)
        QVERIFY2(findText(r, QStringLiteral("К%1 %2: %3/3").arg(i).arg(i + 1).arg(i / 3 + 1)).page == i / 3,
                 qPrintable(r.pages[size_t(i / 3)].items[size_t(i % 3)].text));
    // A page footer's sum covers its own page.
    QCOMPARE(findText(r, QStringLiteral("3,00 на 3")).page, 0);
    // The footer sums cover 3, 3 and 2 rows of 1.00. The second 3,00 is sought from occurrence 1,
    // on page 1.
    QCOMPARE(findText(r, QStringLiteral("3,00 на 3"), 1).page, 1);
    QCOMPARE(findText(r, QStringLiteral("2,00 на 3")).page, 2);
}

void TestReportEngine::unreadableExpressionsNameTheirPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mentions");
    // Each text must make prepare throw, with a message naming the template, the memo and the part
    // given here.
    QTest::newRow("unknown word") << "Итого [Foo bar]" << "[Foo bar]";
    QTest::newRow("unknown function") << "[MEDIAN(<DiapDataset.\"dengi\">,MasterData1)]" << "MEDIAN";
    QTest::newRow("unknown band") << "[SUM(<DiapDataset.\"dengi\">,Band9)]" << "Band9";
    QTest::newRow("unknown dataset") << "[Nobody.\"x\"]" << "Nobody";
    QTest::newRow("unknown field") << "[DiapDataset.\"cost\"]" << "cost";
    QTest::newRow("unclosed") << "Итого [SUM(" << "]";
}

void TestReportEngine::unreadableExpressionsNameTheirPlace()
{
    QFETCH(QString, text);
    QFETCH(QString, mentions);
    diap_->addRow(request(QStringLiteral("К")));
    QVERIFY(report_->loadFromFile(periodTemplate));
    // Written directly to the object, bypassing setText, so prepare parses it as an expression.
    report_->findObject(QStringLiteral("Memo20"))->text = text; // as a template would write it
    try {
        report_->prepare();
        QFAIL("the expression was accepted");
    } catch (const ReportError &e) {
        for (const QString &part : {QStringLiteral("period.fr3"), QStringLiteral("Memo20"), mentions})
            QVERIFY2(e.message().contains(part), qPrintable(e.message()));
    }
    // A failed prepare leaves no prepared pages behind.
    QVERIFY(report_->prepared().isEmpty());
}

void TestReportEngine::cellsKeepTypedValues()
{
    // A cell keeps the value it prints: a Decimal for money, the date-time and a string for the
    // client. A literal heading and text mixed with a value keep none.
    QVariantList row = request(QStringLiteral("Клиент"), "1234.50");
    row[0] = QDateTime(QDate(2024, 2, 15), QTime(9, 5, 7));
    row[2] = QString();
    diap_->addRow(row);
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->prepare();
    const PreparedReport &r = report_->prepared();
    const PreparedPage &page = r.pages[0];
    const DrawItem *cost = findText(r, QStringLiteral("1234,50")).item;
    QVERIFY(cost);
    QCOMPARE(page.valueOf(*cost).value<data::Decimal>(), money("1234.50"));
    // A date-time prints as dd.MM.yyyy hh:mm:ss under this locale.
    const DrawItem *date = findText(r, QStringLiteral("15.02.2024 09:05:07")).item;
    QVERIFY(date);
    QCOMPARE(page.valueOf(*date).toDateTime(), row[0].toDateTime());
    // Occurrence 1 is the data cell; occurrence 0 is the heading with the same word.
    QCOMPARE(page.valueOf(*findText(r, QStringLiteral("Клиент"), 1).item), QVariant(QStringLiteral("Клиент")));
    QVERIFY(!page.valueOf(*findText(r, QStringLiteral("Клиент")).item).isValid()); // the heading: literal text
    QVERIFY(!page.valueOf(*findText(r, QStringLiteral("Итого: 1234,50")).item).isValid()); // text with a value inside
}

void TestReportEngine::savedReportRoundTripsAndDamageIsRefused()
{
    diap_->addRow(request(QStringLiteral("Клиент"), "7.07"));
    QVERIFY(report_->loadFromFile(periodTemplate));
    report_->prepare();
    const QString path = dir_.filePath(QStringLiteral("saved.trp"));
    // Saves the prepared pages, then reads them into a separate PreparedReport.
    report_->prepared().saveToFile(path);

    PreparedReport loaded;
    loaded.loadFromFile(path);
    QCOMPARE(loaded.pages.size(), report_->prepared().pages.size());
    QCOMPARE(loaded.styles, report_->prepared().styles);
    const DrawItem *cost = findText(loaded, QStringLiteral("7,07")).item;
    QVERIFY(cost);
    QCOMPARE(loaded.pages[0].valueOf(*cost).value<data::Decimal>(), money("7.07"));
    QCOMPARE(cost->lines.size(), 1);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    QByteArray flipped = good;
    // Damaged inputs: one byte flipped in the middle, the last 7 bytes cut off, a template instead
    // of a saved report, and an empty file.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    const QList<QByteArray> damaged{flipped, good.left(good.size() - 7), QByteArray("<?xml version=\"1.0\"?><TfrxReport/>"),
                                    QByteArray()};
    // Each load must throw an error naming the given name, and must leave loaded as it was.
    for (const QByteArray &bytes : damaged) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            loaded.load(buffer, QStringLiteral("broken.trp"));
            QFAIL("a damaged file was read");
        } catch (const ReportError &e) {
            QVERIFY(e.message().contains(QStringLiteral("broken.trp")));
        }
        QVERIFY(findText(loaded, QStringLiteral("7,07")).item); // still the report it was
    }
}

TARVESK_TEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
