// The report template reader, over any bytes; a file it cannot read is a
// ReportError, nothing else.
#include "reporterror.h"
#include "templatereader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        report::readTemplate(buffer, QStringLiteral("fuzz.fr3"));
    } catch (const report::ReportError &) {
    }
    return 0;
}
