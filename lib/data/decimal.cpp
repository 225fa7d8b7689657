/*
 * Exact fixed-point arithmetic on a 64-bit unit count and a scale. Text is parsed into units and
 * scale, rescaled with rounding, formatted back, added and compared, all in integers. Overflow
 * raises DataError instead of wrapping. Addition and comparison first bring both operands to the
 * larger scale through power10. One parser template serves UTF-16 and Latin-1 input, and a
 * QVariant-to-text converter is registered once per process.
 */
#include "decimal.h"

#include "error.h"

#include <QMetaType>
#include <QtNumeric>
#include <mutex>

namespace data {

namespace {

// Computes 10^n by repeated multiplication; for n up to 18 the result fits in qint64, since 10^18
// is below 2^63.
constexpr qint64 power10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

[[noreturn]] void overflow()
{
    throw DataError(QStringLiteral("Число не помещается в допустимый диапазон"));
}

// Multiplies units by 10^by and raises DataError on overflow; for example, 123 at scale 0 raised
// by 2 gives 12300, which is 123.00.
qint64 scaleUp(qint64 units, int by)
{
    qint64 out = 0;
    if (qMulOverflow(units, power10(by), &out))
        overflow();
    return out;
}

} // namespace

namespace {

// Trims blanks at both ends, reads one optional sign, then digits with at most one point ('.' or
// ','), counting the digits after the point as the scale; "-12,30" gives units 1230, scale 2,
// negated to -1230.
template <class Char>
std::optional<Decimal> parse(const Char *p, qsizetype n)
{
    auto at = [p](qsizetype i) { return char16_t(p[i]); };
    qsizetype i = 0;
    while (i < n && QChar::isSpace(at(i)))
        ++i;
    while (n > i && QChar::isSpace(at(n - 1)))
        --n;
    bool negative = false;
    if (i < n && (at(i) == u'-' || at(i) == u'+'))
        negative = at(i++) == u'-';
    qint64 units = 0;
    int scale = 0, significant = 0, digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = at(i);
        if (c == u'.' || c == u',') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ++digits;
        // Leading zeros are not significant, so "0000.5" is accepted; at most 18 significant
        // digits keep units below 10^18, which fits qint64 and can be negated.
        if (significant > 0 || c != u'0')
            ++significant;
        if (significant > 18 || (point && scale >= Decimal::maxScale))
            return std::nullopt;
        units = units * 10 + (c - u'0');
        if (point)
            ++scale;
    }
    // Rejects text with no digit at all, such as "", "-" or ".".
    if (digits == 0)
        return std::nullopt;
    return Decimal(negative ? -units : units, scale);
}

} // namespace

std::optional<Decimal> Decimal::fromString(QStringView text)
{
    return parse(text.utf16(), text.size());
}

std::optional<Decimal> Decimal::fromLatin1(const char *text, qsizetype size)
{
    // Read as unsigned char so that bytes above 127 become code points 128 to 255 rather than
    // negative values.
    return parse(reinterpret_cast<const unsigned char *>(text), size);
}

Decimal Decimal::rescaled(int scale) const
{
    // The target scale is clamped to 0..maxScale.
    scale = qBound(0, scale, maxScale);
    if (scale == scale_)
        return *this;
    // Adding digits is exact but may overflow, which raises DataError through scaleUp.
    if (scale > scale_)
        return Decimal(scaleUp(units_, scale - scale_), scale);
    // C++ division truncates toward zero and the remainder takes the dividend's sign; 1.25 to
    // scale 1 gives q 12, r 5, and 5*2 >= 10 rounds to 13 (1.3); -1.25 gives q -12, r -5 and
    // becomes -13 (-1.3).
    const qint64 divisor = power10(scale_ - scale);
    qint64 q = units_ / divisor;
    const qint64 r = units_ % divisor;
    // Half away from zero, as the server rounds DECIMAL values.
    if (r != 0 && (r < 0 ? -r : r) * 2 >= divisor)
        q += units_ < 0 ? -1 : 1;
    return Decimal(q, scale);
}

QString Decimal::toString(QChar point) const
{
    // Example: units -5 at scale 3 gives magnitude 5, padded to "0005", point inserted to give
    // "0.005", then "-0.005".
    const bool negative = units_ < 0;
    // The magnitude as unsigned so that the smallest value has one too.
    quint64 magnitude = negative ? quint64(0) - quint64(units_) : quint64(units_);
    QString digits = QString::number(magnitude);
    if (scale_ > 0) {
        // Pads with zeros so that at least one digit stands before the point.
        if (digits.size() <= scale_)
            digits.prepend(QString(scale_ - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - scale_, point);
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

Decimal Decimal::operator+(const Decimal &other) const
{
    // 1.5 + 0.25: scale 2, 15 becomes 150, plus 25 gives 175, which is 1.75.
    const int scale = qMax(scale_, other.scale_);
    const qint64 a = scaleUp(units_, scale - scale_);
    const qint64 b = scaleUp(other.units_, scale - other.scale_);
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        overflow();
    return Decimal(sum, scale);
}

int Decimal::compare(const Decimal &a, const Decimal &b)
{
    // Zero counts as non-negative, so differing signs decide the order without any scaling.
    if ((a.units_ < 0) != (b.units_ < 0))
        return a.units_ < 0 ? -1 : 1;
    const int scale = qMax(a.scale_, b.scale_);
    qint64 x = 0, y = 0;
    // Both values are raised to the common scale; the overflow flags choose the branch below.
    const bool xOver = qMulOverflow(a.units_, power10(scale - a.scale_), &x);
    const bool yOver = qMulOverflow(b.units_, power10(scale - b.scale_), &y);
    if (!xOver && !yOver)
        return x < y ? -1 : (x > y ? 1 : 0);
    // One side overflowed on the way up: that side is the larger in magnitude.
    if (xOver && !yOver)
        return a.units_ < 0 ? -1 : 1;
    if (yOver && !xOver)
        return b.units_ < 0 ? 1 : -1;
    // Both overflowed: compare whole parts, then the rest exactly.
    const qint64 wa = a.units_ / power10(a.scale_), wb = b.units_ / power10(b.scale_);
    if (wa != wb)
        return wa < wb ? -1 : 1;
    // The whole parts are equal and the signs match, so the remainders decide; truncating division
    // leaves each remainder with its value's sign.
    const Decimal fa(a.units_ - wa * power10(a.scale_), a.scale_), fb(b.units_ - wb * power10(b.scale_), b.scale_);
    return compare(fa, fb);
}

// True for the eight listed integer ids, signed and unsigned; any other id gives false, floating
// types included.
bool isIntegerType(QMetaType type)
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

// Divides away the fraction (scale_ times), then up to `digits` more times; the whole part fits
// when nothing is left. 123.45 (12345, scale 2) fits 3 digits but not 2.
bool Decimal::fitsDigits(int digits) const
{
    qint64 whole = units_;
    for (int i = 0; i < scale_; ++i)
        whole /= 10;
    for (int i = 0; i < digits && whole != 0; ++i)
        whole /= 10;
    return whole == 0;
}

void registerDecimalType()
{
    // call_once registers the converter only once, even when several threads call this.
    static std::once_flag once;
    std::call_once(once, [] {
        QMetaType::registerConverter<Decimal, QString>([](const Decimal &d) { return d.toString(); });
    });
}

} // namespace data
