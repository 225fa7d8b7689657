#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace ui {

enum class FooterKind { None, Text, RowCount };

// One column of a data grid as the caller declares it.
struct GridColumn {
    QString field{};
    QString title{};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    int width = -1;    // designed width before stretching; -1: the platform default
    int minWidth = 0;
    int maxWidth = 0;  // 0: no limit
    bool bold = false;
    QString displayFormat{}; // date-times; empty: the locale's short format
    bool sortable = true;
    bool filterList = false; // the filter drops down the column's distinct values
    bool tooltip = false;    // a clipped cell shows its whole text as a tooltip
    FooterKind footer = FooterKind::None;
    QString footerText{};    // for FooterKind::Text
    bool footerBold = false;
    bool visible = true;
    bool stretch = true;     // false: keeps its width when the grid stretches the others

    static constexpr int defaultWidth = 64;
    int designedWidth() const { return width > 0 ? width : defaultWidth; }
};

// What one cell is painted with; the grid fills in its own look before the
// caller's callback changes it.
struct CellParams {
    QColor background;
    QColor foreground;
    QFont font;
    // What the colours mean, in words, for assistive technology.
    QString description{};
};

} // namespace ui
