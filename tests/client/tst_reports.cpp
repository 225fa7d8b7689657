#include "clientfixture.h"
#include "datagrid.h"
#include "dblookupcombobox.h"
#include "exportdialog.h"
#include "messagerecorder.h"
#include "repdats.h"
#include "repklits.h"
#include "reportpreview.h"
#include "reportfixture.h"
#include "repsotr.h"
#include "testmain.h"
#include "testserver.h"
#include "ui_repdats.h"
#include "ui_repklits.h"
#include "ui_repsotr.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QtTest>

using namespace testsupport;

namespace {

// What the preview showed, if it showed.
struct Shown {
    bool shown = false;
    bool maximized = false;
    QStringList texts;
    report::PreparedReport prepared;

    const report::DrawItem *item(const QString &text) const
    {
        for (const report::PreparedPage &page : prepared.pages)
            for (const report::DrawItem &i : page.items)
                if (i.text == text)
                    return &i;
        return nullptr;
    }

    // Money keeps its two places, as the server holds it.
    bool showsMoney(const QString &text) const { return texts.contains(text); }

    // The request texts ("з1".."з6") in the order the report lists them.
    QStringList requests() const { return texts.filter(QRegularExpression(QStringLiteral("^з\\d$"))); }
    QStringList sortedRequests() const
    {
        QStringList r = requests();
        r.sort();
        return r;
    }
};

// Reads the preview once it is up, then closes it.
void whenPreviewShows(Shown &out, int tries = 200)
{
    QTimer::singleShot(0, [&out, tries] {
        auto *p = qobject_cast<report::ReportPreview *>(QApplication::activeModalWidget());
        if (!p) {
            if (tries > 0)
                whenPreviewShows(out, tries - 1);
            return;
        }
        out.shown = true;
        out.maximized = p->windowState() & Qt::WindowMaximized;
        out.prepared = p->shown();
        for (const report::PreparedPage &page : p->shown().pages)
            for (const report::DrawItem &i : page.items)
                out.texts << i.text;
        p->reject();
    });
}

// The client and employee dialogs over March, "Ок" pressed.
template <class Form>
Shown pressOkForMarch(Form *form);

template <class Dialog>
Dialog *openDialog(TfrmMain &w, QAction *item)
{
    item->trigger();
    const auto dialogs = w.findChildren<Dialog *>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

// Chooses the entry `index` (1 = the first name) as a click in the list would.
void choose(ui::DBLookupComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

template <class Form>
void clickOkForMarch(Form *form)
{
    typeDate(form->DateT1, QStringLiteral("01.03.2024"));
    typeDate(form->DateT2, QStringLiteral("31032024"));
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
}

template <class Form>
Shown pressOkForMarch(Form *form)
{
    Shown shown;
    whenPreviewShows(shown);
    clickOkForMarch(form);
    return shown;
}

// What the preview's export menu offered, and the files its entries wrote.
struct Exported {
    QStringList menu;
    QStringList files; // in the menu's order
};

// Once the preview is up, chooses every entry of its export menu in turn,
// fills the options dialog that comes up with a file in `folder` and presses
// "Ок"; then closes the preview.
void whenPreviewShowsExportAll(Exported &out, const QString &folder, int tries = 200)
{
    QTimer::singleShot(0, [&out, folder, tries] {
        auto *p = qobject_cast<report::ReportPreview *>(QApplication::activeModalWidget());
        if (!p) {
            if (tries > 0)
                whenPreviewShowsExportAll(out, folder, tries - 1);
            return;
        }
        for (QAction *a : p->exportButton->menu()->actions())
            out.menu << a->text();
        for (int i = 0; i < int(report::exportFormats().size()); ++i) {
            const QString file = folder + QStringLiteral("/Отчет") + report::exportFormats()[size_t(i)].suffix;
            QTimer::singleShot(0, [file] {
                if (auto *d = qobject_cast<report::ExportDialog *>(QApplication::activeModalWidget())) {
                    d->fileEdit->setText(file);
                    d->accept();
                }
            });
            p->exportActions[i]->trigger();
            out.files << file;
        }
        p->reject();
    });
}

// Cell values of a workbook's first sheet as python's spreadsheet readers see them.
QJsonArray sheetCells(const QString &path)
{
    const QString json = reporttest::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READSHEET), path});
    return QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("cells")).toArray();
}

void copyTemplates(const QString &folder)
{
    QDir().mkpath(folder + QStringLiteral("reports"));
    for (const QString &name : QDir(QStringLiteral(REPORTS_DIR)).entryList({QStringLiteral("*.fr3")}))
        QFile::copy(QStringLiteral(REPORTS_DIR "/") + name, folder + QStringLiteral("reports/") + name);
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init();
    void cleanup() { f.reset(); }
    void periodReport_data();
    void periodReport();
    void clientReport_data();
    void clientReport();
    void employeeReport_data();
    void employeeReport();
    void printShowsTheGridsRowsInItsOrder();
    void userPrintsWithoutCostAndHasNoReports();
    void serverErrorKeepsDialogOpen();
    void printReadsTheCurrentRequestsClient();
    void missingTemplateOrObjectIsNamed();
    void everyPreviewExportsEveryFormat_data();
    void everyPreviewExportsEveryFormat();

private:
    std::unique_ptr<ClientFixture> f;
};

void TestReports::init()
{
    f = std::make_unique<ClientFixture>(QDate(2024, 3, 15));
    copyTemplates(f->frmMain->programFolder());
    auto root = rootConnection("tarvesk");
    root->exec("insert into info_org values ('Тарвеск-Сервис', 'Петрова', '555-01-02')");
    root->exec("insert into klients (id_kli, name_kli, adress_kli) values (1, 'Альфа', 'ул. Первая'), "
               "(2, 'Бета', 'ул. Вторая'), (3, 'Бета', 'ул. Третья')");
    root->exec("insert into worktarvesk (zaktext, klient_id, klient, datazak, worker, datawork, dengi) values "
               "('з1', 1, 'Альфа', '2024-03-01 00:00:00', 'Иванов', '2024-03-05 10:00', 0.10), "
               "('з2', 1, 'Альфа', '2024-03-31 23:59:59', '', NULL, 0.20), "
               "('з3', 2, 'Бета', '2024-03-15 12:00', 'Иванов', '2024-04-02 09:00', 1.00), "
               "('з4', 3, 'Бета', '2024-03-15 13:00', 'Петров', '2024-03-20 08:00', 2.00), "
               "('з5', 1, 'Альфа', '2024-02-29 23:59:59', 'Иванов', '2024-03-10 00:00', 5.00), "
               "('з6', 3, 'Бета', '2024-04-01 00:00:00', '', '2024-03-31 23:00', 7.00), "
               "('без цены', 1, 'Альфа', '2023-01-10 10:00', 'Иванов', NULL, NULL)");
    f->signIn(kAdmin, kAdmin);
}

void TestReports::periodReport_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("total");
    QTest::newRow("a month, its first and last day included")
        << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QStringList{"з1", "з2", "з3", "з4"} << "Итого: 3,30";
    QTest::newRow("one day, whatever the time") << QDate(2024, 3, 15) << QDate(2024, 3, 15) << QStringList{"з3", "з4"}
                                                << "Итого: 3,00";
    QTest::newRow("start after end") << QDate(2024, 3, 31) << QDate(2024, 3, 1) << QStringList{} << "";
    QTest::newRow("a request without a cost") << QDate(2023, 1, 10) << QDate(2023, 1, 10) << QStringList{}
                                              << "Итого: 0,00";
}

void TestReports::periodReport()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, requests);
    QFETCH(QString, total);
    auto *d = openDialog<TfrmRepDat>(*f->frmMain, f->frmMain->J1);
    QVERIFY(d && d->isVisible() && !d->isModal());
    QCOMPARE(d->form()->DateTime1->date(), QDate::currentDate());
    typeDate(d->form()->DateTime1, from.toString(QStringLiteral("dd.MM.yyyy")));
    typeDate(d->form()->DateTime2, to.toString(QStringLiteral("ddMMyyyy")));
    Shown shown;
    whenPreviewShows(shown);
    QTest::mouseClick(d->form()->SpeedButton1, Qt::LeftButton);
    QVERIFY(shown.shown && shown.maximized);
    QVERIFY(!d->isVisible()); // closed once the preview closed
    QCOMPARE(shown.sortedRequests(), requests);
    QVERIFY(shown.texts.contains(QStringLiteral("Отчет за период с %1 по %2")
                                     .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy")))));
    QCOMPARE(shown.texts.filter(QStringLiteral("Итого")).size(), total.isEmpty() ? 0 : 1);
    QVERIFY(total.isEmpty() || shown.showsMoney(total));
    QVERIFY(f->dm->DiapQuery.isOpen()); // stays open with the rows of its run
}

void TestReports::clientReport_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("address");
    QTest::newRow("none chosen: the table's current client, the first by name")
        << 0 << QStringList{"з1", "з2"} << "Клиент: Альфа" << "Адрес: ул. Первая";
    QTest::newRow("the second of two of one name") << 3 << QStringList{"з4"} << "Клиент: Бета" << "Адрес: ул. Третья";
    QTest::newRow("the first of two of one name") << 2 << QStringList{"з3"} << "Клиент: Бета" << "Адрес: ул. Вторая";
}

void TestReports::clientReport()
{
    QFETCH(int, entry);
    QFETCH(QStringList, requests);
    QFETCH(QString, client);
    QFETCH(QString, address);
    auto *d = openDialog<TfrmRepKlient>(*f->frmMain, f->frmMain->N29);
    QVERIFY(d);
    QCOMPARE(d->form()->DBLookupComboBox1->currentText(), QString());
    if (entry)
        choose(d->form()->DBLookupComboBox1, entry);
    const Shown shown = pressOkForMarch(d->form());
    QVERIFY(shown.shown);
    QCOMPARE(shown.sortedRequests(), requests);
    QVERIFY(shown.texts.contains(client));
    QVERIFY(shown.texts.contains(address));
    QVERIFY(f->dm->KlientQuery.isOpen()); // left closed by "Ок", opened by the report, left open
    QVERIFY(shown.texts.contains(QStringLiteral("Отчет за период с 01.03.2024 по 31.03.2024")));
}

void TestReports::employeeReport_data()
{
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("by execution date, whatever the request date") << "Иванов" << QStringList{"з1", "з5"};
    QTest::newRow("none chosen: requests without an executor") << "" << QStringList{"з6"};
}

void TestReports::employeeReport()
{
    QFETCH(QString, employee);
    QFETCH(QStringList, requests);
    rootConnection("tarvesk")->exec("insert into sotrudniki (name_sot, pass_sot, rull_sot) values "
                                    "('Иванов', 'x', 'Сотрудник'), ('Петров', 'x', 'Сотрудник')");
    f->dm->TableSotrud.refresh();
    auto *d = openDialog<TfrmRepSotru>(*f->frmMain, f->frmMain->N30);
    QVERIFY(d);
    if (!employee.isEmpty()) {
        choose(d->form()->sotrBox, d->form()->sotrBox->findText(employee));
        QCOMPARE(f->dm->TableSotrud.fieldText(QStringLiteral("name_sot")), employee); // the table follows
    }
    const Shown shown = pressOkForMarch(d->form());
    QVERIFY(shown.shown);
    QCOMPARE(shown.sortedRequests(), requests);
    QVERIFY(shown.texts.contains(QStringLiteral("Сотрудник: ") + employee));
}

void TestReports::printShowsTheGridsRowsInItsOrder()
{
    ui::DataGrid *grid = f->frmMain->DBGridEh1;
    grid->setFilterText(QStringLiteral("klient"), QStringLiteral("Бета"));
    grid->sortByField(QStringLiteral("datazak"), Qt::DescendingOrder);
    const int current = f->dm->tarveskQuery.currentRow();
    Shown shown;
    whenPreviewShows(shown);
    f->frmMain->btnPrint->trigger();
    QVERIFY(shown.shown);
    QCOMPARE(shown.requests(), (QStringList{"з4", "з3"}));
    QVERIFY(shown.texts.contains(QStringLiteral("Тарвеск-Сервис")));
    QVERIFY(shown.texts.contains(QStringLiteral("Заявок: 2")));
    QVERIFY(shown.showsMoney(QStringLiteral("2,00")));
    QVERIFY(shown.texts.contains(QStringLiteral("Стоимость")));
    QVERIFY(shown.texts.contains(QStringLiteral("Страница 1 из 1")));
    QCOMPARE(f->dm->tarveskQuery.currentRow(), current); // reading moved nothing

    grid->clearFilters();
    Shown all;
    whenPreviewShows(all);
    f->frmMain->btnPrint->trigger();
    QCOMPARE(all.requests(), (QStringList{"з2", "з4", "з3", "з1"}));
}

void TestReports::userPrintsWithoutCostAndHasNoReports()
{
    f = std::make_unique<ClientFixture>(QDate(2024, 3, 15));
    copyTemplates(f->frmMain->programFolder());
    rootConnection("tarvesk")->exec(
        "insert into worktarvesk (zaktext, klient, datazak, z_info, dengi) values ('з1', 'Альфа', '2024-03-01 10:00', "
        "'Новая', 123.45)");
    f->signIn(QStringLiteral("Гость"), QStringLiteral("Пользователь"));
    QVERIFY(!f->frmMain->DBGridEh1->column(f->frmMain->DBGridEh1->columnIndexOfField(QStringLiteral("dengi"))).visible);
    Shown shown;
    whenPreviewShows(shown);
    f->frmMain->btnPrint->trigger();
    QVERIFY(shown.shown);
    QCOMPARE(shown.requests(), QStringList{"з1"});
    QVERIFY(!shown.texts.join(u'|').contains(QStringLiteral("123")));
    // No cost column at all: the other columns take its room, the table ends at the right margin.
    QVERIFY(!shown.texts.contains(QStringLiteral("Стоимость")));
    const report::PreparedPage &page = shown.prepared.pages.front();
    const double right = page.size.width() - report::mmToPx(10);
    int cells = 0;
    for (const report::DrawItem &i : page.items) {
        QVERIFY(i.rect.right() <= right + 0.5);
        cells += std::abs(i.rect.right() - right) < 0.5 && i.rect.width() < 200 ? 1 : 0;
    }
    QCOMPARE(cells, 2); // the status heading and the status cell
    QCOMPARE(shown.item(QStringLiteral("Статус"))->rect.left(), shown.item(QStringLiteral("Новая"))->rect.left());
    for (QAction *report : {f->frmMain->J1, f->frmMain->N29, f->frmMain->N30})
        report->trigger();
    QVERIFY(f->frmMain->findChildren<TfrmRepDat *>().isEmpty());
    QVERIFY(f->frmMain->findChildren<TfrmRepKlient *>().isEmpty());
    QVERIFY(f->frmMain->findChildren<TfrmRepSotru *>().isEmpty());
}

void TestReports::serverErrorKeepsDialogOpen()
{
    MessageRecorder boxes;
    auto *d = openDialog<TfrmRepDat>(*f->frmMain, f->frmMain->J1);
    rootConnection()->exec("RENAME TABLE tarvesk.worktarvesk TO tarvesk.worktarvesk_away");
    Shown shown;
    whenPreviewShows(shown, 20);
    QTest::mouseClick(d->form()->SpeedButton1, Qt::LeftButton);
    rootConnection()->exec("RENAME TABLE tarvesk.worktarvesk_away TO tarvesk.worktarvesk");
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(QStringLiteral("worktarvesk")), qPrintable(boxes.texts().first()));
    QVERIFY(d->isVisible());
    QTest::qWait(50);
    QVERIFY(!shown.shown);
}

void TestReports::printReadsTheCurrentRequestsClient()
{
    // A register printout of our own that names the current request's client.
    QFile t(f->frmMain->programFolder() + QStringLiteral("reports/view.fr3"));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
            "<TfrxReportTitle Name=\"T\" Height=\"40\"><TfrxMemoView Name=\"C\" Width=\"500\" Height=\"20\""
            " Text=\"[infoklient.&#34;name_kli&#34;]: [infoklient.&#34;adress_kli&#34;]\"/></TfrxReportTitle>"
            "</TfrxReportPage></TfrxReport>");
    t.close();
    data::Query &reg = f->dm->tarveskQuery;
    auto rowOf = [&](const char *task) {
        for (int r = 0; r < reg.rowCount(); ++r)
            if (reg.value(r, reg.fieldIndex(QStringLiteral("zaktext"))).toString() == QString::fromUtf8(task))
                return r;
        return -1;
    };
    QVERIFY(!f->dm->KliInfoTable.isOpen()); // nothing opens it but a report
    reg.setCurrentRow(rowOf("з4"));
    Shown first;
    whenPreviewShows(first);
    f->frmMain->btnPrint->trigger();
    QVERIFY(first.texts.contains(QStringLiteral("Бета: ул. Третья")));
    QVERIFY(f->dm->KliInfoTable.isOpen());

    reg.setCurrentRow(rowOf("з1"));
    QCOMPARE(f->dm->KliInfoTable.fieldText(QStringLiteral("name_kli")), QStringLiteral("Альфа")); // it follows
    Shown second;
    whenPreviewShows(second);
    f->frmMain->btnPrint->trigger();
    QVERIFY(second.texts.contains(QStringLiteral("Альфа: ул. Первая")));
}

void TestReports::missingTemplateOrObjectIsNamed()
{
    MessageRecorder boxes;
    const QString folder = f->frmMain->programFolder() + QStringLiteral("reports/");
    QFile::remove(folder + QStringLiteral("period.fr3"));
    auto *d = openDialog<TfrmRepDat>(*f->frmMain, f->frmMain->J1);
    Shown shown;
    whenPreviewShows(shown, 20);
    QTest::mouseClick(d->form()->SpeedButton1, Qt::LeftButton);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(folder + QStringLiteral("period.fr3")), qPrintable(boxes.texts().first()));
    QVERIFY(d->isVisible());

    // A client template without the address line.
    QFile t(folder + QStringLiteral("objekt.fr3"));
    QVERIFY(t.open(QIODevice::ReadWrite));
    QByteArray xml = t.readAll();
    xml.replace("Name=\"Memo7\"", "Name=\"Address\"");
    t.resize(0);
    t.write(xml);
    t.close();
    boxes.clear();
    auto *k = openDialog<TfrmRepKlient>(*f->frmMain, f->frmMain->N29);
    QTest::mouseClick(k->form()->SpeedButton1, Qt::LeftButton);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(QStringLiteral("Memo7")), qPrintable(boxes.texts().first()));
    QVERIFY(k->isVisible());
    QTest::qWait(50);
    QVERIFY(!shown.shown);
}

void TestReports::everyPreviewExportsEveryFormat_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<double>>("money");
    QTest::newRow("Печать") << "print" << QStringList{"з1", "з2", "з3", "з4", "Тарвеск-Сервис"}
                            << QList<double>{0.10, 0.20, 1.00, 2.00};
    QTest::newRow("Отчет за период") << "period" << QStringList{"з1", "з2", "з3", "з4", "Итого: 3,30"}
                                     << QList<double>{0.10, 0.20, 1.00, 2.00};
    QTest::newRow("Отчет по клиенту") << "client" << QStringList{"з1", "з2", "Клиент: Альфа"} << QList<double>{0.10, 0.20};
    QTest::newRow("Отчет по сотруднику") << "employee" << QStringList{"з6", "Отчет за период с 01.03.2024 по 31.03.2024"}
                                         << QList<double>{7.00};
}

void TestReports::everyPreviewExportsEveryFormat()
{
    QFETCH(QString, command);
    QFETCH(QStringList, texts);
    QFETCH(QList<double>, money);
    QTemporaryDir folder;
    Exported exported;
    whenPreviewShowsExportAll(exported, folder.path());
    if (command == QLatin1String("print"))
        f->frmMain->btnPrint->trigger();
    else if (command == QLatin1String("period")) {
        auto *d = openDialog<TfrmRepDat>(*f->frmMain, f->frmMain->J1);
        d->form()->DateTime1->setDate(QDate(2024, 3, 1));
        d->form()->DateTime2->setDate(QDate(2024, 3, 31));
        QTest::mouseClick(d->form()->SpeedButton1, Qt::LeftButton);
    }
    else if (command == QLatin1String("client"))
        clickOkForMarch(openDialog<TfrmRepKlient>(*f->frmMain, f->frmMain->N29)->form());
    else
        clickOkForMarch(openDialog<TfrmRepSotru>(*f->frmMain, f->frmMain->N30)->form());
    QCOMPARE(exported.menu, (QStringList{"Excel (XLSX)...", "RTF...", "PDF...", "Excel 97-2003 (XLS)..."}));

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (const QString &file : exported.files) {
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        if (file.endsWith(QLatin1String(".xlsx")) || file.endsWith(QLatin1String(".xls"))) {
            // Texts as text cells, money as numbers shown with two decimals.
            const QJsonArray cells = sheetCells(file);
            QVERIFY2(!cells.isEmpty(), qPrintable(file));
            auto has = [&](auto match) {
                return std::any_of(cells.begin(), cells.end(), [&](const QJsonValue &c) { return match(c.toObject()); });
            };
            for (const QString &text : texts)
                QVERIFY2(has([&](const QJsonObject &c) { return c.value(QStringLiteral("value")).toString() == text; }),
                         qPrintable(file + u' ' + text));
            for (double sum : money)
                QVERIFY2(has([&](const QJsonObject &c) {
                             const QString type = c.value(QStringLiteral("type")).toString();
                             return (type == QLatin1String("float") || type == QLatin1String("int")) // 7.0 reads as 7
                                    && qFuzzyCompare(c.value(QStringLiteral("value")).toDouble(), sum)
                                    && c.value(QStringLiteral("format")).toString() == QLatin1String("0.00");
                         }),
                         qPrintable(file + u' ' + QString::number(sum)));
        } else {
            const bool pdf = file.endsWith(QLatin1String(".pdf"));
            // unrtf writes Cyrillic only as HTML character references.
            static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
            const QString text = pdf ? reporttest::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")})
                                     : QTextDocumentFragment::fromHtml(reporttest::run(QStringLiteral("unrtf"), {QStringLiteral("--html"), file})
                                                                           .replace(tags, QString()))
                                           .toPlainText();
            for (const QString &t : texts)
                QVERIFY2(text.contains(t), qPrintable(file + u' ' + t + u'\n' + text.left(2000)));
            for (double sum : money)
                QVERIFY2(text.contains(russian.toString(sum, 'f', 2)), qPrintable(file + u' ' + QString::number(sum)));
        }
    }
}

TARVESK_TEST_MAIN(TestReports)
#include "tst_reports.moc"
