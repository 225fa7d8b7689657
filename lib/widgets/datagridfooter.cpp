/*
 * Paints a summary row lined up with a header's sections and describes its cells for assistive
 * technology. Column definitions come from the proxy's source model, and a RowCount cell shows the
 * proxy's row count, so it follows filtering. Header resizes and moves and proxy layout changes
 * trigger a repaint. Resets, inserts and removals also send an accessibility name-changed event.
 * setContentOffset shifts every cell by the given number of pixels.
 */
#include "datagridfooter.h"

#include "datagridmodel.h"
#include "datagridproxy.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace ui {

GridFooter::GridFooter(QHeaderView *header, const GridProxy *rows, QWidget *parent)
    : QWidget(parent), header_(header), rows_(rows), color_(palette().color(QPalette::Window))
{
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(rows, &QAbstractItemModel::modelReset, this, &GridFooter::rowsChanged);
    connect(rows, &QAbstractItemModel::layoutChanged, this, qOverload<>(&QWidget::update));
    connect(rows, &QAbstractItemModel::rowsInserted, this, &GridFooter::rowsChanged);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &GridFooter::rowsChanged);
}

// The shown-row count is read out again when it changes.
void GridFooter::rowsChanged()
{
    update();
    // The accessibility event is built only when an assistive client is active.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void GridFooter::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void GridFooter::setContentOffset(int x)
{
    if (offset_ == x)
        return;
    offset_ = x;
    update();
}

QString GridFooter::cellText(int logical) const
{
    const DatasetModel *model = rows_->source();
    // A column beyond the source model's columns has no footer text.
    if (logical < 0 || logical >= model->columns().size())
        return {};
    const GridColumn &column = model->column(logical);
    switch (column.footer) {
    case FooterKind::Text:
        return column.footerText;
    case FooterKind::RowCount:
        // The proxy's count is used, not the source's, so it counts only the rows currently shown.
        return QString::number(rows_->rowCount());
    default:
        return {};
    }
}

int GridFooter::columnCount() const
{
    return int(rows_->source()->columns().size());
}

QString GridFooter::columnTitle(int logical) const
{
    return logical >= 0 && logical < columnCount() ? rows_->source()->column(logical).title : QString();
}

QList<int> GridFooter::spokenColumns() const
{
    QList<int> columns;
    // Walking visual positions gives on-screen order; hidden columns and columns with
    // FooterKind::None are skipped.
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (logical >= 0 && logical < columnCount() && !header_->isSectionHidden(logical)
            && rows_->source()->column(logical).footer != FooterKind::None)
            columns << logical;
    }
    return columns;
}

QRect GridFooter::cellRect(int logical) const
{
    if (logical < 0 || logical >= header_->count() || header_->isSectionHidden(logical))
        return {};
    // For example, offset 14 and a section at viewport x 100, 80 wide, in a 30-pixel footer give
    // QRect(114, 1, 80, 29), clipped to the widget. A section scrolled fully off gives an empty
    // rect.
    return QRect(offset_ + header_->sectionViewportPosition(logical), 1, header_->sectionSize(logical), height() - 1)
        .intersected(rect());
}

QSize GridFooter::sizeHint() const
{
    // The height is one text line plus 8 pixels of padding; the width is only nominal.
    return QSize(100, fontMetrics().height() + 8);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), color_);
    QStyleOptionViewItem option;
    option.initFrom(this);
    const QColor line = QColor::fromRgba(
        QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    p.setPen(line);
    p.drawLine(0, 0, width() - 1, 0);
    // Clipping from offset_ keeps cells scrolled to the left from painting over the area before
    // the header's first pixel.
    p.setClipRect(QRect(offset_, 0, width() - offset_, height()));
    for (int logical = 0; logical < header_->count(); ++logical) {
        if (header_->isSectionHidden(logical))
            continue;
        const QRect cell(offset_ + header_->sectionViewportPosition(logical), 1, header_->sectionSize(logical),
                         height() - 1);
        // Cells wholly outside the widget are neither lined nor labelled.
        if (cell.right() < 0 || cell.left() > width())
            continue;
        p.setPen(line);
        p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        const QString text = cellText(logical);
        if (text.isEmpty())
            continue;
        const GridColumn &column = rows_->source()->column(logical);
        QFont f = font();
        f.setBold(column.footerBold);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        // There is 4 pixels of padding on the left and 5 on the right, one of which is the grid
        // line. Text takes the column's horizontal alignment, is always vertically centred, and is
        // elided when too wide.
        const QRect inner = cell.adjusted(4, 0, -5, 0);
        const Qt::Alignment align = (column.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        p.drawText(inner, int(align), QFontMetrics(f).elidedText(text, Qt::ElideRight, inner.width()));
    }
}

} // namespace ui
