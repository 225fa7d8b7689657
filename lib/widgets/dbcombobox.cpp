#include "dbcombobox.h"

#include "typedtext.h"

#include <QLineEdit>
#include <QStyleOptionComboBox>

namespace ui {

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent), binding_(new FieldBinding(
                             this, [this] { redraw(); }, [this] { applyFieldInfo(); }, [this] { updateRecord(); }))
{
    // Typed text belongs to the row, not to the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            binding_->write(itemText(index));
    });
    // Covers typing and choosing in editable mode; "editable" may be set
    // after construction (Designer), so the line edit is not there yet.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (isEditable() && !binding_->isRedrawing())
            binding_->write(text);
    });
}

void DBComboBox::setEditable(bool editable)
{
    if (editable == isEditable())
        return;
    {
        // The new line edit's first text comes from the list, not the user.
        const QSignalBlocker block(this);
        QComboBox::setEditable(editable);
    }
    if (editable)
        keepTypedText(this);
    binding_->redraw();
}

void DBComboBox::setItems(const QStringList &items)
{
    {
        QSignalBlocker block(this);
        clear();
        addItems(items);
    }
    binding_->redraw();
}

QStringList DBComboBox::items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    return list;
}

QString DBComboBox::text() const
{
    if (isEditable())
        return currentText();
    return currentIndex() >= 0 ? itemText(currentIndex()) : outOfList_;
}

void DBComboBox::applyFieldInfo()
{
    if (QLineEdit *edit = lineEdit()) {
        const data::Field *f = binding_->field();
        edit->setMaxLength(f && f->size > 0 ? f->size : 32767);
    }
}

void DBComboBox::redraw()
{
    applyFieldInfo(); // the line edit may have appeared since
    shown_ = binding_->value().toString();
    const int index = findText(shown_, Qt::MatchExactly);
    outOfList_ = index < 0 ? shown_ : QString();
    if (currentIndex() != index)
        setCurrentIndex(index);
    if (isEditable() && currentText() != shown_)
        setEditText(shown_);
    update();
}

void DBComboBox::initStyleOption(QStyleOptionComboBox *option) const
{
    QComboBox::initStyleOption(option);
    if (!isEditable() && currentIndex() < 0)
        option->currentText = outOfList_;
}

void DBComboBox::updateRecord()
{
    const QString t = text();
    if (t != shown_)
        binding_->writeOrRaise(t);
}

} // namespace ui
