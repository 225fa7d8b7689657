#pragma once

#include "prepared.h"

#include <QFont>
#include <QFontMetricsF>
#include <functional>
#include <memory>
#include <vector>

namespace report {

// The font of a style: its pixel size at 96 dpi, without hinting and without
// kerning or ligatures where the script does not need them, so that a line's
// width is the sum of its characters' advances and measuring and painting
// agree on every device.
QFont styleFont(const ItemStyle &style);

// Measures and breaks text the same way for layout and painting; keeps one
// font and its metrics per style.
class TextMetrics {
public:
    explicit TextMetrics(const std::vector<ItemStyle> &styles) : styles_(styles) {}

    const QFont &font(quint16 style);
    const QFontMetricsF &metrics(quint16 style);
    double lineHeight(quint16 style) { return metrics(style).height(); }

    // The lines of `text` in a box `width` wide (gaps already taken off),
    // broken at spaces and hyphens when the style wraps (inside a word only
    // when it alone is wider than the box, gaps included), and at line
    // breaks; each line placed by the style's alignment.
    QList<TextLine> breakLines(const QString &text, quint16 style, double width);

private:
    struct Entry {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        std::vector<float> advances; // by character below simpleLimit; < 0: not measured yet
    };
    Entry &entry(quint16 style);
    // The width of text[from, to): by the characters' advances in simple
    // scripts, by the font's own layout otherwise.
    double advance(const QString &text, qsizetype from, qsizetype to, Entry &e);
    using Place = std::function<void(qsizetype start, qsizetype length, double advance)>;
    void breakParagraph(const QString &text, qsizetype start, qsizetype end, Entry &e, double width, double gaps,
                        const Place &place);

    const std::vector<ItemStyle> &styles_;
    std::vector<Entry> entries_;
};

} // namespace report
