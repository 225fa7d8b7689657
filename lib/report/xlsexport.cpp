#include "xlsexport.h"

#include "biffwriter.h"
#include "reporterror.h"
#include "reporttemplate.h"
#include "sheetgrid.h"

#include <QHash>

namespace report {

namespace {

BiffStyle biffStyle(const ItemStyle &s, const QString &numberFormat)
{
    BiffStyle b;
    b.fontName = s.fontName;
    b.points = fontPoints(s.fontPixels);
    b.bold = s.fontStyle & FontBold;
    b.italic = s.fontStyle & FontItalic;
    b.underline = s.fontStyle & FontUnderline;
    b.strikeOut = s.fontStyle & FontStrikeOut;
    b.color = s.textColor;
    b.numberFormat = numberFormat;
    static const quint8 horizontal[] = {1, 2, 3, 5};
    b.hAlign = horizontal[s.hAlign & 3];
    b.vAlign = quint8(std::min<int>(s.vAlign, 2));
    b.wrap = s.wordWrap;
    const quint8 weight = quint8(borderWeight(s.frameWidth));
    const int sides[] = {FrameLeft, FrameRight, FrameTop, FrameBottom};
    for (int i = 0; i < 4; ++i)
        b.borders[i] = (s.frameSides & sides[i]) ? weight : 0;
    b.borderColor = s.frameColor;
    b.hasFill = s.hasFill;
    b.fill = s.fill;
    return b;
}

} // namespace

bool XlsExporter::write(const PreparedReport &report, const ExportOptions &options, const ExportProgress &progress)
{
    const QList<int> pages = exportPages(report, options.pages);
    const SheetGrid grid = buildSheetGrid(report, pages);
    if (grid.rows() > BiffWorkbook::maxRows || grid.columns() > BiffWorkbook::maxColumns)
        throw ReportError(QStringLiteral("Отчет не помещается на лист Excel 97-2003: строк %1 (можно %2), "
                                         "столбцов %3 (можно %4). Выберите меньше страниц или формат XLSX")
                              .arg(grid.rows())
                              .arg(BiffWorkbook::maxRows)
                              .arg(grid.columns())
                              .arg(BiffWorkbook::maxColumns));
    ExportFile file(options.fileName);

    BiffWorkbook book(sheetName(report.title));
    const PreparedPage &first = report.pages[size_t(pages.first())];
    book.setLandscape(first.size.width() > first.size.height());
    for (int c = 0; c < grid.columns(); ++c)
        book.setColumnWidth(c, grid.columnWidth(c));
    for (int r = 0; r < grid.rows(); ++r)
        book.setRowHeight(r, grid.rowHeights[size_t(r)]);
    for (int r : grid.pageStarts)
        book.addPageBreak(r);

    QHash<QString, int> xfs;
    int lastReported = -1;
    for (const SheetCell &cell : grid.cells) {
        const SheetValue v = sheetValue(cell);
        const QString key = QString::number(cell.item->style) + QLatin1Char('|') + v.format;
        auto it = xfs.find(key);
        if (it == xfs.end())
            it = xfs.insert(key, book.addStyle(biffStyle(report.styles[cell.item->style], v.format)));
        const int xf = *it;
        if (cell.merged()) {
            book.merge(cell.row, cell.col, cell.lastRow, cell.lastCol);
            // Every cell of the range carries the format, so its frame shows whole.
            for (int r = cell.row; r <= cell.lastRow; ++r)
                for (int c = cell.col; c <= cell.lastCol; ++c)
                    if (r != cell.row || c != cell.col)
                        book.writeBlank(r, c, xf);
        }
        switch (v.kind) {
        case SheetValue::Empty: book.writeBlank(cell.row, cell.col, xf); break;
        case SheetValue::Text: book.writeString(cell.row, cell.col, xf, v.text); break;
        case SheetValue::Number:
        case SheetValue::Date: book.writeNumber(cell.row, cell.col, xf, v.number); break;
        }
        if (progress && cell.row - lastReported >= 200) {
            lastReported = cell.row;
            if (!progress(cell.row, grid.rows() + 1))
                return false;
        }
    }
    const QByteArray bytes = book.save();
    if (progress && !progress(grid.rows() + 1, grid.rows() + 1))
        return false;
    if (file.device().write(bytes) != bytes.size())
        file.fail(file.device().errorString());
    file.commit();
    return true;
}

} // namespace report
