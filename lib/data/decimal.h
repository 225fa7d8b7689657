#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace data {

// An exact fixed-point number, as the server's DECIMAL columns hold money:
// an integer count of units of 10^-scale. Sums and comparisons are exact;
// nothing passes through binary floating point.
class Decimal {
public:
    static constexpr int maxScale = 18;

    constexpr Decimal() = default;
    constexpr Decimal(qint64 units, int scale) : units_(units), scale_(scale) {}
    static Decimal fromInt(qint64 value) { return Decimal(value, 0); }
    // Decimal text with "." or "," as the point, an optional sign and no
    // exponent ("-12.30", "0,1", ".5"); nullopt when it is not such a number
    // or does not fit in 18 digits.
    static std::optional<Decimal> fromString(QStringView text);
    // The same for text as the server sends it.
    static std::optional<Decimal> fromLatin1(const char *text, qsizetype size);

    qint64 units() const { return units_; }
    int scale() const { return scale_; }

    // The same value with `scale` digits after the point; fewer digits round
    // half away from zero. Raises DataError when the value does not fit.
    Decimal rescaled(int scale) const;

    // "-12.30": the point is ".", every digit of the scale is written.
    QString toString() const { return toString(QLatin1Char('.')); }
    QString toString(QChar point) const;

    Decimal operator-() const { return Decimal(-units_, scale_); }
    // Whether the whole part has at most `digits` digits.
    bool fitsDigits(int digits) const;

    // Raise DataError on overflow instead of wrapping.
    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const { return *this + -other; }
    Decimal &operator+=(const Decimal &other) { return *this = *this + other; }

    // By value: 1.5 equals 1.50.
    friend bool operator==(const Decimal &a, const Decimal &b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b) { return compare(a, b) <=> 0; }

private:
    static int compare(const Decimal &a, const Decimal &b);

    qint64 units_ = 0;
    int scale_ = 0;
};

// Whether a value type is a whole number (of any width, signed or not).
bool isIntegerType(QMetaType type);

// Lets QVariant turn a Decimal into text ("12.30"); called by the data layer
// before the first value is read.
void registerDecimalType();

} // namespace data

Q_DECLARE_METATYPE(data::Decimal)
