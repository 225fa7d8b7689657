#pragma once

#include "prepared.h"

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

namespace report {

// The sides and background that line and rectangle items give a cell: for
// each, the style whose frame (or fill) draws it.
struct CellDecor {
    static constexpr quint16 none = 0xffff;
    quint16 sides[4] = {none, none, none, none}; // left, right, top, bottom
    quint16 fill = none;

    bool operator==(const CellDecor &) const = default;
};

// One item of the report on the sheet's grid: the cells it covers. A cell
// without an item carries only what lines and rectangles draw on it.
struct SheetCell {
    int row = 0;
    int col = 0;
    int lastRow = 0;
    int lastCol = 0;
    const PreparedPage *page = nullptr;
    const DrawItem *item = nullptr;
    int joined = -1; // SheetGrid::joinedTexts: other items fell into the same cells, their texts in one
    int decor = -1;  // SheetGrid::decors

    bool merged() const { return lastRow > row || lastCol > col; }
};

// Number formats by code: General, three date-times, then numbers with
// 0..18 decimals.
enum NumberFormatCode : quint8 { FormatGeneral = 0, FormatDate, FormatDateMinutes, FormatDateSeconds, FormatDecimals };
inline constexpr int numberFormatCount = FormatDecimals + 19;
// "dd.mm.yyyy hh:mm", "0.00"; empty for General.
const QString &numberFormat(int code);

// What a cell holds, as a spreadsheet stores it.
struct SheetValue {
    enum Kind : quint8 { Empty, Text, Number, Date } kind = Empty;
    quint8 format = FormatGeneral; // of a Number or Date
    double number = 0;             // Number; Date as the spreadsheet's day count
    const QString *text = nullptr; // Text: the item's own, or the grid's joined text
};

// The look of a cell's edges and background: its item's frame and fill with
// what lines and rectangles add.
struct CellFrame {
    quint8 sides = 0;        // FrameSide bits
    double width[4] = {};    // left, right, top, bottom: pixels
    QRgb color[4] = {};
    bool hasFill = false;
    QRgb fill = 0;
};

// The report's pages laid on one sheet grid. Columns come from the left and
// right edges of the items on the pages; rows from the top and bottom edges
// page by page. Edges closer than the tolerance are one edge, so items that
// line up by eye line up in the sheet. Only the edges of what draws a line or
// a fill (frames, fills, lines, rectangles) make columns by themselves: a
// bare text (a centred title, a page number) takes the columns nearest to
// its edges, so it does not cut the table's columns in two. An item a page
// shows once takes one run of rows, so a data row is one sheet row however
// the pages broke. Lines and rectangles become the borders of the cells
// whose edges they lie on.
struct SheetGrid {
    std::vector<double> colEdges;   // pixels; columns() + 1 of them
    std::vector<double> rowHeights; // pixels, one per sheet row
    std::vector<int> pageStarts;    // the first sheet row of each page after the first
    std::vector<double> pageTops;   // pixels: where each page's first row starts on its paper
    std::vector<SheetCell> cells;   // by row, then column
    std::vector<QString> joinedTexts;
    std::vector<CellDecor> decors;  // each combination once

    int rows() const { return int(rowHeights.size()); }
    int columns() const { return colEdges.empty() ? 0 : int(colEdges.size()) - 1; }
    double columnWidth(int col) const { return colEdges[size_t(col) + 1] - colEdges[size_t(col)]; }

    // What the cell shows and holds.
    QStringView text(const SheetCell &cell) const;
    SheetValue value(const SheetCell &cell) const;
    // Starts reading what value() needs of the cell at `index` before it is
    // asked for: the text of a date, which tells how the report showed it,
    // lies apart in memory. Writers going cell by cell call it a few ahead.
    void prefetch(size_t index) const;
    static constexpr size_t prefetchDistance = 8;

    static constexpr double defaultTolerance = 4; // pixels at 96 dpi, about 1 mm
};

SheetGrid buildSheetGrid(const PreparedReport &report, const QList<int> &pages,
                         double tolerance = SheetGrid::defaultTolerance);

// An item's typed value: numbers (money exactly as far as a double goes) and
// dates with a format that shows them as the report did; everything else text.
// The continued part of an item split across pages holds nothing: its first
// part holds it all.
SheetValue sheetValue(const PreparedPage &page, const DrawItem &item);

// The paper's margins in inches that put the grid where the report's page has
// it, so the columns fit across the paper as they did on the page.
struct PageMargins {
    double left, right, top, bottom;
};
PageMargins pageMargins(const SheetGrid &grid, const PreparedPage &page);

// The frame and fill a cell shows.
CellFrame cellFrame(const PreparedReport &report, const SheetGrid &grid, const SheetCell &cell);

// Days since 30.12.1899, the spreadsheets' date numbers.
double spreadsheetDate(const QDateTime &dateTime);

// A sheet name from the report's title: at most 31 characters, none of []:*?/\.
QString sheetName(const QString &title);

// The font size in points of a style's pixel size at 96 dpi.
inline double fontPoints(double pixels) { return pixels * 72.0 / 96.0; }

// The sheet's default font. Its widest digit is the unit of column widths in
// both spreadsheet formats: Arial, and its metric twin Liberation Sans, draws
// a digit 1139/2048 em wide. LibreOffice lays columns out with that width, so
// they get the report's widths; Excel rounds it to whole screen pixels (7 at
// 96 dpi), so there the columns come out about 5% narrower, still all on
// the paper.
inline constexpr char sheetFontName[] = "Arial";
inline constexpr double sheetFontPoints = 10;
inline constexpr double sheetDigitPixels = 1139.0 / 2048.0 * sheetFontPoints * 96.0 / 72.0;
// A width in pixels as characters of the default font.
inline double columnCharacters(double pixels) { return pixels / sheetDigitPixels; }

// The font size at which a number or date fits its cells on one line where
// the report broke it over lines: a spreadsheet never wraps a number, it
// shows ### instead. Measured once per style, format, width and length.
class OneLineSizes {
public:
    OneLineSizes(const PreparedReport &report, const SheetGrid &grid) : report_(report), grid_(grid) {}
    // Points, in halves; 0 where the style's own size does: texts, and
    // values the report showed on one line.
    double points(const SheetCell &cell, const SheetValue &value);

private:
    const PreparedReport &report_;
    const SheetGrid &grid_;
    QHash<quint64, double> sizes_;
    quint64 lastKey_ = ~quint64(0);
    double lastPoints_ = 0;
};

// A frame's width as a spreadsheet border: 1 thin, 2 medium, 3 thick.
inline int borderWeight(double pixels) { return pixels <= 1.5 ? 1 : pixels <= 2.5 ? 2 : 3; }

} // namespace report
