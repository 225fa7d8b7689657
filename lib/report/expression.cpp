/*
 * Reads the bracketed expressions in a memo's text. parseMemoText walks the text, gathers the
 * characters outside brackets into literal segments, and hands each bracket's contents to a
 * one-use recursive-descent Parser that yields exactly one Segment. That segment is a field
 * reference dataset.field (the field may be quoted), a variable, or an aggregate such as
 * SUM(dataset.field, band) or COUNT(band), optionally followed by '#' and an inline format. Unread
 * input or an unknown name raises ReportError naming `where` and the expression.
 */
#include "expression.h"

#include "reporterror.h"
#include "reportvalue.h"

namespace report {

namespace {

// The cursor i_ only moves forward and is never reset, so each instance parses one expression.
class Parser {
public:
    Parser(const QString &expr, const QString &where) : s_(expr), where_(where) {}

    Segment parse()
    {
        Segment seg;
        // The segment keeps the whole expression for error messages.
        seg.text = s_;
        term(seg);
        skipSpace();
        // Everything after a '#' that identifier() did not take goes to parseInlineFormat, and the
        // cursor jumps to the end, so the format always closes the expression.
        if (peek() == u'#') {
            ++i_;
            seg.format = parseInlineFormat(s_.mid(i_));
            i_ = s_.size();
        }
        skipSpace();
        // Leftover text other than spaces fails; for example, "Data.A B" stops after "Data.A".
        if (i_ < s_.size())
            fail();
        return seg;
    }

private:
    [[noreturn]] void fail() const
    {
        throw ReportError(QStringLiteral("%1: выражение \"[%2]\" не распознано").arg(where_, s_));
    }

    // At the end this returns a null QChar, which matches none of the characters the parser tests
    // for.
    QChar peek() const { return i_ < s_.size() ? s_.at(i_) : QChar(); }
    void skipSpace()
    {
        while (i_ < s_.size() && s_.at(i_).isSpace())
            ++i_;
    }
    void expect(QChar c)
    {
        skipSpace();
        if (peek() != c)
            fail();
        ++i_;
    }
    QString identifier()
    {
        skipSpace();
        const qsizetype start = i_;
        // A name is letters, digits and '_', plus one '#' directly after them, so "Page#" reads as
        // a single name.
        while (i_ < s_.size() && (s_.at(i_).isLetterOrNumber() || s_.at(i_) == u'_'))
            ++i_;
        if (i_ < s_.size() && s_.at(i_) == u'#')
            ++i_; // Page#, TotalPages#, Line#
        // An empty name fails, as in "<>" or "(x)".
        if (start == i_)
            fail();
        return s_.mid(start, i_ - start);
    }

    // "<...>" forces a reference. Otherwise a name followed by '(' is an aggregate, and any other
    // name is read again as a reference after the cursor is rewound to `save`.
    void term(Segment &seg)
    {
        skipSpace();
        if (peek() == u'<') {
            ++i_;
            reference(seg);
            expect(u'>');
            return;
        }
        const qsizetype save = i_;
        const QString name = identifier();
        skipSpace();
        if (peek() == u'(') {
            ++i_;
            aggregate(seg, name);
            return;
        }
        i_ = save;
        reference(seg);
    }

    void reference(Segment &seg)
    {
        const QString name = identifier();
        if (peek() == u'.') {
            ++i_;
            seg.kind = Segment::Kind::Field;
            seg.dataset = name;
            // A quoted field may hold any character but '"', as in Orders."Unit price"; nothing
            // escapes a quote.
            if (peek() == u'"') {
                const qsizetype end = s_.indexOf(u'"', i_ + 1);
                if (end < 0)
                    fail();
                seg.field = s_.mid(i_ + 1, end - i_ - 1);
                i_ = end + 1;
            } else {
                seg.field = identifier();
            }
            // An empty quoted field such as Orders."" fails here.
            if (seg.field.isEmpty())
                fail();
            return;
        }
        // The names are compared case-insensitively, so "page#" and "DATE" both match.
        static const std::pair<const char *, Variable> variables[] = {
            {"Date", Variable::Date},          {"Time", Variable::Time}, {"Page#", Variable::Page},
            {"TotalPages#", Variable::TotalPages}, {"Line#", Variable::Line},
        };
        for (const auto &[text, v] : variables)
            if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
                seg.kind = Segment::Kind::Variable;
                seg.variable = v;
                return;
            }
        // A bare name that is not a variable fails, because a field needs its dataset.
        fail();
    }

    void aggregate(Segment &seg, const QString &name)
    {
        static const std::pair<const char *, AggregateFunction> functions[] = {
            {"SUM", AggregateFunction::Sum}, {"COUNT", AggregateFunction::Count}, {"MIN", AggregateFunction::Min},
            {"MAX", AggregateFunction::Max}, {"AVG", AggregateFunction::Avg},
        };
        bool known = false;
        // The loop does not stop at a match; the names are distinct, so at most one of them
        // matches.
        for (const auto &[text, f] : functions)
            if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
                seg.function = f;
                known = true;
            }
        if (!known)
            fail();
        seg.kind = Segment::Kind::Aggregate;
        // COUNT takes only the band, as in COUNT(Data1). The other functions take a field first,
        // as in SUM(Orders.Amount, Data1). A value that is a variable or another aggregate fails.
        if (seg.function != AggregateFunction::Count) {
            Segment value;
            term(value);
            if (value.kind != Segment::Kind::Field)
                fail();
            seg.dataset = value.dataset;
            seg.field = value.field;
            expect(u',');
        }
        // Only the band's name is read here; the layout looks up the band itself.
        seg.band = identifier();
        expect(u')');
    }

    QString s_;
    QString where_;
    qsizetype i_ = 0;
};

} // namespace

// Characters outside brackets collect in `literal` until a '[' or the end of the text flushes them
// into a segment.
std::vector<Segment> parseMemoText(const QString &text, const QString &where)
{
    std::vector<Segment> out;
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'[') {
            literal += text.at(i);
            continue;
        }
        // Brackets do not nest: the first ']' ends the expression, and a literal '[' cannot be
        // written. A ']' with no '[' before it stays in the literal.
        const qsizetype end = text.indexOf(u']', i + 1);
        if (end < 0)
            throw ReportError(QStringLiteral("%1: нет закрывающей скобки \"]\" в тексте \"%2\"").arg(where, text));
        // The pending literal goes out before the expression, so the segments keep the order of
        // the text.
        if (!literal.isEmpty()) {
            Segment lit;
            lit.text = literal;
            out.push_back(std::move(lit));
            literal.clear();
        }
        out.push_back(Parser(text.mid(i + 1, end - i - 1), where).parse());
        // The loop's ++i resumes after ']'. For example, "Total: [SUM(T.A, D)] rub" yields the
        // literal "Total: ", an Aggregate, and the literal " rub".
        i = end;
    }
    if (!literal.isEmpty()) {
        Segment lit;
        lit.text = literal;
        out.push_back(std::move(lit));
    }
    return out;
}

} // namespace report
