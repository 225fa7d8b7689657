#include "datagriddelegate.h"

#include "datagridmodel.h"

namespace ui {

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus; // the whole row is the cursor, not one cell
    if (opt.state & QStyle::State_Selected) {
        if (index.data(DatasetModel::CustomBackgroundRole).toBool()) {
            opt.state &= ~QStyle::State_Selected;
        } else if (index.data(DatasetModel::CustomForegroundRole).toBool()) {
            const QColor color = index.data(Qt::ForegroundRole).value<QBrush>().color();
            opt.palette.setColor(QPalette::HighlightedText, color);
        }
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

} // namespace ui
