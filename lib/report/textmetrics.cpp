#include "textmetrics.h"

#include "reporttemplate.h"

#include <QTextLayout>

namespace report {

QFont styleFont(const ItemStyle &style)
{
    QFont f(style.fontName);
    f.setPixelSize(qMax(1, qRound(style.fontPixels)));
    f.setBold(style.fontStyle & FontBold);
    f.setItalic(style.fontStyle & FontItalic);
    f.setUnderline(style.fontStyle & FontUnderline);
    f.setStrikeOut(style.fontStyle & FontStrikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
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
    auto place = [&](qsizetype start, qsizetype length, double advance) {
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
