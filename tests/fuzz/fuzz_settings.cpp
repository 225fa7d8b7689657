// The connection-settings decoder and the reader of connect.ini, over any bytes.
#include "engine.h"
#include "fuzzcheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

bool byteWide(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 255)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // As one-byte text and as UTF-16 code units (lone surrogates included).
    const QString texts[] = {QString::fromLatin1(bytes),
                             QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2)};
    for (const QString &text : texts) {
        const QString decoded = DecodeText(text);
        FUZZ_CHECK(decoded.size() <= text.size() * 6 / 8);
        FUZZ_CHECK(byteWide(decoded));
        FUZZ_CHECK(DecodeText(EncodeText(decoded)) == decoded);
    }

    // The same bytes as the file itself.
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("connect.ini")));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    file.close();
    const ConnectSettings s = ReadSettings(folder.path());
    for (const QString *value : {&s.server, &s.port, &s.user, &s.pass, &s.base}) {
        FUZZ_CHECK(byteWide(*value));
        FUZZ_CHECK(!value->contains(u'\r') && !value->contains(u'\n'));
    }
    return 0;
}
