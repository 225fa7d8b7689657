#include "textmetrics.h"

#include "reporttemplate.h"

#include <QTextLayout>

namespace report {

namespace {

// Latin, Greek and Cyrillic: one glyph per character, no shaping.
constexpr char16_t simpleLimit = 0x0530;

bool isSimple(QChar c)
{
    return c.unicode() < simpleLimit && c.category() != QChar::Mark_NonSpacing &&
           c.category() != QChar::Mark_SpacingCombining && c.category() != QChar::Mark_Enclosing;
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
    const QFontMetricsF &fm = metrics(style);
    QList<TextLine> lines;
    const std::function<void(qsizetype, qsizetype, double)> place = [&](qsizetype start, qsizetype length, double advance) {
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
        if (breakSimple(text, start, end, entry(style), s.wordWrap ? width : -1, place)) {
            start = end + 1;
            continue;
        }
        const QString paragraph = text.mid(start, end - start);
        const double advance = fm.horizontalAdvance(paragraph);
        if (!s.wordWrap || advance <= width) {
            place(start, end - start, advance);
        } else {
            QTextLayout layout(paragraph, font(style));
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // Spaces at the break belong to neither line's look.
                qsizetype from = line.textStart(), length = line.textLength();
                while (length > 0 && paragraph.at(from + length - 1).isSpace())
                    --length;
                place(start + from, length, line.naturalTextWidth());
            }
            layout.endLayout();
        }
        start = end + 1;
    }
    return lines;
}

} // namespace report

namespace report {

// Greedy: a line ends at the last space or hyphen that still fits; a word
// wider than the line is cut where the line is full. A width < 0 never wraps.
bool TextMetrics::breakSimple(const QString &text, qsizetype start, qsizetype end, Entry &e, double width,
                              const std::function<void(qsizetype, qsizetype, double)> &place)
{
    const QChar *chars = text.constData();
    for (qsizetype i = start; i < end; ++i)
        if (!isSimple(chars[i]))
            return false;
    auto advance = [&](QChar c) {
        float &a = e.advances[c.unicode()];
        if (a < 0)
            a = float(e.metrics->horizontalAdvance(c));
        return double(a);
    };
    qsizetype lineStart = start;
    while (true) {
        double w = 0;
        qsizetype i = lineStart;
        qsizetype breakAt = -1;  // the line's end at the last break opportunity
        double breakWidth = 0;
        for (; i < end; ++i) {
            const double a = advance(chars[i]);
            if (width >= 0 && w + a > width + 0.01 && !chars[i].isSpace()) {
                break;
            }
            w += a;
            if (chars[i].isSpace()) {
                breakAt = i; // the spaces are dropped at the break
                breakWidth = w - a;
            } else if (chars[i] == u'-' && i + 1 < end) {
                breakAt = i + 1;
                breakWidth = w;
            }
        }
        if (i >= end) {
            // Trailing spaces take no room on the last line.
            qsizetype last = end;
            while (last > lineStart && chars[last - 1].isSpace()) {
                w -= advance(chars[last - 1]);
                --last;
            }
            place(lineStart, last - lineStart, w);
            return true;
        }
        qsizetype lineEnd = breakAt > lineStart ? breakAt : qMax(i, lineStart + 1);
        double lineWidth = breakAt > lineStart ? breakWidth : w;
        if (breakAt <= lineStart && i == lineStart) // one character wider than the line
            lineWidth = advance(chars[i]);
        while (lineEnd > lineStart && chars[lineEnd - 1].isSpace()) {
            lineWidth -= advance(chars[lineEnd - 1]);
            --lineEnd;
        }
        place(lineStart, lineEnd - lineStart, lineWidth);
        lineStart = lineEnd;
        while (lineStart < end && chars[lineStart].isSpace())
            ++lineStart;
        if (lineStart >= end)
            return true;
    }
}

} // namespace report
