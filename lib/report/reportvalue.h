#pragma once

#include "decimal.h"
#include "reporttemplate.h"

#include <QLocale>
#include <QVariant>
#include <optional>

namespace report {

// The exact number a value holds: a Decimal as it is, an integer, a double by
// its shortest decimal text (0.1 stays 0.1), or numeric text; nullopt for
// anything else and for null.
std::optional<data::Decimal> toDecimal(const QVariant &value);
bool isDateValue(const QVariant &value);

// A value as a cell shows it. The default form: date-times in the short date
// and long time, numbers with the locale's decimal separator and no grouping,
// money with every digit of its scale.
QString formatValue(const QVariant &value, const DisplayFormat &format, const QLocale &locale);

// An inline format written after " #" in an expression: "n%2,2n", "dd.mm.yyyy".
DisplayFormat parseInlineFormat(const QString &text);

// The long time format without a time zone ("HH:mm:ss").
QString longTimeFormat(const QLocale &locale);

} // namespace report
