#pragma once

#include <QColor>
#include <QWidget>

class QHeaderView;

namespace ui {

class GridProxy;

// The summary row under a grid's rows, one cell per column, lined up with the
// header's sections.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(QHeaderView *header, const GridProxy *rows, QWidget *parent);

    void setColor(const QColor &color);
    QColor color() const { return color_; }
    // Where the header's first pixel lies in this widget.
    void setContentOffset(int x);
    QString cellText(int logical) const;
    // For assistive technology: the columns, the cells that say something in
    // the order the user sees them, and where a cell lies in this widget.
    int columnCount() const;
    QString columnTitle(int logical) const;
    QList<int> spokenColumns() const;
    QRect cellRect(int logical) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rowsChanged();

    QHeaderView *header_;
    const GridProxy *rows_;
    QColor color_;
    int offset_ = 0;
};

} // namespace ui
