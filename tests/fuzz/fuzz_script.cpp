// The splitter of the installer's creation script, over any text.
#include "fuzzcheck.h"
#include "scriptrunner.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList statements = data::splitScript(script);
    for (const QString &s : statements) {
        FUZZ_CHECK(!s.isEmpty());
        FUZZ_CHECK(s == s.trimmed());
    }
    return 0;
}
