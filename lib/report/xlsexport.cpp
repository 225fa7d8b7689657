/*
 * Writes a prepared report as a single-sheet Excel 97-2003 workbook through BiffWorkbook.
 * `XlsExporter::write` lays the chosen pages out on one SheetGrid and rejects grids beyond the
 * BIFF row or column limits. It then sets page setup, column widths, row heights and page breaks,
 * and writes the cells in grid order. Each cell's format index comes from `Formats`, which builds
 * a BiffStyle with `biffStyle` and caches the index, so each distinct combination of style, number
 * format, size and decor is added to the book once. Progress is reported every 200 rows and can
 * cancel; the file gets its bytes only after the whole book is saved.
 */
#include "xlsexport.h"

#include "biffwriter.h"
#include "reporterror.h"
#include "reporttemplate.h"
#include "sheetgrid.h"

#include <QHash>

namespace report {

namespace {

// A cell without an item keeps BiffStyle's defaults for font and alignment but still gets its
// number format and frame. A positive `points` replaces the size derived from the style.
BiffStyle biffStyle(const PreparedReport &report, const SheetGrid &grid, const SheetCell &cell, int numberFormat,
                    double points)
{
    BiffStyle b;
    if (cell.item) {
        const ItemStyle &s = report.styles[cell.item->style];
        b.fontName = s.fontName;
        b.points = points > 0 ? points : fontPoints(s.fontPixels);
        b.bold = s.fontStyle & FontBold;
        b.italic = s.fontStyle & FontItalic;
        b.underline = s.fontStyle & FontUnderline;
        b.strikeOut = s.fontStyle & FontStrikeOut;
        b.color = s.textColor;
        static const quint8 horizontal[] = {1, 2, 3, 5};
        // The low two bits of hAlign pick one of four BIFF alignment codes.
        b.hAlign = horizontal[s.hAlign & 3];
        // Vertical alignment is capped at 2.
        b.vAlign = quint8(std::min<int>(s.vAlign, 2));
        b.wrap = s.wordWrap;
    }
    b.numberFormat = report::numberFormat(numberFormat);
    // A number never wraps: it shrinks instead of turning into ###.
    if (numberFormat != FormatGeneral) {
        b.wrap = false;
        b.shrink = true;
    }
    const CellFrame frame = cellFrame(report, grid, cell);
    const int sides[] = {FrameLeft, FrameRight, FrameTop, FrameBottom};
    // Only the sides present in the frame get a border weight and colour; the others keep
    // BiffStyle's defaults.
    for (int i = 0; i < 4; ++i)
        if (frame.sides & sides[i]) {
            b.borders[i] = quint8(borderWeight(frame.width[i]));
            b.borderColors[i] = frame.color[i];
        }
    b.hasFill = frame.hasFill;
    b.fill = frame.fill;
    return b;
}

// The cell formats, each made once: by style and number format in a table,
// the few cells lines and rectangles draw on by a key.
class Formats {
public:
    // `plain_` has one slot per style and number format, where -1 means not yet added to the book.
    Formats(BiffWorkbook &book, const PreparedReport &report, const SheetGrid &grid)
        : book_(book), report_(report), grid_(grid), sizes_(report, grid),
          plain_(report.styles.size() * numberFormatCount, -1)
    {
    }

    int get(const SheetCell &cell, const SheetValue &value)
    {
        const int numberFormat = value.format;
        const double points = sizes_.points(cell, value);
        // This is the fast path: an item cell with no decor and no size override is looked up in
        // the flat table.
        if (cell.item && cell.decor < 0 && points == 0) {
            int &xf = plain_[size_t(cell.item->style) * numberFormatCount + size_t(numberFormat)];
            if (xf < 0)
                xf = book_.addStyle(biffStyle(report_, grid_, cell, numberFormat, 0));
            return xf;
        }
        // The key packs points*2, capped at 255, into the top byte, so 10.5 pt gives 21. The
        // style, or 0xffff without an item, sits from bit 40, the number format from bit 32, and
        // decor+1 in the low 32 bits, so "no decor" (-1) is 0.
        const quint64 key = quint64(qMin(points * 2, 255.0)) << 56 | quint64(cell.item ? cell.item->style : 0xffff) << 40 |
                            quint64(numberFormat) << 32 | quint32(cell.decor + 1);
        auto it = decorated_.find(key);
        if (it == decorated_.end())
            it = decorated_.insert(key, book_.addStyle(biffStyle(report_, grid_, cell, numberFormat, points)));
        return *it;
    }

private:
    BiffWorkbook &book_;
    const PreparedReport &report_;
    const SheetGrid &grid_;
    OneLineSizes sizes_;
    std::vector<int> plain_;
    QHash<quint64, int> decorated_;
};

} // namespace

bool XlsExporter::write(const PreparedReport &report, const ExportOptions &options, const ExportProgress &progress)
{
    const QList<int> pages = exportPages(report, options.pages);
    const SheetGrid grid = buildSheetGrid(report, pages);
    // The BIFF limits are checked before the output file is created.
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
    // Orientation and margins come from the first exported page only.
    book.setLandscape(first.size.width() > first.size.height());
    const PageMargins m = pageMargins(grid, first);
    book.setMargins(m.left, m.right, m.top, m.bottom);
    for (int c = 0; c < grid.columns(); ++c)
        book.setColumnWidth(c, grid.columnWidth(c));
    for (int r = 0; r < grid.rows(); ++r)
        book.setRowHeight(r, grid.rowHeights[size_t(r)]);
    for (int r : grid.pageStarts)
        book.addPageBreak(r);

    Formats formats(book, report, grid);
    int lastReported = -1;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        const SheetCell &cell = grid.cells[i];
        // Grid data for a cell `prefetchDistance` ahead is requested before the current one is
        // read.
        grid.prefetch(i + SheetGrid::prefetchDistance);
        const SheetValue v = grid.value(cell);
        const int xf = formats.get(cell, v);
        switch (v.kind) {
        case SheetValue::Empty: book.writeBlank(cell.row, cell.col, xf); break;
        case SheetValue::Text: book.writeString(cell.row, cell.col, xf, *v.text); break;
        case SheetValue::Number:
        case SheetValue::Date: book.writeNumber(cell.row, cell.col, xf, v.number); break;
        }
        // After the top-left cell, the rest of the merged range gets blanks with the same format,
        // skipping the top-left itself.
        if (cell.merged()) {
            book.merge(cell.row, cell.col, cell.lastRow, cell.lastCol);
            // Every cell of the range carries the format, so its frame shows whole.
            for (int r = cell.row; r <= cell.lastRow; ++r)
                for (int c = r == cell.row ? cell.col + 1 : cell.col; c <= cell.lastCol; ++c)
                    book.writeBlank(r, c, xf);
        }
        // Progress is reported at most once per 200 rows. The total is rows+1 so the last step is
        // left for saving, and a false return cancels before anything is written.
        if (progress && cell.row - lastReported >= 200) {
            lastReported = cell.row;
            if (!progress(cell.row, grid.rows() + 1))
                return false;
        }
    }
    // The book is built in memory first. A cancel at the final progress call still leaves the file
    // without these bytes, and `commit` is reached only after the write.
    const QByteArray bytes = book.save();
    if (progress && !progress(grid.rows() + 1, grid.rows() + 1))
        return false;
    file.device().write(bytes);
    file.commit();
    return true;
}

} // namespace report
