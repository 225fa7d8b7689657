#pragma once

#include <QStyledItemDelegate>

namespace ui {

// Paints a grid cell from one call of the model for all of its roles (one
// call of the cell-parameters callback per painted cell), without hiding the
// colours that callback chose: a cell with its own background keeps it on the
// selected row, and a cell with its own text colour keeps that colour over
// the highlight.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace ui
