// The period report over 10,000 requests with realistic texts (some cells
// wrapping to three lines): preparing it and writing the PDF, against drawing
// the same cell texts at the same places with QPainter into a QPdfWriter with
// no measuring, wrapping or layout. Also the time until the preview has
// painted its first page, and the memory the prepared report holds against
// the bytes of its texts.
#include "application.h"
#include "decimal.h"
#include "pagepainter.h"
#include "pdfexport.h"
#include "previewpages.h"
#include "report.h"
#include "reportpreview.h"
#include "textmetrics.h"
#include "bench_report_data.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace report;

namespace {

// Every text item of the prepared pages drawn at its place, whole, in one call.
void baseline(const PreparedReport &r, const QString &file)
{
    QPdfWriter writer(file);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    QPainter p(&writer);
    const double scale = PagePainter::scaleFor(writer.resolution());
    std::vector<QFont> fonts;
    for (const ItemStyle &s : r.styles)
        fonts.push_back(styleFont(s));
    for (size_t page = 0; page < r.pages.size(); ++page) {
        if (page)
            writer.newPage();
        p.resetTransform();
        p.scale(scale, scale);
        for (const DrawItem &i : r.pages[page].items)
            if (i.kind == ItemKind::Text && !i.text.isEmpty()) {
                p.setFont(fonts[i.style]);
                p.drawText(i.rect.topLeft() + QPointF(2, 14), i.text);
            }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString templ = QStringLiteral(REPORTS_DIR "/period.fr3");
    QTemporaryDir dir;
    RowsDataset ds = requests();

    std::vector<double> ours, base, firstPage;
    qsizetype memory = 0, texts = 0;
    int pages = 0;
    for (int run = 0; run < kRuns; ++run) {
        Report report;
        report.addDataset(&ds);
        QElapsedTimer t;
        t.start();
        report.loadFromFile(templ);
        report.setText(QStringLiteral("Memo1"), QStringLiteral("Отчет за период с 01.02.2024 по 29.02.2024"));
        report.prepare();
        PdfExporter::write(report.prepared(), {dir.filePath(QStringLiteral("ours.pdf")), {}, QStringLiteral("bench")});
        ours.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        baseline(report.prepared(), dir.filePath(QStringLiteral("base.pdf")));
        base.push_back(double(t.nsecsElapsed()) / 1e6);

        memory = report.prepared().memoryBytes();
        texts = report.prepared().textBytes();
        pages = int(report.prepared().pages.size());

        // From loading the template to the preview's first page on screen.
        Report shown;
        shown.addDataset(&ds);
        t.restart();
        shown.loadFromFile(templ);
        shown.prepare();
        ReportPreview preview(shown);
        preview.resize(1200, 900);
        preview.show();
        while (preview.pages()->paintedPages().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        firstPage.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double o = median(ours), b = median(base);
    std::printf("report: %d rows, %d pages, medians of %d runs\n", kRows, pages, kRuns);
    std::printf("  prepare + PDF            %8.1f ms\n", o);
    std::printf("  baseline (texts only)    %8.1f ms\n", b);
    std::printf("  ratio                    %8.2f x\n", o / b);
    std::printf("  first preview page       %8.1f ms\n", median(firstPage));
    std::printf("  prepared report memory   %8.1f MiB for %.1f MiB of texts (%.2f x)\n", double(memory) / 1048576.0,
                double(texts) / 1048576.0, double(memory) / double(texts));
    return 0;
}
