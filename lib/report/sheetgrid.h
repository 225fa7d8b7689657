#pragma once

#include "prepared.h"

#include <QList>
#include <QString>
#include <vector>

namespace report {

// One item of the report on the sheet's grid: the cells it covers.
struct SheetCell {
    int row = 0;
    int col = 0;
    int lastRow = 0;
    int lastCol = 0;
    const PreparedPage *page = nullptr;
    const DrawItem *item = nullptr;
    // Set when another item fell into the same cells: both texts, one cell.
    QString joinedText;
    bool joined = false;

    bool merged() const { return lastRow > row || lastCol > col; }
};

// What a cell holds, as a spreadsheet stores it.
struct SheetValue {
    enum Kind { Empty, Text, Number, Date } kind = Empty;
    QString text;     // Text
    double number = 0; // Number; Date as the spreadsheet's day count
    QString format;   // the number format of a Number or Date ("0.00", "dd.mm.yyyy")
};

// The report's pages laid on one sheet grid. Columns come from the left and
// right edges of every item on the pages, rows from the top and bottom edges
// page by page; edges closer than the tolerance are one edge, so items that
// line up by eye line up in the sheet. An item a page shows once takes one
// run of rows, so a data row is one sheet row however the pages broke.
struct SheetGrid {
    std::vector<double> colEdges;   // pixels; columns() + 1 of them
    std::vector<double> rowHeights; // pixels, one per sheet row
    std::vector<int> pageStarts;    // the first sheet row of each page after the first
    std::vector<double> pageTops;   // pixels: where each page's first row starts on its paper
    std::vector<SheetCell> cells;   // by row, then column

    int rows() const { return int(rowHeights.size()); }
    int columns() const { return colEdges.empty() ? 0 : int(colEdges.size()) - 1; }
    double columnWidth(int col) const { return colEdges[size_t(col) + 1] - colEdges[size_t(col)]; }

    static constexpr double defaultTolerance = 4; // pixels at 96 dpi, about 1 mm
};

SheetGrid buildSheetGrid(const PreparedReport &report, const QList<int> &pages,
                         double tolerance = SheetGrid::defaultTolerance);

// The cell's typed value: numbers (money exactly as far as a double goes) and
// dates with a format that shows them as the report did; everything else text.
SheetValue sheetValue(const SheetCell &cell);

// Days since 30.12.1899, the spreadsheets' date numbers.
double spreadsheetDate(const QDateTime &dateTime);

// A sheet name from the report's title: at most 31 characters, none of []:*?/\.
QString sheetName(const QString &title);

// The font size in points of a style's pixel size at 96 dpi.
inline double fontPoints(double pixels) { return pixels * 72.0 / 96.0; }

} // namespace report

namespace report {

// A frame's width as a spreadsheet border: 1 thin, 2 medium, 3 thick.
inline int borderWeight(double pixels) { return pixels <= 1.5 ? 1 : pixels <= 2.5 ? 2 : 3; }

} // namespace report
