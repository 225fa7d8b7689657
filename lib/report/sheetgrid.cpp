#include "sheetgrid.h"

#include "reportvalue.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

namespace report {

namespace {

// Edges sorted and folded: each run of edges within `tolerance` of its first
// becomes that first edge.
std::vector<double> foldEdges(std::vector<double> edges, double tolerance)
{
    std::sort(edges.begin(), edges.end());
    std::vector<double> folded;
    for (double e : edges)
        if (folded.empty() || e - folded.back() >= tolerance)
            folded.push_back(e);
    return folded;
}

// The index of the folded edge nearest to `value`.
int nearestEdge(const std::vector<double> &edges, double value)
{
    auto it = std::lower_bound(edges.begin(), edges.end(), value);
    if (it == edges.end())
        return int(edges.size()) - 1;
    if (it != edges.begin() && value - *(it - 1) < *it - value)
        --it;
    return int(it - edges.begin());
}

// Items that show something: a text, a frame or a fill.
bool onSheet(const DrawItem &item, const ItemStyle &style)
{
    return item.kind == ItemKind::Text && (!item.text.isEmpty() || style.frameSides || style.hasFill)
           && item.rect.width() > 0 && item.rect.height() > 0;
}

} // namespace

SheetGrid buildSheetGrid(const PreparedReport &report, const QList<int> &pages, double tolerance)
{
    SheetGrid grid;
    std::vector<double> xs;
    for (int p : pages)
        for (const DrawItem &item : report.pages[size_t(p)].items)
            if (onSheet(item, report.styles[item.style])) {
                xs.push_back(item.rect.left());
                xs.push_back(item.rect.right());
            }
    grid.colEdges = foldEdges(std::move(xs), tolerance);
    const int cols = grid.columns();
    if (cols <= 0)
        return grid;

    std::vector<const DrawItem *> items;
    std::vector<char> taken; // rows × columns of this page, reset page by page
    std::vector<size_t> owner;
    for (int p : pages) {
        const PreparedPage &page = report.pages[size_t(p)];
        items.clear();
        std::vector<double> ys;
        for (const DrawItem &item : page.items)
            if (onSheet(item, report.styles[item.style])) {
                items.push_back(&item);
                ys.push_back(item.rect.top());
                ys.push_back(item.rect.bottom());
            }
        if (items.empty())
            continue;
        const std::vector<double> rowEdges = foldEdges(std::move(ys), tolerance);
        const int firstRow = grid.rows();
        if (firstRow > 0)
            grid.pageStarts.push_back(firstRow);
        grid.pageTops.push_back(rowEdges.front());
        const int pageRows = std::max(1, int(rowEdges.size()) - 1);
        for (int r = 0; r < pageRows; ++r)
            grid.rowHeights.push_back(rowEdges.size() > 1 ? rowEdges[size_t(r) + 1] - rowEdges[size_t(r)] : 1);

        std::stable_sort(items.begin(), items.end(), [](const DrawItem *a, const DrawItem *b) {
            return a->rect.top() != b->rect.top() ? a->rect.top() < b->rect.top() : a->rect.left() < b->rect.left();
        });
        taken.assign(size_t(pageRows) * size_t(cols), 0);
        owner.assign(taken.size(), 0);
        for (const DrawItem *item : items) {
            SheetCell cell;
            cell.page = &page;
            cell.item = item;
            cell.row = std::min(nearestEdge(rowEdges, item->rect.top()), pageRows - 1);
            cell.lastRow = std::max(cell.row, nearestEdge(rowEdges, item->rect.bottom()) - 1);
            cell.col = std::min(nearestEdge(grid.colEdges, item->rect.left()), cols - 1);
            cell.lastCol = std::max(cell.col, nearestEdge(grid.colEdges, item->rect.right()) - 1);
            auto at = [&](int r, int c) { return size_t(r) * size_t(cols) + size_t(c); };
            bool free = true;
            for (int r = cell.row; r <= cell.lastRow && free; ++r)
                for (int c = cell.col; c <= cell.lastCol && free; ++c)
                    free = !taken[at(r, c)];
            if (!free) {
                // Overlapping items: the first keeps the cells, the later text
                // joins it rather than being lost.
                if (taken[at(cell.row, cell.col)]) {
                    SheetCell &first = grid.cells[owner[at(cell.row, cell.col)]];
                    if (!item->text.isEmpty()) {
                        if (!first.joined)
                            first.joinedText = first.item->text;
                        first.joined = true;
                        first.joinedText += (first.joinedText.isEmpty() ? QString() : QStringLiteral("\n")) + item->text;
                    }
                    continue;
                }
                cell.lastRow = cell.row;
                cell.lastCol = cell.col;
            }
            for (int r = cell.row; r <= cell.lastRow; ++r)
                for (int c = cell.col; c <= cell.lastCol; ++c) {
                    taken[at(r, c)] = 1;
                    owner[at(r, c)] = grid.cells.size();
                }
            cell.row += firstRow;
            cell.lastRow += firstRow;
            grid.cells.push_back(std::move(cell));
        }
    }
    std::stable_sort(grid.cells.begin(), grid.cells.end(), [](const SheetCell &a, const SheetCell &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return grid;
}

double spreadsheetDate(const QDateTime &dateTime)
{
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(dateTime.date()));
    return days + double(dateTime.time().msecsSinceStartOfDay()) / 86400000.0;
}

SheetValue sheetValue(const SheetCell &cell)
{
    SheetValue v;
    const QString &text = cell.joined ? cell.joinedText : cell.item->text;
    const QVariant value = cell.joined ? QVariant() : cell.page->valueOf(*cell.item);
    const int type = value.metaType().id();
    if (!value.isNull() && type != QMetaType::QString && !text.isEmpty()) {
        if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
            const QDateTime dt = type == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
            if (dt.isValid()) {
                v.kind = SheetValue::Date;
                v.number = spreadsheetDate(dt);
                // As the report shows it: a date alone, or with minutes or seconds.
                const qsizetype colons = text.count(QLatin1Char(':'));
                v.format = colons == 0   ? QStringLiteral("dd.mm.yyyy")
                           : colons == 1 ? QStringLiteral("dd.mm.yyyy hh:mm")
                                         : QStringLiteral("dd.mm.yyyy hh:mm:ss");
                return v;
            }
        } else if (type != QMetaType::QTime) {
            if (const auto d = toDecimal(value)) {
                v.kind = SheetValue::Number;
                // A spreadsheet number is an IEEE double: the decimal turns
                // into one here, at the last moment, from its exact text.
                v.number = d->toString().toDouble();
                v.format = d->scale() > 0 ? QStringLiteral("0.") + QString(d->scale(), QLatin1Char('0'))
                                          : QStringLiteral("0");
                return v;
            }
        }
    }
    if (!text.isEmpty()) {
        v.kind = SheetValue::Text;
        v.text = text;
    }
    return v;
}

QString sheetName(const QString &title)
{
    QString name;
    for (QChar c : title.simplified())
        name += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char(' ') : c;
    name = name.trimmed().left(31).trimmed();
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        name.replace(QLatin1Char('\''), QLatin1Char(' '));
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Отчет") : name;
}

} // namespace report
