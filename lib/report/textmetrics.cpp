#include "textmetrics.h"

#include "reporttemplate.h"

#include <QTextBoundaryFinder>

namespace report {

namespace {

// Latin, Greek and Cyrillic: one glyph per character, no shaping.
constexpr char16_t simpleLimit = 0x0530;

bool isSimple(QChar c)
{
    return c.unicode() < simpleLimit && c.category() != QChar::Mark_NonSpacing &&
           c.category() != QChar::Mark_SpacingCombining && c.category() != QChar::Mark_Enclosing;
}

// A space a line may end at; no-break spaces (grouped thousands) hold their neighbours together.
bool isBreakSpace(QChar c)
{
    return c.isSpace() && c != QChar::Nbsp && c.unicode() != 0x2007 && c.unicode() != 0x202f;
}

} // namespace

QFont styleFont(const ItemStyle &style)
{
    QFont f(style.fontName);
    f.setPixelSize(qMax(1, qRound(style.fontPixels)));
    f.setBold(style.fontStyle & FontBold);
    f.setItalic(style.fontStyle & FontItalic);
    f.setUnderline(style.fontStyle & FontUnderline);
    f.setStrikeOut(style.fontStyle & FontStrikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

TextMetrics::Entry &TextMetrics::entry(quint16 style)
{
    if (entries_.size() <= style)
        entries_.resize(size_t(style) + 1);
    Entry &e = entries_[style];
    if (!e.metrics) {
        e.font = styleFont(styles_[style]);
        e.metrics = std::make_unique<QFontMetricsF>(e.font);
        e.advances.assign(simpleLimit, -1.0f);
    }
    return e;
}

const QFont &TextMetrics::font(quint16 style) { return entry(style).font; }
const QFontMetricsF &TextMetrics::metrics(quint16 style) { return *entry(style).metrics; }

QList<TextLine> TextMetrics::breakLines(const QString &text, quint16 style, double width)
{
    const ItemStyle &s = styles_[style];
    Entry &e = entry(style);
    QList<TextLine> lines;
    const auto place = [&](qsizetype start, qsizetype length, double advance) {
        TextLine l;
        l.start = qint32(start);
        l.length = qint32(length);
        switch (HAlign(s.hAlign)) {
        case HAlign::Center: l.x = float(s.gapX + (width - advance) / 2); break;
        case HAlign::Right: l.x = float(s.gapX + width - advance); break;
        default: l.x = float(s.gapX);
        }
        lines.append(l);
    };
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        breakParagraph(text, start, end, e, s.wordWrap ? width : -1, 2 * s.gapX, place);
        start = end + 1;
    }
    return lines;
}

double TextMetrics::advance(const QString &text, qsizetype from, qsizetype to, Entry &e)
{
    double w = 0;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (!isSimple(c))
            return e.metrics->horizontalAdvance(text.mid(from, to - from));
        float &a = e.advances[c.unicode()];
        if (a < 0)
            a = float(e.metrics->horizontalAdvance(c));
        w += a;
    }
    return w;
}

// Greedy, by words: a line ends at the last space (dropped there) or hyphen
// before the word that does not fit. A word alone on its line may take the
// box's gaps as well; it is broken inside, between its letters, only when it
// is wider than the whole box. A width < 0 never wraps.
void TextMetrics::breakParagraph(const QString &text, qsizetype start, qsizetype end, Entry &e, double width,
                                 double gaps, const Place &place)
{
    const auto fits = [width](double w) { return w <= width + 0.01; };
    const auto fitsBox = [width, gaps](double w) { return w <= width + gaps + 0.01; };
    qsizetype stop = end; // trailing spaces take no room
    while (stop > start && isBreakSpace(text.at(stop - 1)))
        --stop;
    const double whole = advance(text, start, stop, e);
    if (width < 0 || fits(whole)) {
        place(start, stop - start, whole);
        return;
    }
    qsizetype lineStart = start, lineEnd = start;
    double lineWidth = 0;
    bool empty = true, first = true;
    for (qsizetype i = start; i < stop;) {
        qsizetype wordStart = i;
        while (isBreakSpace(text.at(wordStart)))
            ++wordStart;
        qsizetype wordEnd = wordStart;
        while (wordEnd < stop && !isBreakSpace(text.at(wordEnd))) {
            ++wordEnd;
            if (text.at(wordEnd - 1) == u'-' && wordEnd - 1 > wordStart && wordEnd < stop && !isBreakSpace(text.at(wordEnd)))
                break; // a line may end after a hyphen inside a word
        }
        const double gap = advance(text, i, wordStart, e);
        const double word = advance(text, wordStart, wordEnd, e);
        if (!empty && fits(lineWidth + gap + word)) {
            lineEnd = wordEnd;
            lineWidth += gap + word;
            i = wordEnd;
            continue;
        }
        if (!empty) {
            place(lineStart, lineEnd - lineStart, lineWidth);
            empty = true;
            first = false;
        }
        // The word begins a line; a paragraph's first line keeps its indent when both fit.
        lineStart = first && fits(gap + word) ? i : wordStart;
        lineWidth = lineStart == i ? gap + word : word;
        lineEnd = wordEnd;
        empty = false;
        if (!fitsBox(lineWidth)) {
            // Alone wider than the line: whole letters (with their marks) as many as fit.
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text.constData() + wordStart, wordEnd - wordStart);
            qsizetype from = wordStart;
            qsizetype last = from; // the end of the letters that fit so far
            for (qsizetype b = letters.toNextBoundary(); b > 0; b = letters.toNextBoundary()) {
                const qsizetype at = wordStart + b;
                if (last > from && !fits(advance(text, from, at, e))) {
                    place(from, last - from, advance(text, from, last, e));
                    first = false;
                    from = last;
                }
                last = at;
            }
            lineStart = from;
            lineWidth = advance(text, from, wordEnd, e);
        }
        i = wordEnd;
    }
    if (!empty)
        place(lineStart, lineEnd - lineStart, lineWidth);
}

} // namespace report
