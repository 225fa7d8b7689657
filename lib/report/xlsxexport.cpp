#include "xlsxexport.h"

#include "reporterror.h"
#include "reporttemplate.h"
#include "sheetgrid.h"

#include <QHash>
#include <cerrno>
#include <cmath>
#include <xlsxwriter.h>

namespace report {

namespace {

uint8_t lxwBorder(double width)
{
    switch (borderWeight(width)) {
    case 1: return LXW_BORDER_THIN;
    case 2: return LXW_BORDER_MEDIUM;
    default: return LXW_BORDER_THICK;
    }
}

lxw_color_t lxwColor(QRgb c)
{
    return lxw_color_t(c & 0xffffff);
}

// The cell formats, each made once: by style and number format in a table
// (every cell of a plain report), the few cells lines and rectangles draw on
// by a key.
class Formats {
public:
    Formats(lxw_workbook *book, const PreparedReport &report, const SheetGrid &grid)
        : book_(book), report_(report), grid_(grid), sizes_(report, grid),
          plain_(report.styles.size() * numberFormatCount, nullptr)
    {
    }

    lxw_format *get(const SheetCell &cell, const SheetValue &value)
    {
        const int numberFormat = value.format;
        const double points = sizes_.points(cell, value);
        if (cell.item && cell.decor < 0 && points == 0) {
            lxw_format *&f = plain_[size_t(cell.item->style) * numberFormatCount + size_t(numberFormat)];
            if (!f)
                f = make(cell, numberFormat, 0);
            return f;
        }
        const quint64 key = quint64(qMin(points * 2, 255.0)) << 56 | quint64(cell.item ? cell.item->style : 0xffff) << 40 |
                            quint64(numberFormat) << 32 | quint32(cell.decor + 1);
        lxw_format *&f = decorated_[key];
        if (!f)
            f = make(cell, numberFormat, points);
        return f;
    }

private:
    lxw_format *make(const SheetCell &cell, int numberFormat, double points)
    {
        lxw_format *f = workbook_add_format(book_);
        if (cell.item) {
            const ItemStyle &s = report_.styles[cell.item->style];
            const QByteArray font = s.fontName.toUtf8();
            format_set_font_name(f, font.constData());
            format_set_font_size(f, points > 0 ? points : fontPoints(s.fontPixels));
            if (s.fontStyle & FontBold)
                format_set_bold(f);
            if (s.fontStyle & FontItalic)
                format_set_italic(f);
            if (s.fontStyle & FontUnderline)
                format_set_underline(f, LXW_UNDERLINE_SINGLE);
            if (s.fontStyle & FontStrikeOut)
                format_set_font_strikeout(f);
            if (lxwColor(s.textColor) != 0)
                format_set_font_color(f, lxwColor(s.textColor));
            static const uint8_t horizontal[] = {LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT, LXW_ALIGN_JUSTIFY};
            static const uint8_t vertical[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER,
                                               LXW_ALIGN_VERTICAL_BOTTOM};
            format_set_align(f, horizontal[s.hAlign & 3]);
            format_set_align(f, vertical[std::min<int>(s.vAlign, 2)]);
            if (s.wordWrap && numberFormat == FormatGeneral)
                format_set_text_wrap(f);
        }
        const CellFrame frame = cellFrame(report_, grid_, cell);
        using Setter = void (*)(lxw_format *, uint8_t);
        using ColorSetter = void (*)(lxw_format *, lxw_color_t);
        static const Setter sides[] = {format_set_left, format_set_right, format_set_top, format_set_bottom};
        static const ColorSetter colors[] = {format_set_left_color, format_set_right_color, format_set_top_color,
                                             format_set_bottom_color};
        static const int bits[] = {FrameLeft, FrameRight, FrameTop, FrameBottom};
        for (int i = 0; i < 4; ++i)
            if (frame.sides & bits[i]) {
                sides[i](f, lxwBorder(frame.width[i]));
                colors[i](f, lxwColor(frame.color[i]));
            }
        if (frame.hasFill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, lxwColor(frame.fill));
        }
        if (numberFormat != FormatGeneral) {
            format_set_num_format(f, report::numberFormat(numberFormat).toUtf8().constData());
            // A number never wraps (and a wrapping cell does not shrink): it
            // shrinks instead of turning into ###.
            format_set_shrink(f);
        }
        return f;
    }

    lxw_workbook *book_;
    const PreparedReport &report_;
    const SheetGrid &grid_;
    OneLineSizes sizes_;
    std::vector<lxw_format *> plain_;
    QHash<quint64, lxw_format *> decorated_;
};

// The workbook's default font, the Normal style's, is the unit of column
// widths: the report's Arial rather than libxlsxwriter's Calibri, which a
// machine without it replaces by a wider font and widens every column. The
// default format is the first the workbook made; nothing has used its font yet.
void setDefaultFont(lxw_workbook *book)
{
    lxw_format *normal = STAILQ_FIRST(book->formats);
    if (!normal || normal->xf_index != 0)
        return;
    qstrncpy(normal->font_name, sheetFontName, sizeof normal->font_name);
    normal->font_size = sheetFontPoints;
}

// Widths in characters of the default font. libxlsxwriter stores a width as
// whole sevenths of a character (Excel's pixels), so the edges are rounded
// down where they fall, never drifting past the paper.
void setColumnWidths(lxw_worksheet *sheet, const SheetGrid &grid)
{
    int stored = 0; // sevenths up to the current column's left edge
    for (int c = 0; c < grid.columns(); ++c) {
        const int edge = int(std::floor(columnCharacters(grid.colEdges[size_t(c) + 1] - grid.colEdges[0]) * 7 + 1e-6));
        const int k = qMax(0, edge - stored);
        stored += k;
        // What libxlsxwriter turns into k/7: (round(7w) + 5) / 7 from one
        // character up, round(12w) / 7 below.
        const double width = k >= 12 ? (k - 5) / 7.0 : k / 12.0;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
}

// Closes the workbook on every way out; libxlsxwriter frees it on close.
struct Book {
    lxw_workbook *book = nullptr;
    ~Book()
    {
        if (book)
            lxw_workbook_free(book); // cancelled: nothing more is written
    }
};

// Why the workbook was not written. The library reports a failed file call
// by its own code; the system's reason is what errno still holds.
QString closeError(lxw_error err, int error)
{
    switch (err) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return fileErrorText(ENOMEM);
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE: return fileErrorText(error ? error : EIO);
    default: return QStringLiteral("книга не собрана (%1)").arg(QString::fromUtf8(lxw_strerror(err)));
    }
}

} // namespace

bool XlsxExporter::write(const PreparedReport &report, const ExportOptions &options, const ExportProgress &progress)
{
    const QList<int> pages = exportPages(report, options.pages);
    const SheetGrid grid = buildSheetGrid(report, pages);
    if (grid.rows() > LXW_ROW_MAX || grid.columns() > LXW_COL_MAX)
        throw ReportError(QStringLiteral("Отчет не помещается на лист Excel: строк %1, столбцов %2")
                              .arg(grid.rows())
                              .arg(grid.columns()));
    ExportFile file(options.fileName);
    const QByteArray path = QFile::encodeName(file.tempPath());
    Book b;
    b.book = workbook_new(path.constData());
    if (!b.book)
        file.fail(QStringLiteral("не удалось начать книгу"));
    setDefaultFont(b.book);

    const QByteArray title = report.title.toUtf8();
    const QByteArray creator = options.creator.toUtf8();
    lxw_doc_properties props = {};
    props.title = const_cast<char *>(title.constData());
    props.author = const_cast<char *>(creator.constData());
    workbook_set_properties(b.book, &props);

    const QByteArray name = sheetName(report.title).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(b.book, name.constData());
    const PreparedPage &first = report.pages[size_t(pages.first())];
    if (first.size.width() > first.size.height())
        worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, 9); // A4
    const PageMargins m = pageMargins(grid, first);
    worksheet_set_margins(sheet, m.left, m.right, m.top, m.bottom);
    setColumnWidths(sheet, grid);
    // Heights in points as the report has them: rounded to whole pixels, a
    // page of rows grows past the paper and its last row moves to a page of its own.
    for (int r = 0; r < grid.rows(); ++r)
        worksheet_set_row(sheet, lxw_row_t(r), qMax(0.75, grid.rowHeights[size_t(r)] * 0.75), nullptr);
    if (!grid.pageStarts.empty()) {
        std::vector<lxw_row_t> breaks;
        for (int r : grid.pageStarts)
            if (breaks.size() < LXW_BREAKS_MAX)
                breaks.push_back(lxw_row_t(r));
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(sheet, breaks.data());
    }

    Formats formats(b.book, report, grid);
    int lastReported = -1;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        const SheetCell &cell = grid.cells[i];
        grid.prefetch(i + SheetGrid::prefetchDistance);
        const SheetValue v = grid.value(cell);
        lxw_format *f = formats.get(cell, v);
        const auto row = lxw_row_t(cell.row);
        const auto col = lxw_col_t(cell.col);
        if (cell.merged())
            worksheet_merge_range(sheet, row, col, lxw_row_t(cell.lastRow), lxw_col_t(cell.lastCol), "", f);
        switch (v.kind) {
        case SheetValue::Empty:
            if (!cell.merged())
                worksheet_write_blank(sheet, row, col, f);
            break;
        case SheetValue::Text:
            worksheet_write_string(sheet, row, col, v.text->toUtf8().constData(), f);
            break;
        case SheetValue::Number:
        case SheetValue::Date:
            worksheet_write_number(sheet, row, col, v.number, f);
            break;
        }
        if (progress && cell.row - lastReported >= 200) {
            lastReported = cell.row;
            if (!progress(cell.row, grid.rows() + 1))
                return false;
        }
    }
    lxw_workbook *book = b.book;
    b.book = nullptr;
    errno = 0;
    if (const lxw_error err = workbook_close(book); err != LXW_NO_ERROR)
        file.fail(closeError(err, errno));
    if (progress && !progress(grid.rows() + 1, grid.rows() + 1))
        return false;
    file.commit();
    return true;
}

} // namespace report
