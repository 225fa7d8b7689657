#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace ui {

// How field values read and are typed, the same in the grid and in every
// data-aware control.
namespace dbvalue {

bool isNumeric(QMetaType type);
bool isInteger(QMetaType type);
// Money: an exact data::Decimal.
bool isDecimal(QMetaType type);

// Equal as far as a control can tell: NULL equals an empty text, numbers by value.
bool same(const QVariant &a, const QVariant &b);

// Numbers with the locale's decimal separator and no grouping; decimals < 0
// means 0 for integer columns and 2 for the others (money, at least 2 and
// every digit of an exact decimal); dates in the
// locale's short format.
QString format(const QVariant &value, QMetaType type, int decimals = -1);

// Reads a number typed with "," or "." as the decimal separator. Empty text
// is NULL; std::nullopt when the text is not a number of that type.
std::optional<QVariant> parseNumber(const QString &text, QMetaType type);

// The refusal for text that is not a number.
[[noreturn]] void raiseNotNumber(const QString &text, const QString &field);

} // namespace dbvalue

} // namespace ui
