/*
 * Lays a report template out into prepared pages. For each template page, Layout compiles every
 * band once: it registers styles, parses memo texts, resolves datasets and fields to indices, and
 * registers aggregates. It then prints the title and page headers, each master band's header, rows
 * and footer, the page footers, and the summary. Each band is first built as a Piece relative to
 * its own top, then placed: it moves whole to a new page or is split across pages. Page numbers
 * are filled in when a piece lands, page counts after the last page, and aggregates accumulate
 * after each data row.
 */
#include "layout.h"

#include "expression.h"
#include "reporterror.h"
#include "reportvalue.h"
#include "textmetrics.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>

namespace report {

namespace {

// Templates write sizes rounded to 0.01 px; a page of rows adds that up.
constexpr double epsilon = 0.5;
// A line whose box is short by a rounding still counts as fitting.
constexpr double lineSlack = 0.02;

// A running result for one aggregate expression; every expression gets its own, even when two of
// them read the same field and band.
struct Aggregate {
    AggregateFunction function = AggregateFunction::Sum;
    int dataset = -1;
    int field = -1;
    const ReportBand *band = nullptr; // the data band whose rows it runs over
    int scale = 0; // of the field: a total over no value still shows its digits
    qint64 count = 0;
    // The sum also serves AVG, which divides it by count only when its value is asked for.
    data::Decimal sum;
    // These hold field values as read and stay null until the first non-null value; compareValues
    // orders them.
    QVariant min, max;

    // Called at creation and after the footer or page footer that shows the result prints.
    void reset()
    {
        count = 0;
        sum = data::Decimal(0, scale);
        min = max = QVariant();
    }
};

// Names are resolved at compile time into dataset and field indices, with -1 where a kind uses
// none; aggregate indexes aggregates_.
struct CompiledSegment {
    Segment::Kind kind = Segment::Kind::Literal;
    QString text;
    int dataset = -1;
    int field = -1;
    Variable variable = Variable::Date;
    int aggregate = -1;
    DisplayFormat format;
};

// style is the index out_.addStyle returned for the object's look.
struct CompiledObject {
    const ReportObject *object = nullptr;
    quint16 style = 0;
    std::vector<CompiledSegment> segments;
    bool page = false;       // waits for its page
    bool totalPages = false; // waits for the page count
};

struct CompiledBand {
    const ReportBand *band = nullptr;
    std::vector<CompiledObject> objects;
    std::vector<int> aggregates; // those that reset after the band prints
};

// The header and footer are the bands directly before and after the master band in template order.
// A dataset of -1 makes the band repeat its own rowCount times.
struct MasterPlan {
    const CompiledBand *data = nullptr;
    const CompiledBand *header = nullptr;
    const CompiledBand *footer = nullptr;
    int dataset = -1;
};

// A memo that shows its page number or the page count: the text of each of
// its parts as it was evaluated in place, so that only those are filled in
// once known (the page when the band lands, the count at the end).
struct Late {
    const CompiledObject *object = nullptr;
    QStringList parts;
};

// One band's items, relative to the band's top, before it finds its page.
struct Piece {
    double height = 0;
    PreparedPage content; // items and their values
    std::vector<Late> late; // parallel to the items; no object when the item is complete
};

// Stored texts may hold tabs and other control characters (older data, pasted
// text): each is shown as a space, so every device and export keeps the words
// around it, and every kind of line end as a line break.
QString drawableText(const QString &text)
{
    // A control character is anything below 0x20 other than '\n', plus DEL.
    const auto isControl = [](QChar c) { return (c.unicode() < 0x20 && c != u'\n') || c.unicode() == 0x7f; };
    // A text with nothing to replace is returned without a copy.
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString out = text;
    // "\r\n" becomes one '\n' first, so that pair does not turn into two breaks.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : out)
        if (c == u'\r')
            c = u'\n';
        else if (isControl(c))
            c = u' ';
    return out;
}

// A memo's parts as one text; a single part is shared, not copied (most
// memos show one field, and its text may be the dataset's own).
QString joinedText(const QStringList &parts)
{
    return parts.size() == 1 ? parts.front() : parts.join(QString());
}

// Two numbers compare as decimals and two dates as date-times. Any other pair, such as a number
// against text, compares as locale-aware strings, whose result may be any negative or positive int
// rather than just -1 or 1.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (auto x = toDecimal(a), y = toDecimal(b); x && y)
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    if (isDateValue(a) && isDateValue(b))
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    return QString::localeAwareCompare(a.toString(), b.toString());
}

// Layout is used once: run() moves out_ away.
class Layout {
public:
    Layout(const ReportTemplate &t, const DatasetLookup &lookup, const QLocale &locale, const QDateTime &now)
        : templ_(t), lookup_(lookup), locale_(locale), now_(now), metrics_(out_.styles)
    {
    }

    PreparedReport run()
    {
        for (const ReportPage &page : templ_.pages)
            runPage(page);
        // The page count is known only after every template page has run, so the deferred parts
        // are filled in last.
        for (Deferred &d : deferred_)
            resolveTotalPages(d);
        return std::move(out_);
    }

private:
    // The page and the item are kept as indices, because out_.pages and each page's items grow
    // while the layout goes on.
    struct Deferred {
        size_t page;
        size_t item;
        Late late;
    };

    QString where(const ReportObject &o) const
    {
        return QStringLiteral("Шаблон \"%1\", объект \"%2\"").arg(templ_.fileName, o.name);
    }

    // Datasets are found case-insensitively. The first use opens a dataset and gives it a row
    // cursor at 0, and later uses reuse its index.
    int datasetIndex(const QString &name, const QString &where)
    {
        for (size_t i = 0; i < datasets_.size(); ++i)
            if (datasets_[i]->userName().compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        // With no lookup function, or when it returns null, the name is reported as unknown.
        ReportDataset *ds = lookup_ ? lookup_(name) : nullptr;
        if (!ds)
            throw ReportError(QStringLiteral("%1: нет набора данных \"%2\"").arg(where, name));
        ds->open();
        datasets_.push_back(ds);
        // rows_ stays parallel to datasets_.
        rows_.push_back(0);
        return int(datasets_.size() - 1);
    }

    int fieldIndex(int dataset, const QString &field, const QString &where)
    {
        const int f = datasets_[size_t(dataset)]->fieldIndex(field);
        if (f < 0)
            throw ReportError(QStringLiteral("%1: в наборе данных \"%2\" нет поля \"%3\"")
                                  .arg(where, datasets_[size_t(dataset)]->userName(), field));
        return f;
    }

    ItemStyle styleOf(const ReportObject &o) const
    {
        ItemStyle s;
        s.fontName = o.font.name;
        s.fontPixels = o.font.pixelSize;
        s.fontStyle = o.font.style;
        s.textColor = o.font.color.rgba();
        s.hAlign = quint8(o.hAlign);
        s.vAlign = quint8(o.vAlign);
        s.wordWrap = o.wordWrap;
        s.gapX = o.gapX;
        s.gapY = o.gapY;
        // Only memos get frame sides; lines and rectangles get 0.
        s.frameSides = quint8(o.kind == ObjectKind::Memo ? o.frame.sides : 0);
        s.frameWidth = o.frame.width;
        s.frameColor = o.frame.color.rgba();
        // An invalid fill colour means no fill, stored as 0.
        s.hasFill = o.fill.isValid();
        s.fill = o.fill.isValid() ? o.fill.rgba() : 0;
        return s;
    }

    // A memo's text comes from one of three sources, in this order: a data binding with both a
    // dataset and a field shows that field in the object's display format; literalText shows the
    // text as written, with brackets untouched; any other text is parsed into segments. Objects
    // that are not memos get no segments.
    CompiledBand compileBand(const ReportBand &band, const std::vector<const ReportBand *> &order)
    {
        CompiledBand cb;
        cb.band = &band;
        for (const ReportObject &o : band.objects) {
            CompiledObject co;
            co.object = &o;
            co.style = out_.addStyle(styleOf(o));
            if (o.kind == ObjectKind::Memo) {
                if (!o.dataField.isEmpty() && !o.dataSetName.isEmpty()) {
                    CompiledSegment seg;
                    seg.kind = Segment::Kind::Field;
                    seg.dataset = datasetIndex(o.dataSetName, where(o));
                    seg.field = fieldIndex(seg.dataset, o.dataField, where(o));
                    seg.format = o.display;
                    co.segments.push_back(seg);
                } else if (o.literalText) {
                    CompiledSegment seg;
                    seg.text = o.text;
                    co.segments.push_back(seg);
                } else {
                    for (const Segment &s : parseMemoText(o.text, where(o)))
                        co.segments.push_back(compileSegment(s, o, band, cb, order));
                }
            }
            // These flags mark the objects whose text is filled in again once their page or the
            // page count is known.
            for (const CompiledSegment &s : co.segments)
                if (s.kind == Segment::Kind::Variable && s.variable == Variable::TotalPages)
                    co.totalPages = true;
                else if (s.kind == Segment::Kind::Variable && s.variable == Variable::Page)
                    co.page = true;
            cb.objects.push_back(std::move(co));
        }
        return cb;
    }

    CompiledSegment compileSegment(const Segment &s, const ReportObject &o, const ReportBand &band, CompiledBand &cb,
                                   const std::vector<const ReportBand *> &order)
    {
        CompiledSegment c;
        c.kind = s.kind;
        c.text = s.text;
        c.variable = s.variable;
        // An inline format after '#' wins; a segment without one uses the object's display format.
        c.format = s.format.kind == FormatKind::Default ? o.display : s.format;
        // COUNT has no dataset, so its dataset and field stay -1.
        if (s.kind == Segment::Kind::Field || (s.kind == Segment::Kind::Aggregate && !s.dataset.isEmpty())) {
            c.dataset = datasetIndex(s.dataset, where(o));
            c.field = fieldIndex(c.dataset, s.field, where(o));
        }
        if (s.kind == Segment::Kind::Aggregate) {
            Aggregate a;
            a.function = s.function;
            a.dataset = c.dataset;
            a.field = c.field;
            if (a.dataset >= 0)
                a.scale = datasets_[size_t(a.dataset)]->fieldScale(a.field);
            a.reset();
            // The band is searched among this template page's MasterData bands by name,
            // case-insensitively. The loop does not break, so the last band with a repeated name
            // wins.
            for (const ReportBand *b : order)
                if (b->kind == BandKind::MasterData && b->name.compare(s.band, Qt::CaseInsensitive) == 0)
                    a.band = b;
            if (!a.band)
                throw ReportError(
                    QStringLiteral("%1: выражение \"[%2]\": нет бэнда данных \"%3\"").arg(where(o), s.text, s.band));
            c.aggregate = int(aggregates_.size());
            aggregates_.push_back(a);
            // Only aggregates in a Footer or PageFooter band reset after their band prints. One
            // placed elsewhere, for example in the summary, runs over every row until the end.
            if (band.kind == BandKind::Footer || band.kind == BandKind::PageFooter)
                cb.aggregates.push_back(c.aggregate);
        }
        return c;
    }

    QVariant fieldValue(int dataset, int field) const
    {
        const ReportDataset *ds = datasets_[size_t(dataset)];
        const int row = rows_[size_t(dataset)];
        // A row past the end gives a null value; with a dataset that has no rows, row 0 already
        // is.
        return row < ds->rowCount() ? ds->value(row, field) : QVariant();
    }

    QVariant aggregateValue(const Aggregate &a) const
    {
        switch (a.function) {
        case AggregateFunction::Count: return a.count;
        case AggregateFunction::Sum: return QVariant::fromValue(a.sum);
        case AggregateFunction::Min: return a.min;
        case AggregateFunction::Max: return a.max;
        case AggregateFunction::Avg: {
            // With no values the average shows the zero sum at the field's scale.
            if (a.count == 0)
                return QVariant::fromValue(a.sum);
            // Two more digits than the values have, rounded half away from zero.
            const data::Decimal wide = a.sum.rescaled(qMin(a.sum.scale() + 2, data::Decimal::maxScale));
            const qint64 q = wide.units() / a.count, r = wide.units() % a.count;
            const qint64 rounded = q + ((r < 0 ? -r : r) * 2 >= a.count ? (wide.units() < 0 ? -1 : 1) : 0);
            return QVariant::fromValue(data::Decimal(rounded, wide.scale()));
        }
        }
        return {};
    }

    // This runs after a data band's row prints, so an aggregate inside that same data band shows
    // the rows before the current one, while its footer sees all rows.
    void accumulate(const ReportBand *band)
    {
        for (Aggregate &a : aggregates_) {
            if (a.band != band)
                continue;
            // COUNT counts rows, including rows whose fields are null.
            if (a.function == AggregateFunction::Count) {
                ++a.count;
                continue;
            }
            const QVariant v = fieldValue(a.dataset, a.field);
            // Null values are skipped by SUM, AVG, MIN and MAX, and do not enter the count AVG
            // divides by.
            if (v.isNull())
                continue;
            if (a.function == AggregateFunction::Sum || a.function == AggregateFunction::Avg) {
                const auto d = toDecimal(v);
                // A value that cannot be read as a decimal stops the report, naming the template,
                // the value and the field.
                if (!d)
                    throw ReportError(QStringLiteral("Шаблон \"%1\": значение \"%2\" поля \"%3\" не число")
                                          .arg(templ_.fileName, v.toString(),
                                               datasets_[size_t(a.dataset)]->fieldNames().value(a.field)));
                a.sum += *d;
            }
            ++a.count;
            if (a.min.isNull() || compareValues(v, a.min) < 0)
                a.min = v;
            if (a.max.isNull() || compareValues(v, a.max) > 0)
                a.max = v;
        }
    }

    // The text of each part of a memo and, when it shows one value alone,
    // that value. The page count is not known before the end: its parts show
    // `totalPages` for now.
    std::pair<QStringList, QVariant> evaluate(const CompiledObject &co, int pageNumber, int line, int totalPages) const
    {
        // A memo of one literal has no value of its own.
        if (co.segments.size() == 1 && co.segments.front().kind == Segment::Kind::Literal)
            return {QStringList{co.segments.front().text}, QVariant()};
        QStringList parts;
        QVariant single;
        for (const CompiledSegment &s : co.segments) {
            QVariant v;
            switch (s.kind) {
            case Segment::Kind::Literal: parts << s.text; continue;
            case Segment::Kind::Field: v = fieldValue(s.dataset, s.field); break;
            case Segment::Kind::Aggregate: v = aggregateValue(aggregates_[size_t(s.aggregate)]); break;
            case Segment::Kind::Variable:
                switch (s.variable) {
                case Variable::Date: v = now_.date(); break;
                case Variable::Time: v = now_.time(); break;
                case Variable::Page: v = pageNumber; break;
                case Variable::TotalPages: v = totalPages; break;
                case Variable::Line: v = line; break;
                }
                break;
            }
            single = v;
            parts << formatValue(v, s.format, locale_);
        }
        // The value is kept only for a memo of a single part. With several parts it is null, and a
        // lone part whose value is null becomes an empty string.
        if (co.segments.size() != 1)
            single = QVariant();
        else if (single.isNull())
            single = QString();
        return {parts, single};
    }

    DrawItem textItem(const CompiledObject &co, const QString &text, const QVariant &value, PreparedPage &page) const
    {
        DrawItem item;
        item.kind = ItemKind::Text;
        item.style = co.style;
        item.rect = co.object->rect;
        item.text = drawableText(text);
        // A string value is replaced by the drawable text, so the stored value and the drawn text
        // agree.
        page.setValue(item, value.metaType().id() == QMetaType::QString ? QVariant(item.text) : value);
        return item;
    }

    // Works in two passes. The first measures each memo's wrapped lines; in a stretched band it
    // also grows the piece to the lowest bottom any stretchable object needs. The second pass,
    // with the final height known, sets MaxHeight objects to reach the band's bottom and
    // ActualHeight objects to their own need, then clips text to each box. For example, a band 20
    // high with a memo at top 5 needing 30 grows to 35, and a MaxHeight item at top 2 gets height
    // 33.
    Piece buildBand(const CompiledBand &cb)
    {
        const ReportBand &band = *cb.band;
        Piece piece;
        piece.height = band.height;
        std::vector<double> needed(cb.objects.size(), 0);
        for (size_t i = 0; i < cb.objects.size(); ++i) {
            const CompiledObject &co = cb.objects[i];
            const ReportObject &o = *co.object;
            DrawItem item;
            Late late;
            if (o.kind == ObjectKind::Memo) {
                // The page passed in is the one open now, and the page count is given that same
                // number for now; emitPiece and resolveTotalPages redo those parts.
                auto [parts, value] = evaluate(co, pageNumber(), line_, pageNumber());
                item = textItem(co, joinedText(parts), value, piece.content);
                if (co.page || co.totalPages)
                    late = {&co, std::move(parts)};
                // The text wraps to the box width less the gap on both sides.
                item.lines = metrics_.breakLines(item.text, co.style, o.rect.width() - 2 * o.gapX);
                needed[i] = metrics_.lineHeight(co.style) * double(item.lines.size()) + 2 * o.gapY;
                if (band.stretched && o.stretch != StretchMode::DontStretch)
                    piece.height = std::max(piece.height, o.rect.top() + needed[i]);
            } else {
                item.kind = o.kind == ObjectKind::Line ? ItemKind::Line : ItemKind::Rect;
                item.style = co.style;
                item.rect = o.rect;
            }
            piece.content.items.push_back(std::move(item));
            // Every item pushes a Late, empty when nothing waits, so piece.late stays parallel to
            // the items.
            piece.late.push_back(std::move(late));
        }
        for (size_t i = 0; i < piece.content.items.size(); ++i) {
            DrawItem &item = piece.content.items[i];
            const ReportObject &o = *cb.objects[i].object;
            if (band.stretched && o.stretch == StretchMode::MaxHeight)
                item.rect.setHeight(piece.height - o.rect.top());
            else if (band.stretched && o.stretch == StretchMode::ActualHeight)
                item.rect.setHeight(needed[i]);
            if (item.kind == ItemKind::Text)
                clipLines(item);
        }
        return piece;
    }

    // Lines that do not fit a box that does not grow are not shown.
    void clipLines(DrawItem &item)
    {
        // At least one line is kept, even when the box is too low for any.
        const qsizetype fit = qMax<qsizetype>(1, linesFitting(item, item.rect.height()));
        if (item.lines.size() > fit)
            item.lines.resize(fit);
    }

    // ---- Pages

    int pageNumber() const { return int(out_.pages.size()); }

    void startPage()
    {
        PreparedPage p;
        // The page size comes from the template in millimetres, converted to pixels.
        p.size = QSizeF(mmToPx(page_->paperWidth), mmToPx(page_->paperHeight));
        out_.pages.push_back(std::move(p));
        y_ = mmToPx(page_->topMargin);
        // With no body band on the page yet, place() splits a band instead of starting another
        // page, which would give it no more room.
        bodyStarted_ = false;
        // The title prints only on the first page started for this template page; the page header
        // prints on every page.
        if (title_ && !titlePrinted_) {
            titlePrinted_ = true;
            // emitPiece sets lastHeight_, so y_ moves down by the height the built band really
            // took.
            emitPiece(buildBand(*title_), y_);
            y_ += lastHeight_;
        }
        if (pageHeader_) {
            emitPiece(buildBand(*pageHeader_), y_);
            y_ += lastHeight_;
        }
        bodyTop_ = y_;
    }

    void endPage()
    {
        if (pageFooter_) {
            Piece piece = buildBand(*pageFooter_);
            // The footer is anchored above the bottom margin by the template band's height, the
            // same height limit() keeps free.
            emitPiece(std::move(piece),
                      mmToPx(page_->paperHeight) - mmToPx(page_->bottomMargin) - pageFooter_->band->height);
            // Page footer aggregates reset after every page, so each page shows its own totals.
            for (int a : pageFooter_->aggregates)
                aggregates_[size_t(a)].reset();
        }
        // The page is finished, so its vectors drop their spare capacity.
        out_.pages.back().items.shrink_to_fit();
        out_.pages.back().values.shrink_to_fit();
    }

    void newPage()
    {
        endPage();
        startPage();
    }

    double limit() const
    {
        // The lowest y a body band may reach: the paper height less the bottom margin and the page
        // footer.
        return mmToPx(page_->paperHeight) - mmToPx(page_->bottomMargin) - (pageFooter_ ? pageFooter_->band->height : 0);
    }

    // A page with nothing but its header on it.
    double freshRoom() const
    {
        // The title is left out because it prints only once, so a later page never carries it.
        return limit() - mmToPx(page_->topMargin) - (pageHeader_ ? pageHeader_->band->height : 0);
    }

    void emitPiece(Piece piece, double top)
    {
        PreparedPage &page = out_.pages.back();
        const double left = mmToPx(page_->leftMargin);
        for (size_t i = 0; i < piece.content.items.size(); ++i) {
            DrawItem &item = piece.content.items[i];
            // Items move from band-relative to page coordinates: the left margin plus the band's
            // left, and `top`.
            item.rect.translate(left + bandLeft_, top);
            // A value index is local to piece.content, so the value is stored again in the page's
            // table.
            if (item.value >= 0)
                page.setValue(item, piece.content.valueOf(item));
            item.text.squeeze();
            item.lines.squeeze();
            if (Late &late = piece.late[i]; late.object) {
                if (late.object->page)
                    fillIn(item, page, late, Variable::Page, pageNumber());
                if (late.object->totalPages)
                    deferred_.push_back({out_.pages.size() - 1, page.items.size(), std::move(late)});
            }
            page.items.push_back(std::move(item));
        }
        lastHeight_ = piece.height;
    }

    // Puts a body band on the page; one that does not fit moves whole to the
    // next page, one taller than a page is split.
    void place(Piece piece, const ReportBand &band)
    {
        bandLeft_ = band.left;
        for (;;) {
            // For example, with a limit of 1000, y_ at 950 and a piece 100 high, the piece does
            // not fit; when the body has started and a fresh page has 900 free, it moves to the
            // next page and fits there.
            if (y_ + piece.height <= limit() + epsilon)
                break;
            if (bodyStarted_ && piece.height <= freshRoom() + epsilon) {
                newPage();
                continue;
            }
            // A piece taller than a fresh page is split at the room left: the first part goes
            // here, and the rest loops again on the next page.
            const double room = limit() - y_;
            // With less than a pixel free, a started page moves on; a page with no body yet places
            // the piece as it is.
            if (room < 1) {
                if (!bodyStarted_)
                    break; // nothing fits anywhere: show it rather than loop
                newPage();
                continue;
            }
            auto [first, rest] = split(std::move(piece), room);
            emitPiece(std::move(first), y_);
            bodyStarted_ = true;
            newPage();
            piece = std::move(rest);
        }
        emitPiece(std::move(piece), y_);
        y_ += lastHeight_;
        bodyStarted_ = true;
        bandLeft_ = 0;
    }

    // The lines of a text item that fit in a box `height` high.
    qsizetype linesFitting(const DrawItem &item, double height)
    {
        const double room = height - 2 * out_.styles[item.style].gapY;
        // lineSlack lets a box short by a rounding hold its line. For example, height 40 with gapY
        // 2 and line height 12 gives 36 / 12 = 3 lines, and 35.8 still gives 3 because 2.983 +
        // 0.02 floors to 3.
        return qMax<qsizetype>(0, qsizetype(std::floor(room / metrics_.lineHeight(item.style) + lineSlack)));
    }

    // Cuts a piece at `cut`: an item across the cut goes on in the second
    // part. A text item keeps in its upper part the lines that fit there and
    // carries the others on; the second part grows where they need more room,
    // and the items that reached the band's bottom grow with it.
    std::pair<Piece, Piece> split(Piece piece, double cut)
    {
        // For example, a piece 300 high cut at 120: an item spanning 100 to 200 becomes an upper
        // part from 100 to 120 in `first` and a part from 0 to 80 in `rest`, whose height is 180.
        Piece first, rest;
        first.height = cut;
        rest.height = piece.height - cut;
        auto keep = [](Piece &to, const Piece &from, DrawItem item, Late late) {
            if (item.value >= 0)
                to.content.setValue(item, from.content.valueOf(item));
            to.content.items.push_back(std::move(item));
            to.late.push_back(std::move(late));
        };
        std::vector<bool> reachesBottom;
        for (size_t i = 0; i < piece.content.items.size(); ++i) {
            DrawItem &item = piece.content.items[i];
            const QRectF r = item.rect;
            if (r.bottom() <= cut + epsilon) {
                keep(first, piece, std::move(item), std::move(piece.late[i]));
                continue;
            }
            // A flag is pushed only for items that go to `rest`, one each, so the flags stay
            // parallel to rest's items.
            reachesBottom.push_back(r.bottom() >= piece.height - epsilon);
            if (r.top() >= cut - epsilon) {
                item.rect.translate(0, -cut);
                keep(rest, piece, std::move(item), std::move(piece.late[i]));
                continue;
            }
            DrawItem upper = item;
            upper.rect.setBottom(cut);
            item.rect = QRectF(r.left(), 0, r.width(), r.bottom() - cut);
            item.continued = true;
            if (item.kind == ItemKind::Text) {
                // The upper part keeps as many lines as its shortened box holds, and the lower
                // part carries the remaining ones.
                const qsizetype k = qMin(linesFitting(upper, upper.rect.height()), item.lines.size());
                upper.lines = item.lines.mid(0, k);
                item.lines = item.lines.mid(k);
                if (!item.lines.isEmpty()) {
                    const double needed = metrics_.lineHeight(item.style) * double(item.lines.size()) +
                                          2 * out_.styles[item.style].gapY;
                    // The carried lines may need more than the remainder, so `rest` and the item
                    // grow to fit them.
                    rest.height = std::max(rest.height, needed);
                    item.rect.setHeight(std::max(item.rect.height(), needed));
                }
                // Each part draws its own lines; the first keeps the value, so
                // exports write it once, typed.
                item.value = DrawItem::noValue;
            }
            keep(first, piece, std::move(upper), {});
            keep(rest, piece, std::move(item), {});
        }
        // Items that reached the original bottom stretch to the height of `rest`, which may have
        // grown.
        for (size_t i = 0; i < rest.content.items.size(); ++i)
            if (reachesBottom[i])
                rest.content.items[i].rect.setBottom(rest.height);
        return {std::move(first), std::move(rest)};
    }

    // Fills in the parts that show `variable`; the others keep what they showed.
    void fillIn(DrawItem &item, PreparedPage &page, Late &late, Variable variable, int value)
    {
        // Only the parts showing `variable` are formatted again; the others keep the text
        // evaluated when the band was built.
        const CompiledObject &co = *late.object;
        for (size_t i = 0; i < co.segments.size(); ++i)
            if (co.segments[i].kind == Segment::Kind::Variable && co.segments[i].variable == variable)
                late.parts[qsizetype(i)] = formatValue(value, co.segments[i].format, locale_);
        item.text = drawableText(joinedText(late.parts));
        if (item.value >= 0)
            page.values[size_t(item.value)] = value; // the variable alone
        // The new text may wrap differently, so the lines are broken again and clipped to the box.
        item.lines = metrics_.breakLines(item.text, item.style, item.rect.width() - 2 * co.object->gapX);
        clipLines(item);
    }

    void resolveTotalPages(Deferred &d)
    {
        // The count is every page in the report, across all template pages.
        fillIn(out_.pages[d.page].items[d.item], out_.pages[d.page], d.late, Variable::TotalPages, int(out_.pages.size()));
    }

    // ---- One template page

    void runPage(const ReportPage &page)
    {
        page_ = &page;
        std::vector<const ReportBand *> order;
        for (const ReportBand &b : page.bands)
            order.push_back(&b);
        auto &compiled = compiled_;
        // compiled_ is keyed by band pointer; emplace leaves a band that is already compiled as it
        // is.
        for (const ReportBand *b : order)
            compiled.emplace(b, compileBand(*b, order));
        // The first band of a kind in template order wins.
        auto first = [&](BandKind kind) -> const CompiledBand * {
            for (const ReportBand *b : order)
                if (b->kind == kind)
                    return &compiled.at(b);
            return nullptr;
        };
        title_ = first(BandKind::ReportTitle);
        pageHeader_ = first(BandKind::PageHeader);
        pageFooter_ = first(BandKind::PageFooter);
        const CompiledBand *summary = first(BandKind::ReportSummary);
        titlePrinted_ = false;
        // The report's title comes from the first template page that yields a non-empty one.
        if (out_.title.isEmpty())
            out_.title = titleText();

        std::vector<MasterPlan> masters;
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i]->kind != BandKind::MasterData)
                continue;
            MasterPlan m;
            m.data = &compiled.at(order[i]);
            // A header or footer belongs to a master band only when it is directly adjacent to it.
            if (i > 0 && order[i - 1]->kind == BandKind::Header)
                m.header = &compiled.at(order[i - 1]);
            if (i + 1 < order.size() && order[i + 1]->kind == BandKind::Footer)
                m.footer = &compiled.at(order[i + 1]);
            if (!order[i]->dataSetName.isEmpty())
                m.dataset = datasetIndex(order[i]->dataSetName,
                                         QStringLiteral("Шаблон \"%1\", бэнд \"%2\"").arg(templ_.fileName, order[i]->name));
            masters.push_back(m);
        }

        // Each template page opens a new output page; the summary follows all master bands and
        // ends that page.
        startPage();
        for (const MasterPlan &m : masters)
            runMaster(m);
        if (summary)
            place(buildBand(*summary), *summary->band);
        endPage();
    }

    QString titleText() const
    {
        // The first title object with a single non-blank literal gives the title, with its spacing
        // simplified. Failing that, the template's file name is used without its last suffix, so
        // "sales.v2.frx" gives "sales.v2".
        if (title_)
            for (const CompiledObject &co : title_->objects)
                if (co.segments.size() == 1 && co.segments.front().kind == Segment::Kind::Literal &&
                    !co.segments.front().text.trimmed().isEmpty())
                    return co.segments.front().text.simplified();
        return QFileInfo(templ_.fileName).completeBaseName();
    }

    void runMaster(const MasterPlan &m)
    {
        const int rows = m.dataset >= 0 ? datasets_[size_t(m.dataset)]->rowCount() : m.data->band->rowCount;
        // The header prints even when there are no rows; the footer does not.
        if (m.header)
            place(buildBand(*m.header), *m.header->band);
        for (int row = 0; row < rows; ++row) {
            if (m.dataset >= 0)
                rows_[size_t(m.dataset)] = row;
            // Line# counts rows from 1.
            line_ = row + 1;
            place(buildBand(*m.data), *m.data->band);
            accumulate(m.data->band);
        }
        if (m.footer && rows > 0) {
            place(buildBand(*m.footer), *m.footer->band);
            // Footer aggregates reset, so the next pass over the band starts from zero.
            for (int a : m.footer->aggregates)
                aggregates_[size_t(a)].reset();
        }
    }

    const ReportTemplate &templ_;
    const DatasetLookup &lookup_;
    QLocale locale_;
    QDateTime now_;
    PreparedReport out_;
    TextMetrics metrics_;
    std::vector<ReportDataset *> datasets_;
    std::vector<int> rows_; // the row each dataset's fields read
    std::vector<Aggregate> aggregates_;
    std::vector<Deferred> deferred_;
    std::map<const ReportBand *, CompiledBand> compiled_; // node-based: pointers into it stay valid
    const ReportPage *page_ = nullptr;
    const CompiledBand *title_ = nullptr;
    const CompiledBand *pageHeader_ = nullptr;
    const CompiledBand *pageFooter_ = nullptr;
    bool titlePrinted_ = false;
    bool bodyStarted_ = false;
    // The next free y on the current page, in pixels.
    double y_ = 0;
    double bodyTop_ = 0;
    double lastHeight_ = 0;
    double bandLeft_ = 0;
    int line_ = 0;
};

} // namespace

PreparedReport layoutReport(const ReportTemplate &templ, const DatasetLookup &datasets, const QLocale &locale,
                            const QDateTime &now)
{
    // Each call runs a fresh Layout, so no state carries over from one report to the next.
    return Layout(templ, datasets, locale, now).run();
}

} // namespace report
