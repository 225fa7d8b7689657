/*
 * Writes the chosen pages of a prepared report into a PDF. Each page is painted by PagePainter,
 * scaled from 96 dpi to the writer's resolution. Each page's PDF size is its pixel size converted
 * to millimetres. The progress callback runs after each page, and a false answer stops the export
 * before the file is committed.
 */
#include "pdfexport.h"

#include "pagepainter.h"
#include "reporterror.h"
#include "reporttemplate.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace report {

bool PdfExporter::write(const PreparedReport &report, const PdfOptions &options, const Progress &progress)
{
    const QList<int> pages = exportPages(report, options.pages);
    ExportFile file(options.fileName);
    {
        QPdfWriter writer(&file.device());
        writer.setTitle(report.title);
        writer.setCreator(options.creator);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        auto pageSize = [&](int p) {
            const QSizeF px = report.pages[size_t(p)].size;
            return QPageSize(QSizeF(px.width() / pxPerMm, px.height() / pxPerMm), QPageSize::Millimeter);
        };
        writer.setPageSize(pageSize(pages.first()));
        QPainter painter(&writer);
        const double scale = PagePainter::scaleFor(writer.resolution());
        PagePainter pagePainter(report);
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // The size is set before newPage so the new page takes its own size.
                writer.setPageSize(pageSize(pages[i]));
                writer.newPage();
            }
            // The reset keeps each page's scale from multiplying onto the previous one.
            painter.resetTransform();
            painter.scale(scale, scale);
            pagePainter.paint(painter, pages[i]);
            if (progress && !progress(i + 1, int(pages.size()))) {
                painter.end();
                // Cancelling returns before file.commit() is reached.
                return false;
            }
        }
        painter.end();
    }
    file.commit();
    return true;
}

} // namespace report
