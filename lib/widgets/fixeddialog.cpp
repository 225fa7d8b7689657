/*
 * Fixed-size dialog frame that ignores Enter and Escape. On each show or font change it widens
 * plain captions to their text without running into the control to their right.
 */
#include "fixeddialog.h"

#include "accessiblenames.h"

#include <QKeyEvent>
#include <QLabel>

namespace ui {

FixedDialog::FixedDialog(QWidget *parent, Qt::WindowFlags extra)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | extra)
{
}

bool FixedDialog::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::FontChange)
        fitLabels();
    if (event->type() == QEvent::Show)
        nameControls(this);
    return QDialog::event(event);
}

void FixedDialog::fitLabels()
{
    for (QLabel *label : findChildren<QLabel *>()) {
        // Plain captions only: data-aware texts and wrapped notes size themselves.
        if (label->metaObject() != &QLabel::staticMetaObject || label->text().isEmpty() || label->wordWrap())
            continue;
        const QSize needed = label->sizeHint();
        QRect g = label->geometry();
        if (g.width() >= needed.width() && g.height() >= needed.height())
            continue;
        QWidget *parent = label->parentWidget();
        int limit = parent->width();
        // The limit is 3 pixels short of the nearest left edge of any sibling to the right that
        // overlaps the label vertically. Without such a sibling it is the parent's width.
        for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QRect o = w->geometry();
            if (w != label && !w->isWindow() && o.left() > g.left() && o.top() <= g.bottom() && o.bottom() >= g.top())
                limit = qMin(limit, o.left() - 3);
        }
        const int width = qMax(g.width(), needed.width());
        // Growing past the limit shifts the label left, never below 0. For example, a label at
        // x=100 needing 150 with limit 200 moves to x=50.
        const int left = g.left() + width > limit ? qMax(0, limit - width) : g.left();
        label->setGeometry(left, g.top(), qMin(width, qMax(limit - left, g.width())), qMax(g.height(), needed.height()));
    }
}

void FixedDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape are accepted and dropped, so neither the default button nor reject runs.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace ui
