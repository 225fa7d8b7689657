/*
 * Writes a prepared report as an RTF document made of tables. Each exported page becomes a
 * section, with rows and columns taken from that page's sheet grid. Document builds the font and
 * color tables from the report's styles, and those tables form the header. For each row, write
 * emits the cell definitions (merges, borders, fills, vertical alignment) and then the cells'
 * paragraphs. Rows that hold only the continued parts of split items are dropped. Progress is
 * reported after each page, and a false answer stops the export before the file is committed.
 */
#include "rtfexport.h"

#include "cp1251.h"
#include "reporttemplate.h"
#include "sheetgrid.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <utility>

namespace report {

namespace {

// 1440 twips per inch divided by 96 pixels per inch gives 15, so 10 px is 150 twips.
constexpr double twipsPerPx = 15; // 1440 per inch, 96 px per inch

int twips(double px)
{
    return qRound(px * twipsPerPx);
}

// Text as RTF: ASCII as it is, the rest as \uN followed by its byte in the
// document's code page, Windows-1251, for readers without Unicode ("?" when
// it has none). The fallback is written as \'xx, which every reader skips
// as one character.
void appendText(QByteArray &out, QStringView text)
{
    for (QChar ch : text) {
        // Characters below 0x20 other than newline and tab, including '\r', are dropped.
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n') {
            out += "\\line ";
        } else if (c == u'\r') {
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c >= 0x20) {
            const int byte = data::cp1251::byteOf(c);
            out += "\\u";
            out += QByteArray::number(qint16(c));
            out += "\\'";
            out += QByteArray::number(byte >= 0x80 ? byte : '?', 16);
        }
    }
}

// A font size in the half points RTF has: never larger than the report's
// (11.25 pt is 11, not 11.5), so lines are no wider and no taller than laid out.
int halfPoints(double pixels)
{
    // Example: 11.25 pt gives 22.5 half points, which floors to 22; the epsilon keeps 11.5 pt,
    // which is exactly 23, from dropping to 22. The size is at least 1.
    return qMax(1, int(std::floor(fontPoints(pixels) * 2 + 1e-6)));
}

class Document {
public:
    explicit Document(const PreparedReport &report) : report_(report)
    {
        // Fonts are numbered from 0 in the order their names are first met; each style's text,
        // frame and fill colors are registered up front.
        for (const ItemStyle &s : report.styles) {
            if (!fonts_.contains(s.fontName))
                fonts_.insert(s.fontName, int(fonts_.size()));
            for (QRgb c : {s.textColor, s.frameColor, s.fill})
                color(c);
        }
    }

    int font(const QString &name) const { return fonts_.value(name); }
    int color(QRgb c)
    {
        // Alpha is masked off, so colors that differ only in alpha share one entry. Numbers start
        // at 1 because the header writes an empty first entry ("\colortbl;") as color 0.
        c &= 0xffffff;
        auto it = colors_.find(c);
        if (it == colors_.end()) {
            it = colors_.insert(c, int(colorOrder_.size()) + 1);
            colorOrder_.push_back(c);
        }
        return *it;
    }

    QByteArray header(const ExportOptions &options) const
    {
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
        // Names are placed by their number, so each \fN in the table matches what font() returns.
        QList<QString> names(fonts_.size());
        for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
            names[it.value()] = it.key();
        for (int i = 0; i < names.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 ";
            appendText(out, names[i]);
            out += ";}";
        }
        out += "}\n{\\colortbl;";
        for (QRgb c : colorOrder_)
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
                   QByteArray::number(qBlue(c)) + ';';
        out += "}\n{\\info{\\title ";
        appendText(out, report_.title);
        out += "}{\\author ";
        appendText(out, options.creator);
        out += "}}\n";
        return out;
    }

private:
    const PreparedReport &report_;
    QHash<QString, int> fonts_;
    QHash<QRgb, int> colors_;
    std::vector<QRgb> colorOrder_;
};

QByteArray border(const char *side, double width, int color)
{
    // The border width is kept between 1 and 75 twips.
    return QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw" + QByteArray::number(std::clamp(twips(width), 1, 75)) +
           "\\brdrcf" + QByteArray::number(color);
}

// The rows of a page's grid the document shows: not those that hold nothing
// but the continued parts of items split across pages, since the first
// part's row holds the whole text and grows to it.
std::vector<char> keptRows(const SheetGrid &grid)
{
    // A row is shown if a non-continued item covers it or no continued part does; rows that hold
    // nothing at all stay. Cells with no item are skipped by the loop's condition.
    std::vector<char> shows(size_t(grid.rows()), 0), continues(size_t(grid.rows()), 0);
    for (const SheetCell &c : grid.cells)
        for (int r = c.row; c.item && r <= c.lastRow; ++r)
            (c.item->continued ? continues : shows)[size_t(r)] = 1;
    for (size_t r = 0; r < shows.size(); ++r)
        shows[r] = shows[r] || !continues[r];
    return shows;
}

} // namespace

bool RtfExporter::write(const PreparedReport &report, const ExportOptions &options, const ExportProgress &progress)
{
    const QList<int> pages = exportPages(report, options.pages);
    Document doc(report);
    ExportFile file(options.fileName);
    QIODevice &out = file.device();
    out.write(doc.header(options));
    bool firstSection = true;

    for (int i = 0; i < pages.size(); ++i) {
        const PreparedPage &page = report.pages[size_t(pages[i])];
        const SheetGrid grid = buildSheetGrid(report, {pages[i]});
        const std::vector<char> kept = keptRows(grid);
        // A page whose grid has rows but none to show writes no section; progress is still
        // reported for it.
        if (grid.rows() > 0 && std::find(kept.begin(), kept.end(), 1) == kept.end()) {
            if (progress && !progress(i + 1, int(pages.size())))
                return false;
            continue; // a page the request before it fills
        }
        QByteArray text;
        const bool landscape = page.size.width() > page.size.height();
        // The margins come from the grid's outer edges so that each \cellx, measured from the left
        // margin, lands where the layout put it. The bottom margin is the top margin capped at 38
        // px, which is 570 twips or about 10 mm.
        const double left = grid.columns() > 0 ? grid.colEdges.front() : 0;
        const double top = grid.pageTops.empty() ? 0 : grid.pageTops.front();
        double right = 0;
        if (grid.columns() > 0)
            right = page.size.width() - grid.colEdges.back();
        text += firstSection ? "\\sectd" : "\\sect\\sectd";
        text += "\\pgwsxn" + QByteArray::number(twips(page.size.width())) + "\\pghsxn" +
                QByteArray::number(twips(page.size.height())) + "\\marglsxn" + QByteArray::number(twips(left)) +
                "\\margrsxn" + QByteArray::number(qMax(0, twips(right))) + "\\margtsxn" + QByteArray::number(twips(top)) +
                "\\margbsxn" + QByteArray::number(twips(qMin(top, 38.0)));
        if (landscape)
            text += "\\lndscpsxn";
        // Only the first section also sets the document-wide paper size, which is placed before
        // its \sectd.
        if (std::exchange(firstSection, false))
            text.prepend("\\paperw" + QByteArray::number(twips(page.size.width())) + "\\paperh" +
                         QByteArray::number(twips(page.size.height())) + (landscape ? "\\landscape" : "") + '\n');
        text += '\n';

        // Which cell covers each place of the grid; -1 for none.
        const int cols = grid.columns();
        // Holds one entry per grid place in row-major order, cols entries to a row; where cells
        // overlap, the later cell wins.
        std::vector<int> owner(size_t(grid.rows()) * size_t(qMax(cols, 1)), -1);
        for (size_t k = 0; k < grid.cells.size(); ++k) {
            const SheetCell &c = grid.cells[k];
            for (int r = c.row; r <= c.lastRow; ++r)
                for (int col = c.col; col <= c.lastCol; ++col)
                    owner[size_t(r) * size_t(cols) + size_t(col)] = int(k);
        }
        // Trims hidden rows from both ends of a cell, so a vertical merge starts and ends on rows
        // that are written.
        auto keptSpan = [&](const SheetCell &c) {
            int first = c.row, last = c.lastRow;
            while (first < last && !kept[size_t(first)])
                ++first;
            while (last > first && !kept[size_t(last)])
                --last;
            return std::pair{first, last};
        };
        for (int r = 0; r < grid.rows(); ++r) {
            if (!kept[size_t(r)])
                continue;
            // At least the report's height: a reader whose lines come out a
            // little taller grows the row rather than cut its last line.
            text += "\\trowd\\trgaph0\\trleft0\\trrh" + QByteArray::number(qMax(1, twips(grid.rowHeights[size_t(r)])));
            QByteArray cells;
            for (int col = 0; col < cols;) {
                const int k = owner[size_t(r) * size_t(cols) + size_t(col)];
                int last = col;
                if (k >= 0) {
                    const SheetCell &c = grid.cells[size_t(k)];
                    last = c.lastCol;
                    const auto [firstRow, lastRow] = keptSpan(c);
                    // A cell spanning several shown rows is merged vertically: \clvmgf on its
                    // first row and \clvmrg on each row after that.
                    if (lastRow > firstRow)
                        text += r == firstRow ? "\\clvmgf" : "\\clvmrg";
                    const ItemStyle *s = c.item ? &report.styles[c.item->style] : nullptr;
                    static const char *const valign[] = {"\\clvertalt", "\\clvertalc", "\\clvertalb"};
                    // Vertical alignment is capped at bottom; a cell without an item is aligned to
                    // the top.
                    text += valign[s ? qMin<int>(s->vAlign, 2) : 0];
                    const CellFrame frame = cellFrame(report, grid, c);
                    // RTF's order of sides: top, left, bottom, right.
                    static const std::pair<int, const char *> sides[] = {
                        {2, "t"}, {0, "l"}, {3, "b"}, {1, "r"}};
                    // The bits and the frame's widths and colors share one order (left, right,
                    // top, bottom); sides indexes into them in RTF's order.
                    static const int bits[] = {FrameLeft, FrameRight, FrameTop, FrameBottom};
                    for (const auto &[i, name] : sides)
                        if (frame.sides & bits[i])
                            text += border(name, frame.width[i], doc.color(frame.color[i]));
                    if (frame.hasFill)
                        text += "\\clcbpat" + QByteArray::number(doc.color(frame.fill));
                    if (s) {
                        static const char *const halign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
                        cells += QByteArray("\\pard\\intbl") + halign[s->hAlign & 3] + "\\plain\\f" +
                                 QByteArray::number(doc.font(s->fontName)) + "\\fs" +
                                 QByteArray::number(halfPoints(s->fontPixels)) + "\\cf" +
                                 QByteArray::number(doc.color(s->textColor));
                        if (s->fontStyle & FontBold)
                            cells += "\\b";
                        if (s->fontStyle & FontItalic)
                            cells += "\\i";
                        if (s->fontStyle & FontUnderline)
                            cells += "\\ul";
                        if (s->fontStyle & FontStrikeOut)
                            cells += "\\strike";
                        cells += ' ';
                        // Text goes only into the first row of a merge, and later rows get an
                        // empty paragraph with the same style.
                        if (r == firstRow)
                            appendText(cells, grid.text(c));
                        cells += "\\cell\n";
                    } else {
                        // Empty cells use a 1-point font so that their empty paragraph does not
                        // make the row taller than its \trrh.
                        cells += "\\pard\\intbl\\plain\\fs2\\cell\n";
                    }
                } else {
                    cells += "\\pard\\intbl\\plain\\fs2\\cell\n";
                }
                // \cellx is the cell's right edge measured from the left margin. A cell spanning
                // columns becomes one RTF cell, and the loop jumps past its last column.
                text += "\\cellx" + QByteArray::number(twips(grid.colEdges[size_t(last) + 1] - left));
                col = last + 1;
            }
            // RTF needs every cell definition of a row before the row's contents, so definitions
            // build up in text and paragraphs in cells, which is appended after them.
            text += '\n' + cells + "\\row\n";
        }
        out.write(text);
        file.check();
        if (progress && !progress(i + 1, int(pages.size())))
            return false;
    }
    // Closes the document with a tiny empty paragraph after the last table; the file is committed
    // only once every page has been written.
    out.write("\\pard\\plain\\fs2\\par}\n");
    file.commit();
    return true;
}

} // namespace report
