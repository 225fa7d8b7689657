/*
 * Paints one grid cell by fetching its display text, font, alignment, text colour and background
 * from the model in a single multiData call. It folds them into a copy of the style option and
 * hands that to the widget's style, or to the application style when there is no widget. A role
 * left invalid keeps the option's default, so a cell without a look of its own is drawn with the
 * view's palette.
 */
#include "datagriddelegate.h"

#include <QApplication>
#include <QPainter>

namespace ui {

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::FontRole),
                              QModelRoleData(Qt::TextAlignmentRole), QModelRoleData(Qt::ForegroundRole),
                              QModelRoleData(Qt::BackgroundRole)};
    // One request fills all five roles, so the model builds a cell's look once per painted cell
    // rather than once per role.
    index.multiData(roles);
    const QVariant &display = roles[0].data();
    const QVariant &font = roles[1].data();
    const QVariant &alignment = roles[2].data();
    const QVariant &foreground = roles[3].data();
    const QVariant &background = roles[4].data();

    QStyleOptionViewItem opt(option);
    opt.index = index;
    if (font.isValid()) {
        opt.font = qvariant_cast<QFont>(font).resolve(opt.font);
        opt.fontMetrics = QFontMetrics(opt.font);
    }
    if (alignment.isValid())
        opt.displayAlignment = Qt::Alignment(alignment.toInt());
    if (foreground.isValid())
        opt.palette.setBrush(QPalette::Text, qvariant_cast<QBrush>(foreground));
    if (display.isValid() && !display.isNull()) {
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = display.toString();
    }
    opt.backgroundBrush = qvariant_cast<QBrush>(background);
    opt.state &= ~QStyle::State_HasFocus; // the whole row is the cursor, not one cell
    // A selected cell with its own background is drawn as unselected so that colour stays visible.
    // A selected cell with only its own text colour keeps the highlight, and its colour replaces
    // the highlighted-text colour.
    if (opt.state & QStyle::State_Selected) {
        if (background.isValid())
            opt.state &= ~QStyle::State_Selected;
        else if (foreground.isValid())
            opt.palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(foreground));
    }
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

} // namespace ui
