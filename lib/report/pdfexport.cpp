#include "pdfexport.h"

#include "pagepainter.h"
#include "reporterror.h"
#include "reporttemplate.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

namespace report {

QList<int> parsePageRange(const QString &text, int pageCount)
{
    QList<int> pages;
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto m = part.match(piece);
        const int from = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int to = m.hasMatch() && m.hasCaptured(2) ? m.captured(2).toInt() : from;
        if (!m.hasMatch() || from < 1 || to < from || to > pageCount)
            throw ReportError(QStringLiteral("Неверный диапазон страниц \"%1\": в отчете страниц %2")
                                  .arg(piece.trimmed())
                                  .arg(pageCount));
        for (int p = from; p <= to; ++p)
            pages << p - 1;
    }
    if (pages.isEmpty())
        throw ReportError(QStringLiteral("Не указаны страницы"));
    return pages;
}

bool PdfExporter::write(const PreparedReport &report, const PdfOptions &options, const Progress &progress)
{
    QList<int> pages = options.pages;
    if (pages.isEmpty())
        for (int p = 0; p < int(report.pages.size()); ++p)
            pages << p;
    if (pages.isEmpty())
        throw ReportError(QStringLiteral("В отчете нет страниц"));
    for (int p : pages)
        if (p < 0 || p >= int(report.pages.size()))
            throw ReportError(QStringLiteral("В отчете нет страницы %1").arg(p + 1));

    QSaveFile file(options.fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Файл \"%1\" не создан: %2").arg(options.fileName, file.errorString()));
    {
        QPdfWriter writer(&file);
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
                writer.setPageSize(pageSize(pages[i]));
                writer.newPage();
            }
            painter.resetTransform();
            painter.scale(scale, scale);
            pagePainter.paint(painter, pages[i]);
            if (progress && !progress(i + 1, int(pages.size()))) {
                painter.end();
                file.cancelWriting();
                return false;
            }
        }
        painter.end();
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("Файл \"%1\" не записан: %2").arg(options.fileName, file.errorString()));
    return true;
}

} // namespace report
