/*
 * Shows a bound field read-only, redrawing through dbvalue::format whenever the binding reports a
 * change or the decimals are set.
 */
#include "dbtext.h"

namespace ui {

DBText::DBText(QWidget *parent) : QLabel(parent), binding_(new FieldBinding(this, [this] { redraw(); }))
{
    // Stored text is never markup.
    setTextFormat(Qt::PlainText);
}

void DBText::setDecimals(int decimals)
{
    decimals_ = decimals;
    binding_->redraw();
}

void DBText::redraw()
{
    const data::Field *f = binding_->field();
    // With no bound field, an invalid type is passed, so format falls back on the value's own
    // type.
    setText(dbvalue::format(binding_->value(), f ? f->type : QMetaType(), decimals_));
}

} // namespace ui
