/*
 * Paints a vertical header with fixed-height, unclickable sections. After the default section
 * look, the row returned by currentRow_ gets a mark chosen by state_: a bold asterisk for Insert,
 * an I-beam for Edit, and a filled right-pointing triangle otherwise. currentRow_ is called for
 * every painted section, and state_ only for the current one.
 */
#include "datagridindicator.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

RowIndicator::RowIndicator(CurrentRow currentRow, State state, QWidget *parent)
    : QHeaderView(Qt::Vertical, parent), currentRow_(std::move(currentRow)), state_(std::move(state))
{
    // Fixed heights keep 100,000 rows cheap to lay out.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize RowIndicator::sizeHint() const
{
    // The width is fixed at 14 pixels, and the height is whatever the base header computes.
    return QSize(14, QHeaderView::sizeHint().height());
}

void RowIndicator::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logical);
    painter->restore();
    if (logical != currentRow_())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::ButtonText);
    const QPointF c = QRectF(rect).center();
    switch (state_()) {
    case data::DatasetState::Insert: {
        QFont f = font();
        f.setBold(true);
        painter->setFont(f);
        painter->setPen(ink);
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        break;
    }
    case data::DatasetState::Edit: {
        // A text caret: the row holds typed values.
        painter->setPen(QPen(ink, 1.2));
        // The half-height is half of the row height less 6, capped at 10. A 20-pixel row gives 5,
        // so the stem is 10 pixels with 4-pixel crossbars at each end.
        const qreal h = qMin<qreal>(rect.height() - 6, 10) / 2;
        painter->drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
        painter->drawLine(QPointF(c.x() - 2, c.y() - h), QPointF(c.x() + 2, c.y() - h));
        painter->drawLine(QPointF(c.x() - 2, c.y() + h), QPointF(c.x() + 2, c.y() + h));
        break;
    }
    default: {
        QPainterPath arrow;
        arrow.moveTo(c.x() - 2.5, c.y() - 4);
        arrow.lineTo(c.x() + 2.5, c.y());
        arrow.lineTo(c.x() - 2.5, c.y() + 4);
        arrow.closeSubpath();
        painter->fillPath(arrow, ink);
        break;
    }
    }
    painter->restore();
}

} // namespace ui
