/*
 * Drives the report preview window end to end on a 200-row dataset laid out with the period
 * template. Tests work its actions, page box, outline list, zoom box, search, save and open,
 * export, printing and page setup through its public members. initTestCase builds the dataset
 * once. Before each test, init reloads and prepares the template and shows a fresh maximized
 * preview, and cleanup destroys it afterwards. Written PDFs are read back with pdftotext. The
 * export dialog's range check is tested on its own, with its message texts collected by a
 * recorder.
 */
#include "decimal.h"
#include "messagerecorder.h"
#include "exportdialog.h"
#include "previewpages.h"
#include "report.h"
#include "reporterror.h"
#include "reportpreview.h"
#include "testmain.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace report;

namespace {

// The "-" argument sends the text to standard output. pdftotext ends each page with a form feed,
// so callers count '\f' to count pages. The wait is capped at 60 seconds.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Destroying the preview here keeps the window from init as the only one the next test sees.
    void cleanup() { preview_.reset(); }
    void opensAtFullSizePaintingOnlyWhatShows();
    void navigatesByButtonsKeysBoxAndList();
    void zooms();
    void findsAndMarksHits();
    void savesAndOpensPreparedReports();
    void exportsAndPrintsThroughThePagePainter();
    void exportDialogChecksItsRange();
    void pageSetupLaysTheReportOutAgain();

private:
    QTemporaryDir dir_;
    Report report_;
    std::unique_ptr<RowsDataset> diap_;
    std::unique_ptr<ReportPreview> preview_;
};

void TestReportPreview::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication::setApplicationDisplayName(QStringLiteral("Тарвеск сетевая"));
    diap_ = std::make_unique<RowsDataset>(
        QStringLiteral("DiapDataset"), QStringList{"datazak", "klient", "zaktext", "datawork", "worker", "rezult", "dengi"});
    // Row 150 alone carries "Настроить сканер", which findsAndMarksHits searches for. Every client
    // is named "Клиент i", which gives the 111 hits counted there.
    for (int i = 1; i <= 200; ++i)
        diap_->addRow({QDateTime(QDate(2024, 3, 1), QTime(9, 0)), QStringLiteral("Клиент %1").arg(i),
                       i == 150 ? QStringLiteral("Настроить сканер") : QStringLiteral("Заменить картридж"), QVariant(),
                       QStringLiteral("Иванов"), QString(), QVariant::fromValue(data::Decimal(1050, 2))});
    // report_ keeps a pointer to diap_, which lives for the whole test case.
    report_.addDataset(diap_.get());
}

void TestReportPreview::init()
{
    // The Memo1 text set here comes back later as shown().title after saving and opening.
    QVERIFY(report_.loadFromFile(QStringLiteral(REPORTS_DIR "/period.fr3")));
    report_.setText(QStringLiteral("Memo1"), QStringLiteral("Отчет за период с 01.03.2024 по 31.03.2024"));
    report_.prepare();
    preview_ = std::make_unique<ReportPreview>(report_);
    preview_->setWindowState(Qt::WindowMaximized);
    preview_->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview_.get()));
}

void TestReportPreview::opensAtFullSizePaintingOnlyWhatShows()
{
    QCOMPARE(preview_->pages()->zoom(), 1.0);
    QCOMPARE(preview_->zoomBox->currentText(), QStringLiteral("100 %"));
    QVERIFY(preview_->isModal());
    QVERIFY(!preview_->actEdit->isEnabled());
    QStringList formats;
    for (const QAction *a : preview_->exportButton->menu()->actions())
        formats << a->text();
    QCOMPARE(formats, (QStringList{"Excel (XLSX)...", "RTF...", "PDF...", "Excel 97-2003 (XLS)..."}));
    const int pages = preview_->pages()->pageCount();
    QVERIFY(pages >= 8);
    QCOMPARE(preview_->pageCountLabel->text().trimmed(), QStringLiteral("из %1").arg(pages));
    // QTRY_VERIFY polls because painting happens only once the event loop runs. Only pages in view
    // are painted, so at most two at 100 % in a maximized window.
    QTRY_VERIFY(!preview_->pages()->paintedPages().isEmpty());
    QVERIFY(preview_->pages()->paintedPages().size() <= 2);
    // After jumping to the last page, the painted set holds it but stays small. This shows that
    // the pages scrolled past were not painted.
    preview_->pages()->goToPage(pages - 1);
    QTRY_VERIFY(preview_->pages()->paintedPages().contains(pages - 1));
    QVERIFY(preview_->pages()->paintedPages().size() <= 4);
    // Saved for viewing by eye only. Nothing compares it.
    preview_->grab().save(QStringLiteral("/tmp/preview-last.png"));
}

void TestReportPreview::navigatesByButtonsKeysBoxAndList()
{
    ReportPreview &p = *preview_;
    const int last = p.pages()->pageCount() - 1;
    // All three must agree: the view's zero-based page, the one-based spin box and the zero-based
    // outline row.
    auto at = [&](int page) { return p.pages()->currentPage() == page && p.pageBox->value() == page + 1 &&
                                     p.outline->currentRow() == page; };
    p.actNext->trigger();
    QVERIFY(at(1));
    p.actLast->trigger();
    QVERIFY(at(last));
    p.actPrevious->trigger();
    QVERIFY(at(last - 1));
    p.actFirst->trigger();
    QVERIFY(at(0));
    QTest::keyClick(p.pages(), Qt::Key_PageDown);
    QVERIFY(at(1));
    QTest::keyClick(p.pages(), Qt::Key_End);
    QVERIFY(at(last));
    QTest::keyClick(p.pages(), Qt::Key_PageUp);
    QVERIFY(at(last - 1));
    QTest::keyClick(p.pages(), Qt::Key_Home);
    QVERIFY(at(0));
    // The spin box is one-based, so value 4 is page index 3.
    p.pageBox->setValue(4);
    QVERIFY(at(3));
    p.actOutline->trigger();
    QVERIFY(p.outline->isVisible());
    p.outline->setCurrentRow(2);
    QVERIFY(at(2));
    // Scrolling by hand moves the page number along.
    p.pages()->verticalScrollBar()->setValue(p.pages()->verticalScrollBar()->maximum());
    QVERIFY(at(last));
}

void TestReportPreview::zooms()
{
    ReportPreview &p = *preview_;
    // Qt emits textActivated only on a user choice, so the test emits it itself after setting the
    // text.
    p.zoomBox->setCurrentText(QStringLiteral("По ширине"));
    emit p.zoomBox->textActivated(QStringLiteral("По ширине"));
    QCOMPARE(p.pages()->zoom(), p.pages()->fitWidthZoom());
    emit p.zoomBox->textActivated(QStringLiteral("Страница целиком"));
    QCOMPARE(p.pages()->zoom(), p.pages()->wholePageZoom());
    QVERIFY(p.pages()->wholePageZoom() <= p.pages()->fitWidthZoom());
    emit p.zoomBox->textActivated(QStringLiteral("50 %"));
    QCOMPARE(p.pages()->zoom(), 0.5);
    // Ctrl+wheel with one notch up (angle delta 120) raises the zoom from 0.5 to 0.55, and the box
    // then shows "55 %".
    QWheelEvent wheel(QPointF(50, 50), p.pages()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.pages()->viewport(), &wheel);
    QCOMPARE(p.pages()->zoom(), 0.55);
    QCOMPARE(p.zoomBox->currentText(), QStringLiteral("55 %"));
}

void TestReportPreview::findsAndMarksHits()
{
    ReportPreview &p = *preview_;
    // A miss returns false and puts "Не найдено" in the status label.
    QVERIFY(!p.find(QStringLiteral("нет такого")));
    QCOMPARE(p.findStatus->text().trimmed(), QStringLiteral("Не найдено"));
    // "сканер" occurs only in row 150, so the single hit lies past the first page.
    QVERIFY(p.find(QStringLiteral("сканер")));
    const int page = p.pages()->currentPage();
    QVERIFY(page > 0);
    QCOMPARE(p.findStatus->text().trimmed(), QStringLiteral("1 из 1"));
    QVERIFY(p.find(QStringLiteral("КЛИЕНТ 1"))); // without regard to case: 1, 10..19, 100..199
    // Rows 1, 10 to 19 and 100 to 199 give 1 + 10 + 100 = 111 hits. The first of them is on page
    // 0.
    QCOMPARE(p.findStatus->text().trimmed(), QStringLiteral("1 из 111"));
    QCOMPARE(p.pages()->currentPage(), 0);
    // false searches backwards, and going back from the first hit wraps to hit 111.
    QVERIFY(p.find(QStringLiteral("КЛИЕНТ 1"), false)); // back from the first is round to the last
    QCOMPARE(p.findStatus->text().trimmed(), QStringLiteral("111 из 111"));
    int lastHitPage = -1;
    // Finds the page of "Клиент 199", the last matching row, which the backward search must have
    // moved to.
    for (int pg = 0; pg < int(p.shown().pages.size()); ++pg)
        for (const DrawItem &i : p.shown().pages[size_t(pg)].items)
            if (i.text == QStringLiteral("Клиент 199"))
                lastHitPage = pg;
    QCOMPARE(p.pages()->currentPage(), lastHitPage);
}

void TestReportPreview::savesAndOpensPreparedReports()
{
    ReportPreview &p = *preview_;
    const QString path = dir_.filePath(QStringLiteral("saved.trp"));
    p.savePrepared(path);
    QFile bad(dir_.filePath(QStringLiteral("bad.trp")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("TRVSKPRP garbage that is not a report");
    bad.close();
    const int pages = p.pages()->pageCount();
    // A garbage file must throw ReportError and leave the shown pages and their source unchanged.
    QVERIFY_THROWS_EXCEPTION(ReportError, p.openPrepared(bad.fileName()));
    QCOMPARE(p.pages()->pageCount(), pages);
    // shown() still refers to the report's own prepared pages, at the same address, not to a copy.
    QCOMPARE(&p.shown(), &report_.prepared());

    report_.prepared().clear(); // what was saved no longer exists anywhere else
    // The source pages were just cleared, so the page count and title below can only come from the
    // saved file.
    p.openPrepared(path);
    QCOMPARE(p.pages()->pageCount(), pages);
    QCOMPARE(p.shown().title, QStringLiteral("Отчет за период с 01.03.2024 по 31.03.2024"));
    QVERIFY(!p.actPageSetup->isEnabled()); // nothing to lay out again
}

void TestReportPreview::exportsAndPrintsThroughThePagePainter()
{
    ReportPreview &p = *preview_;
    const QString pdf = dir_.filePath(QStringLiteral("part.pdf"));
    // Zero-based pages 0 and 2 give two pages in the PDF.
    QVERIFY(p.exportPdf({pdf, {0, 2}, {}}, false));
    const QString text = pdfText(pdf);
    QCOMPARE(text.count(u'\f'), 2);
    QVERIFY(text.contains(QStringLiteral("Клиент 1")));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir_.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPrintRange(QPrinter::PageRange);
    // QPrinter's range is one-based, so pages 2 and 3 are printed, which leaves out the title
    // page.
    printer.setFromTo(2, 3);
    p.printTo(printer);
    const QString printedText = pdfText(printed);
    QCOMPARE(printedText.count(u'\f'), 2);
    QVERIFY(printedText.contains(QStringLiteral("Заменить картридж")));
    QVERIFY(!printedText.contains(QStringLiteral("Отчет за период"))); // the title is on page 1 only
}

void TestReportPreview::exportDialogChecksItsRange()
{
    // boxes.texts() then lists the text of each message the dialog raised.
    testsupport::MessageRecorder boxes;
    // The dialog is for a 5-page report, so "2-7" runs past the end. accept then shows one message
    // naming the range and leaves the dialog rejected.
    ExportDialog d(5, dir_.filePath(QStringLiteral("x.pdf")));
    d.somePages->setChecked(true);
    d.rangeEdit->setText(QStringLiteral("2-7"));
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("2-7")));
    d.rangeEdit->setText(QStringLiteral("2-4"));
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // The one-based "2-4" becomes the zero-based indexes 1, 2 and 3.
    QCOMPARE(d.options().pages, (QList<int>{1, 2, 3}));
}

void TestReportPreview::pageSetupLaysTheReportOutAgain()
{
    ReportPreview &p = *preview_;
    const int landscapePages = p.pages()->pageCount();
    // Portrait A4 is taller than landscape, so more rows fit on each page and there are fewer
    // pages.
    p.applyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    QVERIFY(p.pages()->pageCount() < landscapePages); // taller pages, rows as wide as before
    // Dividing the page width in pixels by pxPerMm gives 210 mm, the width of portrait A4.
    QCOMPARE(qRound(p.shown().pages.front().size.width() / pxPerMm), 210);
    // Top 140 plus bottom 150 mm leaves 7 of A4's 297 mm. applyPageLayout throws, and the previous
    // layout stays in place.
    QVERIFY_THROWS_EXCEPTION(ReportError, p.applyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                                         QMarginsF(10, 140, 10, 150), QPageLayout::Millimeter)));
    QCOMPARE(qRound(p.shown().pages.front().size.width() / pxPerMm), 210);
    // The accepted portrait margins reached the template, and the rejected layout did not change
    // them.
    QCOMPARE(report_.reportTemplate().pages.front().leftMargin, 10.0);
}

TARVESK_TEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
