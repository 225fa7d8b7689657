/*
 * Turns field values into the text a report cell shows. formatValue chooses by the display
 * format's kind. Numeric formats convert the value with toDecimal and pass it to either a
 * printf-like writer or a digit-pattern writer. Date formats have their Delphi-style tokens
 * translated to a Qt format. Everything else, and any value a format cannot take, falls back to
 * defaultText. Numbers are written from exact decimals with the locale's decimal sign, and
 * parseInlineFormat builds the DisplayFormat that formatValue reads.
 */
#include "reportvalue.h"

#include <QDateTime>
#include <QRegularExpression>

namespace report {

namespace {

bool isIntegerType(int id)
{
    return data::isIntegerType(QMetaType(id));
}

QChar decimalPoint(const QLocale &locale)
{
    // An empty decimal point from the locale falls back to '.', so the writers always have one
    // character to pass to Decimal::toString.
    const QString p = locale.decimalPoint();
    return p.isEmpty() ? QLatin1Char('.') : p.at(0);
}

// The first sign between the fields of one of the locale's formats ("." in "dd.MM.yyyy").
QString separatorOf(const QString &format, const QString &fallback)
{
    // Letters, apostrophes and spaces are skipped, so a quoted literal or the space before a field
    // is never taken as the separator; a format made only of letters gives the fallback.
    for (QChar c : format)
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return QString(c);
    return fallback;
}

// Delphi-style date tokens (yyyy, mm, dd, hh, nn, ss, "c", "ddddd" the short
// date, "/" and ":" the locale's separators) as a Qt format.
QString qtDateFormat(const QString &f, const QLocale &locale)
{
    QString out;
    // Tells minutes from months: an "m" run read after an hour field is minutes, as in "hh:mm".
    bool afterHour = false;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i).toLower();
        qsizetype n = 1;
        // Each step reads one run of the same letter without regard to case, so "YyYy" is a single
        // run with n = 4.
        while (i + n < f.size() && f.at(i + n).toLower() == c)
            ++n;
        // Quoted text becomes a Qt literal between apostrophes, with inner apostrophes doubled; an
        // unclosed quote runs to the end of the format.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = f.indexOf(f.at(i), i + 1);
            const QString literal = f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            out += QLatin1Char('\'') + QString(literal).replace(QLatin1String("'"), QLatin1String("''")) +
                   QLatin1Char('\'');
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        switch (c.unicode()) {
        // Three or more y give the four-digit year, so "yyy" shows the same as "yyyy".
        case u'y': out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy"); break;
        case u'm':
            out += afterHour ? (n >= 2 ? QStringLiteral("mm") : QStringLiteral("m")) : QString(qMin<qsizetype>(n, 4), u'M');
            break;
        case u'd':
            // Runs of one to four d pass through unchanged, five give the locale's short date and
            // six or more its long date.
            if (n == 5)
                out += locale.dateFormat(QLocale::ShortFormat);
            else if (n >= 6)
                out += locale.dateFormat(QLocale::LongFormat);
            else
                out += QString(n, u'd');
            break;
        case u'h': out += n >= 2 ? QStringLiteral("HH") : QStringLiteral("H"); break;
        case u'n': out += n >= 2 ? QStringLiteral("mm") : QStringLiteral("m"); break;
        case u's': out += n >= 2 ? QStringLiteral("ss") : QStringLiteral("s"); break;
        // Any run of z, even a single one, gives milliseconds with three digits.
        case u'z': out += QStringLiteral("zzz"); break;
        // A run of c is written once, whatever its length, as the short date, a space and the long
        // time.
        case u'c':
            out += locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + longTimeFormat(locale);
            break;
        case u'/': out += separatorOf(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/")).repeated(n); break;
        case u':': out += separatorOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":")).repeated(n); break;
        default:
            // Other letters are quoted so that Qt does not read them as fields; other signs are
            // copied as they are.
            if (c.isLetter())
                out += QLatin1Char('\'') + f.mid(i, n) + QLatin1Char('\'');
            else
                out += f.mid(i, n);
        }
        // Only letters change the state: signs such as ':' keep it, so in "h:m" the m is still
        // read as minutes, while "d" or "y" reset it.
        if (c == u'h')
            afterHour = true;
        else if (c.isLetter() && c != u'm')
            afterHour = false;
        i += n;
    }
    return out;
}

QString defaultText(const QVariant &value, const QLocale &locale)
{
    const int id = value.metaType().id();
    // Decimal is tested first because it is a custom type that the integer and double checks do
    // not cover.
    if (value.metaType() == QMetaType::fromType<data::Decimal>())
        return value.value<data::Decimal>().toString(decimalPoint(locale));
    if (isIntegerType(id))
        return value.toString();
    if (id == QMetaType::Double || id == QMetaType::Float) {
        // Doubles go through the exact decimal so that 0.1 shows as "0.1" with the locale's sign;
        // if that conversion fails, the variant's own text is used.
        if (auto d = toDecimal(value))
            return d->toString(decimalPoint(locale));
        return value.toString();
    }
    if (id == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               locale.toString(dt.time(), longTimeFormat(locale));
    }
    if (id == QMetaType::QDate)
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    if (id == QMetaType::QTime)
        return locale.toString(value.toTime(), longTimeFormat(locale));
    return value.toString();
}

// A number's text with the locale's group separator between its thousands.
QString grouped(const QString &number, QChar point, const QLocale &locale)
{
    // Example: "-1234567.89" with point '.': end is 8, so a group sign is inserted at 5 and then
    // at 2, giving "-1,234,567.89"; the test at > start keeps a sign from following the minus.
    const QString group = locale.groupSeparator();
    qsizetype end = number.indexOf(point);
    if (end < 0)
        end = number.size();
    const qsizetype start = number.startsWith(u'-') ? 1 : 0;
    QString out = number;
    for (qsizetype at = end - 3; at > start; at -= 3)
        out.insert(at, group);
    return out;
}

// "%[width][.prec]type": the number in the locale's decimal sign, or with a
// comma when the format writes one between width and precision ("%2,2n");
// "n" and "m" group the thousands.
QString printfNumber(const data::Decimal &d, const QString &f, const QLocale &locale)
{
    // Width digits and '-' after the '%' are stepped over and have no effect on the output.
    qsizetype i = f.indexOf(QLatin1Char('%')) + 1;
    while (i < f.size() && (f.at(i).isDigit() || f.at(i) == u'-'))
        ++i;
    QChar point = decimalPoint(locale);
    int precision = -1;
    // A ',' in place of '.' also switches the decimal sign: "%2,2n" writes two decimals after a
    // comma.
    if (i < f.size() && (f.at(i) == u'.' || f.at(i) == u',')) {
        if (f.at(i++) == u',')
            point = QLatin1Char(',');
        precision = 0;
        while (i < f.size() && f.at(i).isDigit())
            precision = precision * 10 + f.at(i++).digitValue();
    }
    // A missing type letter counts as 'g'. 'd' forces whole numbers, 'f', 'n' and 'm' default to
    // two decimals, and any other type keeps every digit the decimal holds.
    const QChar type = i < f.size() ? f.at(i).toLower() : QLatin1Char('g');
    if (type == u'd')
        precision = 0;
    else if (precision < 0)
        precision = (type == u'f' || type == u'n' || type == u'm') ? 2 : -1;
    QString number = precision < 0 ? d.toString(point) : d.rescaled(precision).toString(point);
    if (type == u'n' || type == u'm')
        number = grouped(number, point, locale);
    // Text before the '%' and after the type letter is kept: "Sum %.2n rub" gives "Sum " plus the
    // number plus " rub"; with no type letter the tail is empty.
    return f.left(f.indexOf(QLatin1Char('%'))) + number + f.mid(i + 1);
}

// "0.00", "#,##0.00": the digits after the point set the decimals, a comma
// before the point groups the thousands; the locale's signs are written.
QString patternNumber(const data::Decimal &d, const QString &f, const QLocale &locale)
{
    // The pattern begins at the first '#' or '0' and runs over '#', '0', '.' and ','. Example:
    // "#,##0.00" has its dot at 5, giving two decimals, and a comma before the dot, which turns on
    // grouping.
    const qsizetype start = f.indexOf(QRegularExpression(QStringLiteral("[#0]")));
    qsizetype end = start;
    while (end < f.size() && QStringLiteral("#0.,").contains(f.at(end)))
        ++end;
    const QString pattern = f.mid(start, end - start);
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    // Every character after the dot counts as a decimal, including any '#' or ','.
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    QString number = d.rescaled(decimals).toString(decimalPoint(locale));
    if (pattern.left(dot < 0 ? pattern.size() : dot).contains(QLatin1Char(',')))
        number = grouped(number, decimalPoint(locale), locale);
    return f.left(start) + number + f.mid(end);
}

} // namespace

std::optional<data::Decimal> toDecimal(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<data::Decimal>())
        return value.value<data::Decimal>();
    const int id = value.metaType().id();
    if (isIntegerType(id))
        return data::Decimal::fromInt(value.toLongLong());
    // A double is turned into its shortest round-trip text in fixed notation before parsing, so
    // 0.1 becomes the decimal 0.1 and not its binary expansion.
    if (id == QMetaType::Double || id == QMetaType::Float)
        return data::Decimal::fromString(QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest));
    if (id == QMetaType::QString || id == QMetaType::QByteArray)
        return data::Decimal::fromString(value.toString());
    return std::nullopt;
}

bool isDateValue(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

QString longTimeFormat(const QLocale &locale)
{
    // Every 't' is removed and the space it leaves is trimmed, so "HH:mm:ss t" becomes "HH:mm:ss".
    QString f = locale.timeFormat(QLocale::LongFormat);
    f.remove(QLatin1Char('t'));
    return f.trimmed();
}

QString formatValue(const QVariant &value, const DisplayFormat &format, const QLocale &locale)
{
    // A null value shows as empty text whatever the format.
    if (value.isNull())
        return {};
    switch (format.kind) {
    case FormatKind::Numeric:
        // The '%' form is tried first, then any '#' or '0'. A non-numeric value, or a format with
        // neither, falls through to the default text.
        if (auto d = toDecimal(value)) {
            if (format.format.contains(QLatin1Char('%')))
                return printfNumber(*d, format.format, locale);
            if (format.format.contains(QRegularExpression(QStringLiteral("[#0]"))))
                return patternNumber(*d, format.format, locale);
        }
        break;
    case FormatKind::DateTime:
        // Only date, time and date-time values with a non-empty format are formatted here; a QDate
        // is formatted as a date, the others through toDateTime.
        if (isDateValue(value) && !format.format.isEmpty()) {
            if (value.metaType().id() == QMetaType::QDate)
                return locale.toString(value.toDate(), qtDateFormat(format.format, locale));
            return locale.toString(value.toDateTime(), qtDateFormat(format.format, locale));
        }
        break;
    case FormatKind::Text:
    case FormatKind::Default:
        break;
    }
    return defaultText(value, locale);
}

DisplayFormat parseInlineFormat(const QString &text)
{
    DisplayFormat f;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return f;
    const QChar kind = t.at(0).toLower();
    // A leading n or d sets the kind and is stripped ("n%2,2n" gives Numeric "%2,2n"). Without
    // one, a '%' means Numeric and anything else DateTime, and the whole text is kept.
    if (kind == u'n') {
        f.kind = FormatKind::Numeric;
        f.format = t.mid(1);
    } else if (kind == u'd') {
        f.kind = FormatKind::DateTime;
        f.format = t.mid(1);
    } else {
        f.kind = t.contains(QLatin1Char('%')) ? FormatKind::Numeric : FormatKind::DateTime;
        f.format = t;
    }
    return f;
}

} // namespace report
