/*
 * Ties one widget to one named field of a data source. The constructor takes three callbacks from
 * the control: show the value, re-read the field's limits, and commit. Source signals lead through
 * bindingChanged, onFieldChanged and onDataChanged to the show callback, while user input goes the
 * other way through write or writeOrRaise into edit() and setFieldValue. Four flags are shared
 * between these paths: redrawing_ and writing_ keep the two directions from feeding each other,
 * while idle_ and stale_ put work off while the widget is hidden until catchUp runs on show or
 * commit.
 */
#include "dbbinding.h"

#include "error.h"
#include "handler.h"

#include <QDateTime>
#include <QEvent>
#include <QWidget>
#include <QLocale>
#include <QScopedValueRollback>
#include <cmath>

namespace ui {

// Making the control the parent ties the binding's lifetime to it and lets commitAll find it
// through findChildren.
FieldBinding::FieldBinding(QWidget *control, std::function<void()> redraw, std::function<void()> fieldInfo,
                           std::function<void()> commit)
    : QObject(control), control_(control), redraw_(std::move(redraw)), fieldInfo_(std::move(fieldInfo)),
      commit_(std::move(commit))
{
    // The filter supplies the Hide and Show events that set and clear idle_.
    control->installEventFilter(this);
}

void FieldBinding::commitAll(QWidget *window)
{
    // findChildren searches recursively, so bindings of controls inside nested pages and group
    // boxes are committed too.
    for (FieldBinding *binding : window->findChildren<FieldBinding *>())
        binding->commit();
}

void FieldBinding::commit()
{
    // Out of date: whatever it shows belongs to an older row; it catches up instead.
    if (stale_) {
        catchUp();
        return;
    }
    // Controls built without a commit callback, and those whose readOnly property is true, leave
    // the row untouched.
    if (!commit_ || control_->property("readOnly").toBool())
        return;
    commit_();
}

void FieldBinding::catchUp()
{
    // Cleared before the callbacks so nothing they trigger is put off again; field limits are
    // re-read before the value is shown.
    stale_ = false;
    if (fieldInfo_)
        fieldInfo_();
    if (!writing_)
        redraw();
}

// A window's children hear of its hiding and showing; a control shown again
// catches up with what happened while it was hidden.
bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == control_) {
        if (event->type() == QEvent::Hide) {
            // Only the control's own events count, and the base eventFilter returns false, so Hide
            // and Show still reach the control.
            idle_ = true;
        } else if (event->type() == QEvent::Show && idle_) {
            idle_ = false;
            if (stale_)
                catchUp();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FieldBinding::setDataSource(data::DataSource *source)
{
    // Old connections are dropped first, so rebinding never leaves the binding following two
    // sources.
    for (const auto &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    dataset_ = source ? source->dataset() : nullptr;
    if (source) {
        using S = data::DataSource;
        connections_ << connect(source, &S::stateChanged, this, &FieldBinding::onDataChanged)
                     << connect(source, &S::currentRowChanged, this, &FieldBinding::onDataChanged)
                     << connect(source, &S::fieldChanged, this, &FieldBinding::onFieldChanged)
                     << connect(source, &S::rowInserted, this, &FieldBinding::onDataChanged)
                     << connect(source, &S::rowRemoved, this, &FieldBinding::onDataChanged)
                     << connect(source, &S::rowChanged, this, &FieldBinding::onDataChanged)
                     << connect(source, &S::reloaded, this, &FieldBinding::bindingChanged)
                     // A source that goes away leaves an unbound control.
                     << connect(source, &QObject::destroyed, this, [this] {
                            // source_ clears itself as a QPointer; dataset_ is tracked separately,
                            // so it is cleared here before the control redraws as unbound.
                            dataset_ = nullptr;
                            connections_.clear();
                            bindingChanged();
                        });
    }
    // Runs with a null source too, so unbinding redraws the control empty.
    bindingChanged();
}

void FieldBinding::setDataField(const QString &field)
{
    field_ = field;
    bindingChanged();
}

data::Dataset *FieldBinding::dataset() const
{
    // A deleted source or dataset reads as null through QPointer, and a closed dataset counts as
    // unbound as well.
    return source_ && dataset_ && dataset_->isOpen() ? dataset_.data() : nullptr;
}

const data::Field *FieldBinding::field() const
{
    const data::Dataset *ds = dataset();
    // An empty field name skips the lookup, and any negative index from findField yields null.
    const int i = ds && !field_.isEmpty() ? ds->findField(field_) : -1;
    return i >= 0 ? &ds->fields()[i] : nullptr;
}

QString FieldBinding::fieldLabel() const
{
    const data::Dataset *ds = dataset();
    const int i = ds && !field_.isEmpty() ? ds->findField(field_) : -1;
    // Falls back to the raw field name, so a message still names the field when nothing is bound.
    return i >= 0 ? ds->fieldLabel(i) : field_;
}

QVariant FieldBinding::value() const
{
    const data::Dataset *ds = dataset();
    const int i = ds && !field_.isEmpty() ? ds->findField(field_) : -1;
    return i >= 0 ? ds->fieldValue(i) : QVariant();
}

void FieldBinding::redraw()
{
    // Restored on leaving the scope even if the callback throws, so a failed redraw cannot leave
    // the flag set.
    QScopedValueRollback guard(redrawing_, true);
    if (redraw_)
        redraw_();
}

void FieldBinding::bindingChanged()
{
    // While hidden, neither limits nor value are refreshed; stale_ makes catchUp do both later.
    if (idle_) {
        stale_ = true;
        return;
    }
    if (fieldInfo_)
        fieldInfo_();
    onDataChanged();
}

void FieldBinding::onFieldChanged(int field)
{
    const data::Dataset *ds = dataset();
    // A hidden control marks itself stale whichever field changed; a live one redraws only when
    // the index is its own field's, so typing in one field does not redraw its neighbours.
    if (idle_)
        stale_ = true;
    else if (ds && field == ds->findField(field_))
        onDataChanged();
}

void FieldBinding::onDataChanged()
{
    if (idle_) {
        stale_ = true;
        return;
    }
    // The control being typed into already shows its value; redrawing it
    // would reset the cursor and reformat half-typed numbers.
    if (!writing_)
        redraw();
}

bool FieldBinding::write(const QVariant &value)
{
    // written becomes true only if writeOrRaise returns normally; any other outcome redraws the
    // control back to the row's value and returns false.
    bool written = false;
    runGuarded([&] {
        writeOrRaise(value);
        written = true;
    });
    if (!written)
        redraw();
    return written;
}

void FieldBinding::writeOrRaise(const QVariant &value)
{
    // An unbound control is a plain widget.
    if (!source_ || !dataset_ || field_.isEmpty())
        return;
    // Held through edit() and setFieldValue, so any change signal they cause reaches onDataChanged
    // with writing_ set and does not redraw the control being typed in.
    QScopedValueRollback guard(writing_, true);
    // A missing field is refused before editing starts; a closed dataset
    // refuses edit() itself.
    if (dataset_->isOpen() && dbvalue::same(dataset_->fieldValue(dataset_->fieldIndex(field_)), value))
        return;
    // edit() comes first so the row is being edited before the value is set.
    dataset_->edit();
    dataset_->setFieldValue(field_, value);
}

} // namespace ui
