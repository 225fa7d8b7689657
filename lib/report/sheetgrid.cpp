#include "sheetgrid.h"

#include "reporttemplate.h"
#include "reportvalue.h"
#include "textmetrics.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace report {

namespace {

quint64 mixBits(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits * 0x9E3779B97F4A7C15ull;
}
size_t slotOf(double v) { return size_t(mixBits(v) >> 58); }
size_t slotOf(const std::pair<double, double> &v) { return size_t((mixBits(v.first) ^ (mixBits(v.second) >> 7)) >> 58); }
constexpr double nothing = std::numeric_limits<double>::quiet_NaN(); // equal to no value, itself included
void forget(double &v) { v = nothing; }
void forget(std::pair<double, double> &v) { v = {nothing, nothing}; }

// Distinct values, cheap when the same few come again and again as the
// edges of a report's rows do: a value seen lately is passed over, a new one
// kept; the rare value kept twice goes when they are sorted.
template <class T>
class DistinctValues {
public:
    DistinctValues() { clear(); }
    void add(const T &v)
    {
        T &seen = seen_[slotOf(v)];
        if (seen == v)
            return;
        seen = v;
        values_.push_back(v);
    }
    void clear()
    {
        values_.clear();
        for (T &v : seen_)
            forget(v);
    }
    // Sorted, each once.
    std::vector<T> sorted() const
    {
        std::vector<T> v = values_;
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }

private:
    std::array<T, 64> seen_;
    std::vector<T> values_;
};

// Sorted edges folded: each run of edges within `tolerance` of its first
// becomes that first edge.
std::vector<double> foldEdges(const std::vector<double> &sorted, double tolerance)
{
    std::vector<double> folded;
    folded.reserve(sorted.size());
    for (double e : sorted)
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

// The nearest edge of a fixed set, remembered for the values seen last: the
// same few edges come back item after item, row after row.
class EdgeIndex {
public:
    explicit EdgeIndex(const std::vector<double> &edges) : edges_(edges)
    {
        keys_.fill(nothing);
    }
    int operator()(double value)
    {
        const size_t slot = slotOf(value);
        if (keys_[slot] != value) {
            keys_[slot] = value;
            found_[slot] = nearestEdge(edges_, value);
        }
        return found_[slot];
    }
    const std::vector<double> &edges() const { return edges_; }

private:
    const std::vector<double> &edges_;
    std::array<double, 64> keys_;
    std::array<int, 64> found_ = {};
};

// How an item takes part in the grid.
enum class Role {
    None,     // shows nothing a sheet keeps
    BareText, // a text without frame or fill: its edges fit the grid's
    Boxed,    // a text with a frame or a fill: its edges make columns
    HLine,    // a horizontal line
    VLine,    // a vertical line
    Box,      // a rectangle
};

constexpr double lineThickness = 1; // pixels: a line thinner than this across is straight

Role roleOf(const DrawItem &item, const ItemStyle &style)
{
    switch (item.kind) {
    case ItemKind::Text:
        if (item.rect.width() <= 0 || item.rect.height() <= 0)
            return Role::None;
        if (style.frameSides || style.hasFill)
            return Role::Boxed;
        return item.text.isEmpty() || item.continued ? Role::None : Role::BareText;
    case ItemKind::Line: {
        const double w = std::abs(item.rect.width()), h = std::abs(item.rect.height());
        if (h < lineThickness && w >= lineThickness)
            return Role::HLine;
        if (w < lineThickness && h >= lineThickness)
            return Role::VLine;
        return Role::None; // a dot, or a slanted line no cell border can draw
    }
    case ItemKind::Rect:
        if (item.rect.width() == 0 || item.rect.height() == 0 || (style.frameWidth <= 0 && !style.hasFill))
            return Role::None;
        return Role::Box;
    }
    return Role::None;
}

enum Side { Left, Right, Top, Bottom };
constexpr quint8 sideBits[4] = {FrameLeft, FrameRight, FrameTop, FrameBottom};

int internDecor(std::vector<CellDecor> &decors, const CellDecor &d)
{
    for (size_t i = 0; i < decors.size(); ++i)
        if (decors[i] == d)
            return int(i);
    decors.push_back(d);
    return int(decors.size()) - 1;
}

// One page's rows laid out: which cell owns each place, and the borders and
// fills its lines and rectangles put on places no item owns.
class PageLayout {
public:
    // `owner` is the caller's, reused page after page.
    PageLayout(SheetGrid &grid, const PreparedReport &report, const PreparedPage &page, const std::vector<double> &rowEdges,
               int firstRow, EdgeIndex &colOf, std::vector<int> &owner)
        : grid_(grid), report_(report), page_(page), rowOf_(rowEdges), colOf_(colOf), firstRow_(firstRow),
          rows_(std::max(1, int(rowEdges.size()) - 1)), cols_(grid.columns()), owner_(owner)
    {
        owner_.assign(size_t(rows_) * size_t(cols_), -1);
    }

    void place(const DrawItem *item)
    {
        SheetCell cell;
        cell.page = &page_;
        cell.item = item;
        const QRectF &r = item->rect;
        cell.row = std::min(rowOf_(r.top()), rows_ - 1);
        cell.lastRow = std::max(cell.row, std::min(rowOf_(r.bottom()), rows_) - 1);
        cell.col = std::min(colOf_(r.left()), cols_ - 1);
        cell.lastCol = std::max(cell.col, colOf_(r.right()) - 1);
        bool free = true;
        for (int row = cell.row; row <= cell.lastRow && free; ++row)
            for (int col = cell.col; col <= cell.lastCol && free; ++col)
                free = owner_[at(row, col)] < 0;
        if (!free) {
            // Overlapping items: the first keeps the cells, the later text
            // joins it rather than being lost.
            if (const int o = owner_[at(cell.row, cell.col)]; o >= 0) {
                SheetCell &first = grid_.cells[size_t(o)];
                if (!item->text.isEmpty() && !item->continued) {
                    if (first.joined < 0) {
                        first.joined = int(grid_.joinedTexts.size());
                        grid_.joinedTexts.push_back(first.item->continued ? QString() : first.item->text);
                    }
                    QString &joined = grid_.joinedTexts[size_t(first.joined)];
                    if (!joined.isEmpty())
                        joined += QLatin1Char('\n');
                    joined += item->text;
                }
                return;
            }
            cell.lastRow = cell.row;
            cell.lastCol = cell.col;
        }
        const int index = int(grid_.cells.size());
        for (int row = cell.row; row <= cell.lastRow; ++row)
            for (int col = cell.col; col <= cell.lastCol; ++col)
                owner_[at(row, col)] = index;
        cell.row += firstRow_;
        cell.lastRow += firstRow_;
        grid_.cells.push_back(cell);
    }

    void draw(const DrawItem &item, Role role)
    {
        const QRectF r = item.rect.normalized();
        const ItemStyle &style = report_.styles[item.style];
        switch (role) {
        case Role::HLine: horizontal(r.top(), r.left(), r.right(), item.style); break;
        case Role::VLine: vertical(r.left(), r.top(), r.bottom(), item.style); break;
        case Role::Box:
            if (style.hasFill)
                fill(r, item.style);
            if (style.frameWidth > 0) {
                horizontal(r.top(), r.left(), r.right(), item.style);
                horizontal(r.bottom(), r.left(), r.right(), item.style);
                vertical(r.left(), r.top(), r.bottom(), item.style);
                vertical(r.right(), r.top(), r.bottom(), item.style);
            }
            break;
        default: break;
        }
    }

    // Cells for the places only lines and rectangles draw on.
    void addDecoratedPlaces()
    {
        for (size_t i = 0; i < free_.size(); ++i) {
            if (free_[i] == CellDecor())
                continue;
            SheetCell cell;
            cell.page = &page_;
            cell.row = cell.lastRow = firstRow_ + int(i / size_t(cols_));
            cell.col = cell.lastCol = int(i % size_t(cols_));
            cell.decor = internDecor(grid_.decors, free_[i]);
            grid_.cells.push_back(cell);
        }
    }

private:
    size_t at(int row, int col) const { return size_t(row) * size_t(cols_) + size_t(col); }

    // Whether the cell owning (row, col) has that side there: a line along
    // the inside of a merged range cannot be drawn on it.
    bool ownsSide(int row, int col, Side side) const
    {
        const int o = owner_[at(row, col)];
        if (o < 0)
            return false;
        const SheetCell &c = grid_.cells[size_t(o)];
        switch (side) {
        case Left: return c.col == col;
        case Right: return c.lastCol == col;
        case Top: return c.row - firstRow_ == row;
        case Bottom: return c.lastRow - firstRow_ == row;
        }
        return false;
    }

    void mark(int row, int col, Side side, quint16 style)
    {
        const int o = owner_[at(row, col)];
        if (o < 0) {
            if (free_.empty())
                free_.resize(owner_.size());
            free_[at(row, col)].sides[side] = style;
            return;
        }
        SheetCell &c = grid_.cells[size_t(o)];
        CellDecor d = c.decor >= 0 ? grid_.decors[size_t(c.decor)] : CellDecor();
        d.sides[side] = style;
        c.decor = internDecor(grid_.decors, d);
    }

    // A border along one edge between two places: on the side of an item
    // that has that edge, else on a free place, else nowhere (it would cross
    // a merged range).
    void border(bool hasA, int rowA, int colA, Side sideA, bool hasB, int rowB, int colB, Side sideB, quint16 style)
    {
        const bool ownedA = hasA && owner_[at(rowA, colA)] >= 0, ownedB = hasB && owner_[at(rowB, colB)] >= 0;
        if (hasA && ownedA && ownsSide(rowA, colA, sideA))
            mark(rowA, colA, sideA, style);
        else if (hasB && ownedB && ownsSide(rowB, colB, sideB))
            mark(rowB, colB, sideB, style);
        else if (hasA && !ownedA)
            mark(rowA, colA, sideA, style);
        else if (hasB && !ownedB)
            mark(rowB, colB, sideB, style);
    }

    void horizontal(double y, double x1, double x2, quint16 style)
    {
        const int edge = std::min(rowOf_(y), rows_);
        const int c1 = colOf_(x1), c2 = std::min(colOf_(x2), cols_);
        for (int c = c1; c < c2; ++c)
            border(edge < rows_, edge, c, Top, edge > 0, edge - 1, c, Bottom, style);
    }

    void vertical(double x, double y1, double y2, quint16 style)
    {
        const int edge = std::min(colOf_(x), cols_);
        const int r1 = rowOf_(y1), r2 = std::min(rowOf_(y2), rows_);
        for (int r = r1; r < r2; ++r)
            border(edge < cols_, r, edge, Left, edge > 0, r, edge - 1, Right, style);
    }

    void fill(const QRectF &r, quint16 style)
    {
        const int r1 = rowOf_(r.top()), r2 = std::min(rowOf_(r.bottom()), rows_);
        const int c1 = colOf_(r.left()), c2 = std::min(colOf_(r.right()), cols_);
        for (int row = r1; row < r2; ++row)
            for (int col = c1; col < c2; ++col) {
                const int o = owner_[at(row, col)];
                if (o < 0) {
                    if (free_.empty())
                        free_.resize(owner_.size());
                    free_[at(row, col)].fill = style;
                    continue;
                }
                SheetCell &c = grid_.cells[size_t(o)];
                if (report_.styles[c.item->style].hasFill)
                    continue; // its own fill is drawn over the rectangle's
                CellDecor d = c.decor >= 0 ? grid_.decors[size_t(c.decor)] : CellDecor();
                d.fill = style;
                c.decor = internDecor(grid_.decors, d);
            }
    }

    SheetGrid &grid_;
    const PreparedReport &report_;
    const PreparedPage &page_;
    EdgeIndex rowOf_;
    EdgeIndex &colOf_;
    const int firstRow_;
    const int rows_;
    const int cols_;
    std::vector<int> &owner_;     // index into grid_.cells, -1 for none
    std::vector<CellDecor> free_; // places no item owns, made when a line needs one
};

bool byTopThenLeft(const DrawItem *a, const DrawItem *b)
{
    return a->rect.top() != b->rect.top() ? a->rect.top() < b->rect.top() : a->rect.left() < b->rect.left();
}

bool byRowThenColumn(const SheetCell &a, const SheetCell &b)
{
    return a.row != b.row ? a.row < b.row : a.col < b.col;
}

// The column edges: those of boxed texts, lines and rectangles; then a bare
// text's own edges only where it would otherwise fit no column at all. The
// role of every item on the pages goes to `roles`, in their order.
std::vector<double> columnEdges(const PreparedReport &report, const QList<int> &pages, double tolerance,
                                std::vector<Role> &roles, size_t *texts)
{
    DistinctValues<double> hard;
    DistinctValues<std::pair<double, double>> bare;
    for (int p : pages)
        for (const DrawItem &item : report.pages[size_t(p)].items) {
            const Role role = roleOf(item, report.styles[item.style]);
            roles.push_back(role);
            const QRectF &r = item.rect;
            switch (role) {
            case Role::None: break;
            case Role::BareText:
                bare.add({r.left(), r.right()});
                ++*texts;
                break;
            case Role::Boxed:
                hard.add(r.left());
                hard.add(r.right());
                ++*texts;
                break;
            case Role::VLine: hard.add(r.left()); break;
            case Role::HLine:
            case Role::Box:
                hard.add(std::min(r.left(), r.right()));
                hard.add(std::max(r.left(), r.right()));
                break;
            }
        }
    std::vector<double> edges = foldEdges(hard.sorted(), tolerance);
    std::vector<double> own;
    for (const auto &[left, right] : bare.sorted())
        if (edges.empty() || nearestEdge(edges, left) == nearestEdge(edges, right)) {
            own.push_back(left);
            own.push_back(right);
        }
    if (!own.empty()) {
        own.insert(own.end(), edges.begin(), edges.end());
        std::sort(own.begin(), own.end());
        edges = foldEdges(own, tolerance);
    }
    return edges;
}

} // namespace

SheetGrid buildSheetGrid(const PreparedReport &report, const QList<int> &pages, double tolerance)
{
    SheetGrid grid;
    size_t texts = 0;
    std::vector<Role> roles;
    grid.colEdges = columnEdges(report, pages, tolerance, roles, &texts);
    const int cols = grid.columns();
    if (cols <= 0)
        return grid;
    grid.cells.reserve(texts);

    std::vector<const DrawItem *> shown;
    std::vector<std::pair<const DrawItem *, Role>> drawn;
    DistinctValues<double> ys;
    std::vector<int> owner;
    EdgeIndex colOf(grid.colEdges);
    const Role *role = roles.data();
    for (int p : pages) {
        const PreparedPage &page = report.pages[size_t(p)];
        shown.clear();
        drawn.clear();
        ys.clear();
        for (const DrawItem &item : page.items) {
            switch (*role++) {
            case Role::None: break;
            case Role::BareText:
            case Role::Boxed:
                ys.add(item.rect.top());
                ys.add(item.rect.bottom());
                shown.push_back(&item);
                break;
            case Role::HLine:
                ys.add(item.rect.top());
                drawn.emplace_back(&item, role[-1]);
                break;
            case Role::VLine:
            case Role::Box:
                ys.add(std::min(item.rect.top(), item.rect.bottom()));
                ys.add(std::max(item.rect.top(), item.rect.bottom()));
                drawn.emplace_back(&item, role[-1]);
                break;
            }
        }
        if (shown.empty() && drawn.empty())
            continue;
        const std::vector<double> rowEdges = foldEdges(ys.sorted(), tolerance);
        const int firstRow = grid.rows();
        if (firstRow > 0)
            grid.pageStarts.push_back(firstRow);
        grid.pageTops.push_back(rowEdges.front());
        const int pageRows = std::max(1, int(rowEdges.size()) - 1);
        for (int r = 0; r < pageRows; ++r)
            grid.rowHeights.push_back(rowEdges.size() > 1 ? rowEdges[size_t(r) + 1] - rowEdges[size_t(r)] : 1);

        // Items come band by band, left to right: mostly in order already.
        if (!std::is_sorted(shown.begin(), shown.end(), byTopThenLeft))
            std::stable_sort(shown.begin(), shown.end(), byTopThenLeft);
        const size_t firstCell = grid.cells.size();
        PageLayout layout(grid, report, page, rowEdges, firstRow, colOf, owner);
        for (const DrawItem *item : shown)
            layout.place(item);
        for (const auto &[item, role] : drawn)
            layout.draw(*item, role);
        layout.addDecoratedPlaces();
        const auto from = grid.cells.begin() + qsizetype(firstCell);
        if (!std::is_sorted(from, grid.cells.end(), byRowThenColumn))
            std::stable_sort(from, grid.cells.end(), byRowThenColumn);
    }
    return grid;
}

double spreadsheetDate(const QDateTime &dateTime)
{
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(dateTime.date()));
    return days + double(dateTime.time().msecsSinceStartOfDay()) / 86400000.0;
}

const QString &numberFormat(int code)
{
    static const std::vector<QString> formats = [] {
        std::vector<QString> f{QString(), QStringLiteral("dd.mm.yyyy"), QStringLiteral("dd.mm.yyyy hh:mm"),
                               QStringLiteral("dd.mm.yyyy hh:mm:ss"), QStringLiteral("0")};
        while (f.size() < size_t(numberFormatCount))
            f.push_back(QStringLiteral("0.") + QString(qsizetype(f.size()) - FormatDecimals, QLatin1Char('0')));
        return f;
    }();
    return formats[size_t(std::clamp(code, 0, numberFormatCount - 1))];
}

namespace {

// A decimal as the nearest double: units / 10^scale is one correctly rounded
// division while both are exact doubles; past that, through its text.
double toDouble(const data::Decimal &d)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                        1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr qint64 exact = qint64(1) << 53;
    if (d.units() > -exact && d.units() < exact && d.scale() >= 0 && d.scale() <= 22)
        return double(d.units()) / powers[d.scale()];
    return d.toString().toDouble();
}

SheetValue numberValue(const data::Decimal &d)
{
    SheetValue v;
    v.kind = SheetValue::Number;
    v.number = toDouble(d);
    v.format = quint8(FormatDecimals + std::clamp(d.scale(), 0, numberFormatCount - 1 - FormatDecimals));
    return v;
}

SheetValue dateValue(const QDateTime &dt, QStringView text)
{
    SheetValue v;
    v.kind = SheetValue::Date;
    v.number = spreadsheetDate(dt);
    // As the report shows it: a date alone, or with minutes or seconds.
    int colons = 0;
    for (QChar c : text)
        colons += c == u':';
    v.format = colons == 0 ? FormatDate : colons == 1 ? FormatDateMinutes : FormatDateSeconds;
    return v;
}

} // namespace

SheetValue sheetValue(const PreparedPage &page, const DrawItem &item)
{
    if (item.text.isEmpty() || item.continued)
        return {};
    if (item.value >= 0 && size_t(item.value) < page.values.size()) {
        const QVariant &value = page.values[size_t(item.value)];
        const QMetaType type = value.metaType();
        if (type == QMetaType::fromType<data::Decimal>())
            return numberValue(*static_cast<const data::Decimal *>(value.constData()));
        switch (type.id()) {
        case QMetaType::QDateTime: {
            const QDateTime &dt = *static_cast<const QDateTime *>(value.constData());
            if (dt.isValid())
                return dateValue(dt, item.text);
            break;
        }
        case QMetaType::QDate: {
            const QDate &d = *static_cast<const QDate *>(value.constData());
            if (d.isValid())
                return dateValue(d.startOfDay(), item.text);
            break;
        }
        case QMetaType::QString:
        case QMetaType::QTime: break;
        default:
            if (!value.isNull())
                if (const auto d = toDecimal(value))
                    return numberValue(*d);
        }
    }
    SheetValue v;
    v.kind = SheetValue::Text;
    v.text = &item.text;
    return v;
}

double OneLineSizes::points(const SheetCell &cell, const SheetValue &value)
{
    if (!cell.item || cell.item->lines.size() < 2 || (value.kind != SheetValue::Number && value.kind != SheetValue::Date))
        return 0;
    const double width = grid_.colEdges[size_t(cell.lastCol) + 1] - grid_.colEdges[size_t(cell.col)];
    const QString &text = cell.item->text;
    const quint64 key = quint64(cell.item->style) << 48 | quint64(value.format) << 40 |
                        quint64(qMin<qsizetype>(text.size(), 0xff)) << 32 | quint32(qRound(width * 4));
    // A column of dates asks the same again and again.
    if (key == lastKey_)
        return lastPoints_;
    lastKey_ = key;
    if (const auto it = sizes_.constFind(key); it != sizes_.cend())
        return lastPoints_ = *it;
    const ItemStyle &style = report_.styles[cell.item->style];
    const double own = fontPoints(style.fontPixels);
    const double textWidth = QFontMetricsF(styleFont(style)).horizontalAdvance(QString(text).replace(u'\n', u' '));
    // The programs keep a few pixels of the cell clear and Excel rounds each
    // character to whole pixels: some room to spare for both.
    const double room = qMax(1.0, (width - 7) * 0.95);
    double points = 0;
    if (textWidth > room)
        points = qMax(1.0, std::floor(own * room / textWidth * 2) / 2);
    sizes_.insert(key, points);
    return lastPoints_ = points;
}

void SheetGrid::prefetch(size_t index) const
{
    if (index >= cells.size())
        return;
    const SheetCell &cell = cells[index];
    if (!cell.item || cell.item->value < 0 || size_t(cell.item->value) >= cell.page->values.size())
        return;
    const int type = cell.page->values[size_t(cell.item->value)].metaType().id();
    if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
#if defined(__GNUC__)
        __builtin_prefetch(cell.item->text.constData());
#endif
    }
}

QStringView SheetGrid::text(const SheetCell &cell) const
{
    if (cell.joined >= 0)
        return joinedTexts[size_t(cell.joined)];
    return cell.item && !cell.item->continued ? QStringView(cell.item->text) : QStringView();
}

SheetValue SheetGrid::value(const SheetCell &cell) const
{
    if (cell.joined >= 0) {
        SheetValue v;
        v.kind = SheetValue::Text;
        v.text = &joinedTexts[size_t(cell.joined)];
        return v;
    }
    return cell.item ? sheetValue(*cell.page, *cell.item) : SheetValue();
}

CellFrame cellFrame(const PreparedReport &report, const SheetGrid &grid, const SheetCell &cell)
{
    CellFrame f;
    if (cell.item) {
        const ItemStyle &s = report.styles[cell.item->style];
        for (int i = 0; i < 4; ++i)
            if (s.frameSides & sideBits[i]) {
                f.sides |= sideBits[i];
                f.width[i] = s.frameWidth;
                f.color[i] = s.frameColor;
            }
        f.hasFill = s.hasFill;
        f.fill = s.fill;
    }
    if (cell.decor >= 0) {
        const CellDecor &d = grid.decors[size_t(cell.decor)];
        for (int i = 0; i < 4; ++i)
            if (d.sides[i] != CellDecor::none) {
                const ItemStyle &s = report.styles[d.sides[i]];
                f.sides |= sideBits[i];
                f.width[i] = s.frameWidth;
                f.color[i] = s.frameColor;
            }
        if (d.fill != CellDecor::none && !f.hasFill) {
            f.hasFill = true;
            f.fill = report.styles[d.fill].fill;
        }
    }
    return f;
}

PageMargins pageMargins(const SheetGrid &grid, const PreparedPage &page)
{
    constexpr double dpi = 96, least = 0.1; // a printer needs some margin
    if (grid.columns() <= 0)
        return {0.4, 0.4, 0.4, 0.4};
    const double left = grid.colEdges.front() / dpi, right = (page.size.width() - grid.colEdges.back()) / dpi;
    const double top = grid.pageTops.empty() ? least : grid.pageTops.front() / dpi;
    // Every page of the sheet starts at the first page's top. The bottom no
    // deeper than the room under the tallest page's rows: a page footer at
    // the foot of the paper would otherwise fall onto a page of its own. The
    // page breaks keep every page to its own rows.
    double room = std::min(top, 0.4) * dpi;
    for (size_t p = 0; p < grid.pageTops.size(); ++p) {
        const size_t first = p == 0 ? 0 : size_t(grid.pageStarts[p - 1]);
        const size_t end = p < grid.pageStarts.size() ? size_t(grid.pageStarts[p]) : grid.rowHeights.size();
        double bottom = std::max(least, top) * dpi;
        for (size_t r = first; r < end && r < grid.rowHeights.size(); ++r)
            bottom += grid.rowHeights[r];
        room = std::min(room, page.size.height() - bottom - 1);
    }
    return {std::max(least, left), std::max(least, right), std::max(least, top), std::max(least, room / dpi)};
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
