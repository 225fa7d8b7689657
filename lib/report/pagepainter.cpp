/*
 * Paints one prepared page's draw items onto a QPainter in list order, so later items cover
 * earlier ones. Text items get their fill, an optional find marker, the text and then the frame;
 * lines and rectangles are drawn straight from their style's pen and brush. paintText places the
 * item's precomputed lines vertically by the style's alignment, or clips them when they overflow,
 * and paintFrame draws only the chosen sides. The painter's state is saved and restored around
 * each page, so the caller's transform and settings come back unchanged.
 */
#include "pagepainter.h"

#include "reporttemplate.h"

#include <QPainter>

namespace report {

void PagePainter::paint(QPainter &painter, int page, const QSet<int> &highlighted)
{
    // `page` must be a valid index into report_.pages; it is not checked here.
    const PreparedPage &p = report_.pages[size_t(page)];
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (size_t i = 0; i < p.items.size(); ++i) {
        const DrawItem &item = p.items[i];
        const ItemStyle &style = report_.styles[item.style];
        switch (item.kind) {
        case ItemKind::Text:
            if (style.hasFill)
                painter.fillRect(item.rect, QColor::fromRgba(style.fill));
            // The marker goes over the fill but under the text, so the text stays readable; `i` is
            // the item's position in the page's list, which is what `highlighted` holds.
            if (highlighted.contains(int(i)))
                painter.fillRect(item.rect, QColor(255, 230, 0, 160));
            paintText(painter, item);
            paintFrame(painter, item, style);
            break;
        case ItemKind::Line:
            painter.setPen(QPen(QColor::fromRgba(style.frameColor), style.frameWidth, Qt::SolidLine, Qt::SquareCap));
            // The rect's two corners are the line's endpoints, so a horizontal line is a rect of
            // zero height.
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case ItemKind::Rect:
            painter.setPen(style.frameWidth > 0 ? QPen(QColor::fromRgba(style.frameColor), style.frameWidth)
                                                : QPen(Qt::NoPen));
            painter.setBrush(style.hasFill ? QBrush(QColor::fromRgba(style.fill)) : QBrush(Qt::NoBrush));
            painter.drawRect(item.rect);
            // The brush is cleared so it does not carry into later drawRect calls.
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    painter.restore();
}

void PagePainter::paintText(QPainter &painter, const DrawItem &item)
{
    if (item.lines.isEmpty() || item.text.isEmpty())
        return;
    const ItemStyle &style = report_.styles[item.style];
    const QFontMetricsF &fm = metrics_.metrics(item.style);
    const double lineHeight = fm.height();
    // Three lines of height 14 give a block of 42.
    const double block = lineHeight * double(item.lines.size());
    // Lines that do not fit their box start at its top and are cut at its
    // edges, never drawn over what lies beside it.
    const bool overflows = block > item.rect.height() + 0.5;
    double top = item.rect.top() + style.gapY;
    if (overflows) {
        painter.save();
        painter.setClipRect(item.rect, Qt::IntersectClip);
    } else if (VAlign(style.vAlign) == VAlign::Center) {
        // Centring ignores gapY: top 100, height 50 and block 30 give a first-line top of 110.
        top = item.rect.top() + (item.rect.height() - block) / 2;
    } else if (VAlign(style.vAlign) == VAlign::Bottom) {
        top = item.rect.bottom() - style.gapY - block;
    }
    painter.setFont(metrics_.font(item.style));
    painter.setPen(QColor::fromRgba(style.textColor));
    // drawText takes a baseline, so the ascent is added to the top of the line.
    double baseline = top + fm.ascent();
    for (const TextLine &l : item.lines) {
        // A line covering the whole text is drawn without building a substring; a zero-length line
        // draws nothing but still moves the baseline down.
        if (l.length == item.text.size())
            painter.drawText(QPointF(item.rect.left() + l.x, baseline), item.text);
        else if (l.length > 0)
            painter.drawText(QPointF(item.rect.left() + l.x, baseline), item.line(l).toString());
        baseline += lineHeight;
    }
    // Restores only the save made for the clip in the overflow case.
    if (overflows)
        painter.restore();
}

void PagePainter::paintFrame(QPainter &painter, const DrawItem &item, const ItemStyle &style)
{
    if (!style.frameSides)
        return;
    painter.setPen(QPen(QColor::fromRgba(style.frameColor), style.frameWidth, Qt::SolidLine, Qt::SquareCap));
    const QRectF &r = item.rect;
    // With all four sides one drawRect replaces four lines, and the brush is cleared so the frame
    // never fills the box.
    if (style.frameSides == (FrameLeft | FrameRight | FrameTop | FrameBottom)) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
    }
    if (style.frameSides & FrameLeft)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (style.frameSides & FrameRight)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (style.frameSides & FrameTop)
        painter.drawLine(r.topLeft(), r.topRight());
    if (style.frameSides & FrameBottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace report
