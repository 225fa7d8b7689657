/*
 * Builds Error values, converts integer text strictly, and keeps one process-wide error display
 * that can be replaced; with none installed, errors go to qWarning.
 */
#include "error.h"

#include <QDebug>

namespace data {

Error::Error(QString className, QString message)
    : className_(std::move(className)), message_(std::move(message)), utf8_(message_.toUtf8()) {}

int strToInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // QString::toInt accepts surrounding blanks; a port typed with them is not a number.
    if (!ok || text.trimmed() != text)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

namespace {
// A function-local static, so the display exists on first use and starts empty.
ErrorDisplay &display()
{
    static ErrorDisplay d;
    return d;
}
} // namespace

void setDefaultErrorDisplay(ErrorDisplay d) { display() = std::move(d); }

void showDefaultError(const Error &error)
{
    // AbortError is never shown, whichever display is installed.
    if (dynamic_cast<const AbortError *>(&error))
        return;
    if (display())
        display()(error);
    else
        qWarning().noquote() << error.className() << error.message();
}

} // namespace data
