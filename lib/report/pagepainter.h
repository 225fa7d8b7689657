#pragma once

#include "prepared.h"
#include "textmetrics.h"

#include <QSet>

class QPainter;

namespace report {

// Paints prepared pages: the one painter behind the preview, printing and
// PDF, so all three show the same thing. The painter it is given must map one
// unit to one pixel at 96 dpi, with the paper's top-left corner at (0, 0).
class PagePainter {
public:
    explicit PagePainter(const PreparedReport &report) : report_(report), metrics_(report.styles) {}

    // Items listed in `highlighted` (find hits) get a marker behind them.
    void paint(QPainter &painter, int page, const QSet<int> &highlighted = {});

    // The scale that maps pixels at 96 dpi onto a device of `dpi`.
    static double scaleFor(double dpi) { return dpi / 96.0; }

private:
    void paintText(QPainter &painter, const DrawItem &item);
    void paintFrame(QPainter &painter, const DrawItem &item, const ItemStyle &style);

    const PreparedReport &report_;
    TextMetrics metrics_;
};

} // namespace report
