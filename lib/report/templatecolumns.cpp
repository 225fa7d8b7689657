/*
 * Takes one field's column out of every page of a template. On each page, `removeFromPage` first
 * collects the horizontal spans of all memos in MasterData bands and marks those that `showsField`
 * matches. It then erases the matching memos from every band, along with other bands' objects that
 * stand exactly over a removed span. Objects whose two edges both fall on some data-band edge are
 * stretched with `squeeze`, so the table keeps its overall width. Page coordinates are `band.left`
 * plus the object's own rect, and edges compare equal within `edgeSlack`.
 */
#include "templatecolumns.h"

#include "expression.h"
#include "reporterror.h"

#include <algorithm>

namespace report {

namespace {

// Template positions are rounded to 0.01 px.
constexpr double edgeSlack = 0.5;

// Names are compared case-insensitively. A memo bound through DataField matches on dataset and
// field alone, and literal text never matches. Otherwise the memo text is parsed and matches when
// any Field or Aggregate segment names the field, so footer totals count too.
bool showsField(const ReportObject &o, const QString &dataset, const QString &field)
{
    if (o.kind != ObjectKind::Memo)
        return false;
    const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    if (!o.dataField.isEmpty())
        return same(o.dataSetName, dataset) && same(o.dataField, field);
    if (o.literalText)
        return false;
    try {
        const std::vector<Segment> segments = parseMemoText(o.text, o.name);
        return std::any_of(segments.begin(), segments.end(), [&](const Segment &s) {
            return (s.kind == Segment::Kind::Field || s.kind == Segment::Kind::Aggregate) && same(s.dataset, dataset) &&
                   same(s.field, field);
        });
    } catch (const ReportError &) {
        return false; // preparing the report names the fault
    }
}

// The test is inclusive: 100.3 and 100.8 are near, while 100.0 and 100.6 are not.
bool near(double a, double b) { return std::abs(a - b) <= edgeSlack; }

struct Span {
    double left, right;
};

// Moves x as if the removed spans were cut out and the rest stretched back
// over [from, to].
double squeeze(double x, const std::vector<Span> &removed, double from, double to)
{
    // Example: one span [100,150] removed, from=0, to=400. For x=200, cut=50 and kept=350, giving
    // (200-50)*400/350=171.43. For x=400 the result is 400, so the right edge stays. Both 100 and
    // 150 map to 114.29, so a removed column shrinks to nothing.
    double cut = 0, total = 0;
    for (const Span &s : removed) {
        total += s.right - s.left;
        if (s.right <= x + edgeSlack)
            cut += s.right - s.left;
    }
    // When the removed spans take up the whole width, kept is zero or less and x is returned
    // unmoved rather than dividing by it.
    const double kept = to - from - total;
    return kept <= 0 ? x : from + (x - cut - from) * (to - from) / kept;
}

void removeFromPage(ReportPage &page, const QString &dataset, const QString &field)
{
    std::vector<Span> removed;
    std::vector<double> edges;
    double from = 0, to = 0;
    // This stays false until the first data-band memo, which seeds from and to. After that they
    // only widen, across every MasterData band on the page.
    bool table = false;
    for (ReportBand &band : page.bands) {
        if (band.kind != BandKind::MasterData)
            continue;
        for (const ReportObject &o : band.objects) {
            if (o.kind != ObjectKind::Memo)
                continue;
            const double l = band.left + o.rect.left(), r = band.left + o.rect.right();
            from = table ? std::min(from, l) : l;
            to = table ? std::max(to, r) : r;
            table = true;
            // The removed columns' own edges are kept as well, so neighbours touching them still
            // count as on an edge.
            edges.push_back(l);
            edges.push_back(r);
            if (showsField(o, dataset, field))
                removed.push_back({l, r});
        }
    }
    // When no data-band memo shows the field, the page is left untouched, including totals in
    // other bands.
    if (removed.empty())
        return;
    const auto isRemovedColumn = [&](double l, double r) {
        return std::any_of(removed.begin(), removed.end(), [&](const Span &s) { return near(s.left, l) && near(s.right, r); });
    };
    const auto onEdge = [&](double x) { return std::any_of(edges.begin(), edges.end(), [&](double e) { return near(e, x); }); };
    for (ReportBand &band : page.bands) {
        // In every band, memos showing the field go. In non-data bands, any object whose left and
        // right match a removed span also goes: headings, lines and shapes over the column.
        std::erase_if(band.objects, [&](const ReportObject &o) {
            return showsField(o, dataset, field) ||
                   (band.kind != BandKind::MasterData && isRemovedColumn(band.left + o.rect.left(), band.left + o.rect.right()));
        });
        for (ReportObject &o : band.objects) {
            const double l = band.left + o.rect.left(), r = band.left + o.rect.right();
            // Only objects with both edges on a column edge are moved. Anything else, such as a
            // title spanning arbitrary positions, keeps its place.
            if (!onEdge(l) || !onEdge(r))
                continue;
            const double nl = squeeze(l, removed, from, to), nr = squeeze(r, removed, from, to);
            o.rect.setLeft(nl - band.left);
            o.rect.setRight(nr - band.left);
        }
    }
}

} // namespace

void removeFieldColumn(ReportTemplate &templ, const QString &dataset, const QString &field)
{
    // Each page is handled on its own, with its own table span and removed columns.
    for (ReportPage &page : templ.pages)
        removeFromPage(page, dataset, field);
}

} // namespace report
