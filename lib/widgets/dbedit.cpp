#include "dbedit.h"

#include "decimal.h"

namespace ui {

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent), binding_(new FieldBinding(
          this, [this] { redraw(); }, [this] { applyFieldInfo(); }, [this] { updateRecord(); }))
{
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
    // Leaving the field shows a written number the way the row holds it.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (dbvalue::isNumeric(fieldType()) && text() != shown_) {
            const auto n = dbvalue::parseNumber(text(), fieldType());
            if (n && dbvalue::same(*n, binding_->value()))
                binding_->redraw();
        }
    });
}

void DBEdit::setDecimals(int decimals)
{
    decimals_ = decimals;
    binding_->redraw();
}

QMetaType DBEdit::fieldType() const
{
    const data::Field *f = binding_->field();
    return f ? f->type : QMetaType();
}

void DBEdit::applyFieldInfo()
{
    const data::Field *f = binding_->field();
    setMaxLength(f && f->size > 0 ? f->size : 32767);
}

void DBEdit::redraw()
{
    shown_ = dbvalue::format(binding_->value(), fieldType(), decimals_);
    if (text() != shown_)
        setText(shown_);
}

void DBEdit::onTextEdited(const QString &text)
{
    const QMetaType type = fieldType();
    if (!dbvalue::isNumeric(type)) {
        binding_->write(text);
        return;
    }
    // Half-typed numbers ("-", "1,") stay on screen until they read as one,
    // and one too large for the column until the card is posted, which says why.
    const auto n = dbvalue::parseNumber(text, type);
    if (!n)
        return;
    const data::Field *f = binding_->field();
    if (f && f->digits > 0 && n->metaType() == QMetaType::fromType<data::Decimal>()
        && !n->value<data::Decimal>().fitsDigits(f->digits - f->scale))
        return;
    binding_->write(*n);
}

void DBEdit::updateRecord()
{
    if (text() == shown_)
        return;
    const QMetaType type = fieldType();
    if (!dbvalue::isNumeric(type)) {
        binding_->writeOrRaise(text());
        return;
    }
    const auto n = dbvalue::parseNumber(text(), type);
    if (!n)
        dbvalue::raiseNotNumber(text(), binding_->fieldLabel());
    binding_->writeOrRaise(*n);
}

} // namespace ui
