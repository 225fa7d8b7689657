#pragma once

#include "dataset.h"

#include <QHeaderView>
#include <functional>

namespace ui {

// The narrow column left of the rows: no numbers, a triangle at the current
// row, a caret while it is edited and an asterisk while it is inserted.
class RowIndicator : public QHeaderView {
    Q_OBJECT
public:
    using CurrentRow = std::function<int()>;
    using State = std::function<data::DatasetState()>;

    RowIndicator(CurrentRow currentRow, State state, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override;

private:
    CurrentRow currentRow_;
    State state_;
};

} // namespace ui
