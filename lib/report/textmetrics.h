#pragma once

#include "prepared.h"

#include <QFont>
#include <QFontMetricsF>
#include <memory>
#include <vector>

namespace report {

// The font of a style: its pixel size at 96 dpi, without hinting, so that
// measuring and painting agree on every device.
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
    // broken at word boundaries when the style wraps, and at line breaks;
    // each line placed by the style's alignment.
    QList<TextLine> breakLines(const QString &text, quint16 style, double width);

private:
    struct Entry {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
    };
    Entry &entry(quint16 style);

    const std::vector<ItemStyle> &styles_;
    std::vector<Entry> entries_;
};

} // namespace report
