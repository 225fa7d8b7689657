// The parser of a memo's text and its [expressions], over any text; text it
// cannot read is a ReportError, nothing else.
#include "expression.h"
#include "reporterror.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        report::parseMemoText(text, QStringLiteral("fuzz"));
    } catch (const report::ReportError &) {
    }
    return 0;
}
