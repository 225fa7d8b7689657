/*
 * Widens one-line labels and checkable buttons to their size hints and makes word-wrapped labels
 * taller. Labels showing a picture are skipped.
 */
#include "labelfit.h"

#include <QAbstractButton>
#include <QLabel>

namespace ui {

namespace {

void fit(QWidget *w, bool wrapped)
{
    QRect r = w->geometry();
    if (wrapped) {
        r.setHeight(std::max(r.height(), w->heightForWidth(r.width())));
    } else {
        r.setWidth(std::max(r.width(), w->sizeHint().width()));
        // Only a widened one-line widget is shifted. For example, one 120 wide that ends past a
        // 300-wide parent moves to x=180.
        if (QWidget *parent = w->parentWidget(); parent && r.right() >= parent->width())
            r.moveLeft(std::max(0, parent->width() - r.width()));
    }
    w->setGeometry(r);
}

} // namespace

void fitCaptionsToText(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->pixmap().isNull())
            fit(label, label->wordWrap());
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isCheckable())
            fit(button, false);
    }
}

} // namespace ui
