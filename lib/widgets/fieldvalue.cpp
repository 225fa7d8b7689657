/*
 * Classifies column types and compares, formats and parses field values so the grid and every
 * control agree. Comparison counts empty text as NULL and uses exact decimals whenever one side is
 * a data::Decimal. Formatting chooses integer, decimal or floating output from the column type.
 * Parsing normalises separators before converting to that type.
 */
#include "fieldvalue.h"

#include "decimal.h"
#include "error.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace ui {

namespace dbvalue {

bool isInteger(QMetaType type)
{
    return data::isIntegerType(type);
}

bool isDecimal(QMetaType type)
{
    return type == QMetaType::fromType<data::Decimal>();
}

bool isNumeric(QMetaType type)
{
    return isInteger(type) || isDecimal(type) || type.id() == QMetaType::Double || type.id() == QMetaType::Float;
}

// A number as an exact decimal, whatever type carries it.
std::optional<data::Decimal> decimalOf(const QVariant &v)
{
    if (isDecimal(v.metaType()))
        return v.value<data::Decimal>();
    if (isInteger(v.metaType()))
        return data::Decimal::fromInt(v.toLongLong());
    // A double is passed on as its shortest round-trip text, so 0.1 becomes the decimal 0.1 rather
    // than its binary expansion.
    return data::Decimal::fromString(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
}

bool same(const QVariant &a, const QVariant &b)
{
    // Two empties, such as NULL and "", are equal. One empty side against a value is unequal.
    const bool aEmpty = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bEmpty = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    if (isNumeric(a.metaType()) && isNumeric(b.metaType())) {
        if (isDecimal(a.metaType()) || isDecimal(b.metaType()))
            return decimalOf(a) == decimalOf(b);
        return a.toDouble() == b.toDouble();
    }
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
        // Integer columns asked for decimals > 0 fall through to the double path, so 5 with 2
        // decimals reads 5.00 with the locale's separator.
        if (isInteger(type) && decimals <= 0)
            return locale.toString(value.toLongLong());
        if (isDecimal(value.metaType())) {
            const data::Decimal d = value.value<data::Decimal>();
            // The default scale keeps every digit of the decimal but at least two: 1.125 stays
            // 1.125, and a scale-0 value 7 prints 7.00.
            return d.rescaled(decimals < 0 ? qMax(d.scale(), 2) : decimals).toString(locale.decimalPoint().front());
        }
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
    // Blank text gives a null QVariant, meaning NULL, which callers tell apart from nullopt,
    // meaning not a number.
    if (t.isEmpty())
        return QVariant();
    // Group separators as the locale or a copied figure may carry them.
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    // After this, both 1,5 and 1.5 read as one and a half.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    if (isDecimal(type)) {
        const auto d = data::Decimal::fromString(t);
        return d ? std::optional<QVariant>(QVariant::fromValue(*d)) : std::nullopt;
    }
    if (isInteger(type)) {
        const qlonglong n = t.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    const double d = t.toDouble(&ok);
    // Non-finite results are refused, so no infinity or NaN reaches a column.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return QVariant(d);
}

void raiseNotNumber(const QString &text, const QString &field)
{
    throw data::DataError(QStringLiteral("Значение «%1» поля «%2» не является числом").arg(text, field));
}

} // namespace dbvalue

} // namespace ui
