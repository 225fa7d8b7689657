#include "dbbinding.h"

#include "error.h"
#include "handler.h"

#include <QDateTime>
#include <QLocale>
#include <QScopedValueRollback>
#include <cmath>

namespace ui {

FieldBinding::FieldBinding(QObject *control, std::function<void()> redraw, std::function<void()> fieldInfo)
    : QObject(control), redraw_(std::move(redraw)), fieldInfo_(std::move(fieldInfo))
{
}

void FieldBinding::setDataSource(data::DataSource *source)
{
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
                            dataset_ = nullptr;
                            connections_.clear();
                            bindingChanged();
                        });
    }
    bindingChanged();
}

void FieldBinding::setDataField(const QString &field)
{
    field_ = field;
    bindingChanged();
}

data::Dataset *FieldBinding::dataset() const
{
    return source_ && dataset_ && dataset_->isOpen() ? dataset_.data() : nullptr;
}

const data::Field *FieldBinding::field() const
{
    const data::Dataset *ds = dataset();
    const int i = ds && !field_.isEmpty() ? ds->findField(field_) : -1;
    return i >= 0 ? &ds->fields()[i] : nullptr;
}

QVariant FieldBinding::value() const
{
    const data::Dataset *ds = dataset();
    const int i = ds && !field_.isEmpty() ? ds->findField(field_) : -1;
    return i >= 0 ? ds->fieldValue(i) : QVariant();
}

void FieldBinding::redraw()
{
    QScopedValueRollback guard(redrawing_, true);
    if (redraw_)
        redraw_();
}

void FieldBinding::bindingChanged()
{
    if (fieldInfo_)
        fieldInfo_();
    onDataChanged();
}

void FieldBinding::onFieldChanged(int field)
{
    const data::Dataset *ds = dataset();
    if (ds && field == ds->findField(field_))
        onDataChanged();
}

void FieldBinding::onDataChanged()
{
    // The control being typed into already shows its value; redrawing it
    // would reset the cursor and reformat half-typed numbers.
    if (!writing_)
        redraw();
}

bool FieldBinding::write(const QVariant &value)
{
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
    QScopedValueRollback guard(writing_, true);
    // A missing field is refused before editing starts; a closed dataset
    // refuses edit() itself.
    if (dataset_->isOpen() && dbvalue::same(dataset_->fieldValue(dataset_->fieldIndex(field_)), value))
        return;
    dataset_->edit();
    dataset_->setFieldValue(field_, value);
}

namespace dbvalue {

bool isInteger(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumeric(QMetaType type)
{
    return isInteger(type) || type.id() == QMetaType::Double || type.id() == QMetaType::Float;
}

bool same(const QVariant &a, const QVariant &b)
{
    const bool aEmpty = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bEmpty = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    if (isNumeric(a.metaType()) && isNumeric(b.metaType()))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    return a.toString() == b.toString();
}

QString format(const QVariant &value, QMetaType type, int decimals)
{
    if (value.isNull())
        return {};
    if (!type.isValid())
        type = value.metaType();
    if (isNumeric(type)) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        if (isInteger(type) && decimals <= 0)
            return locale.toString(value.toLongLong());
        return locale.toString(value.toDouble(), 'f', decimals < 0 ? 2 : decimals);
    }
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return QLocale().toString(value.toTime(), QLocale::ShortFormat);
    default:
        return value.toString();
    }
}

std::optional<QVariant> parseNumber(const QString &text, QMetaType type)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    // Group separators as the locale or a copied figure may carry them.
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    if (isInteger(type)) {
        const qlonglong n = t.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return QVariant(d);
}

void raiseNotNumber(const QString &text, const QString &field)
{
    throw data::DataError(QStringLiteral("Значение \"%1\" в поле «%2» не является числом").arg(text, field));
}

} // namespace dbvalue

} // namespace ui
