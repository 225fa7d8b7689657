#include "engine.h"

#include "error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

TmyUser myUser;

namespace {

// Letters, digits, '-' and '_' in a fixed shuffled order: nothing an editor
// or an ini parser treats specially, no blank, no '='.
constexpr char alphabet[] = "PKCEek-8JBcIyUDr9isQNnOz42G0FgL6HYpaum1Vlf5XwAdhMt_Sobv73WTxjZqR";
static_assert(sizeof(alphabet) == 64 + 1);

// Value of each ASCII character in the alphabet, -1 for the rest.
constexpr std::array<int, 128> symbolValues = [] {
    std::array<int, 128> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = i;
    return values;
}();

int symbolValue(QChar c)
{
    return c.unicode() < 128 ? symbolValues[c.unicode()] : -1;
}

const QString fileName = QStringLiteral("connect.ini");

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = ++i;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString fileText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // The BOM is cut off here, so the decoder must not eat a second one.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::ConvertInitialBom)(bytes.mid(2));
    // The file holds only ASCII symbols, so a platform without Windows-1251
    // reads it just as well as Latin-1.
    QStringDecoder ansi("windows-1251");
    if (ansi.isValid())
        return ansi(bytes);
    return QString::fromLatin1(bytes);
}

QString valueOf(const QStringList &lines, QStringView key)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
// 0x98 has no character and maps to U+0098, as the ICU table does.
constexpr char16_t cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// For Qt builds without ICU (Windows): the bytes the ICU encoder gives for
// every character Windows-1251 holds, so a password hashes alike everywhere.
// Any other character becomes 0x1A; ICU writes nothing instead for a few
// invisible ones (zero-width marks, variation selectors, U+FEFF).
QByteArray cp1251Fallback(const QString &text)
{
    constexpr char substitute = '\x1A';
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            out += char(c);
        } else if (c >= 0x0410 && c <= 0x044F) {
            out += char(0xC0 + (c - 0x0410));
        } else if (QChar::isHighSurrogate(c)) {
            // A pair is one character and gets one substitute.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            out += substitute;
        } else {
            char byte = substitute;
            for (int k = 0; k < 64; ++k) {
                if (cp1251High[k] == c) {
                    byte = char(0x80 + k);
                    break;
                }
            }
            out += byte;
        }
    }
    return out;
}

QByteArray cp1251Bytes(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    if (encoder.isValid())
        return encoder.encode(text);
    return cp1251Fallback(text);
}

} // namespace

QString EncodeText(const QString &text)
{
    QString out;
    out.reserve((text.size() * 8 + 5) / 6);
    unsigned acc = 0;
    int bits = 0;
    for (const QChar c : text) {
        if (c.unicode() > 255)
            throw data::Error(QStringLiteral("EConvertError"),
                              QString("Текст содержит символы, которые нельзя закодировать "
                                      "(допустимы только символы с кодами 0–255)"));
        acc = acc * 256 + c.unicode();
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += QLatin1Char(alphabet[acc >> bits]);
            acc &= (1u << bits) - 1;
        }
    }
    if (bits > 0)
        out += QLatin1Char(alphabet[acc << (6 - bits)]);
    return out;
}

QString DecodeText(const QString &text)
{
    QString out;
    out.reserve(text.size() * 6 / 8);
    unsigned acc = 0;
    int bits = 0;
    for (const QChar c : text) {
        const int value = symbolValue(c);
        if (value < 0)
            break;
        acc = acc * 64 + unsigned(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += QChar(char16_t((acc >> bits) & 255));
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

ConnectSettings ReadSettings(const QString &folder)
{
    const QString path = QDir(folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw data::FileError(QStringLiteral("EFOpenError"),
                              QString("Cannot open file \"%1\". %2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw data::FileError(QStringLiteral("EReadError"),
                              QString("Cannot read file \"%1\". %2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));

    // Only the first line carries the symbols; decoding stops at its line break.
    QString joined;
    for (const QString &line : splitLines(fileText(bytes)))
        joined += line + QStringLiteral("\r\n");
    const QStringList lines = splitLines(DecodeText(joined));

    ConnectSettings s;
    s.server = valueOf(lines, u"server");
    s.port = valueOf(lines, u"port");
    s.user = valueOf(lines, u"user");
    s.pass = valueOf(lines, u"pass");
    s.base = valueOf(lines, u"base");
    return s;
}

void WriteSettings(const QString &folder, const ConnectSettings &settings)
{
    const std::pair<QString, const QString *> fields[] = {
            {QStringLiteral("server"), &settings.server}, {QStringLiteral("port"), &settings.port},
            {QStringLiteral("user"), &settings.user},     {QStringLiteral("pass"), &settings.pass},
            {QStringLiteral("base"), &settings.base},
    };
    // Refuse before the file is touched; the message names the key only,
    // never the value, which may be the password.
    for (const auto &[key, value] : fields) {
        for (const QChar c : *value) {
            if (c.unicode() > 255)
                throw SettingsValueError(key, QString("содержит символы, которые нельзя сохранить в connect.ini "
                                                      "(допустимы только латинские буквы, цифры и знаки)"));
            // A line break inside a value would read back as a line of its own
            // and could stand in for another key.
            if (c == u'\r' || c == u'\n')
                throw SettingsValueError(key, QString("не может содержать перевод строки"));
        }
    }

    QString plain;
    for (const auto &[key, value] : fields)
        plain += key + u'=' + *value + QStringLiteral("\r\n");
    const QByteArray bytes = (EncodeText(plain) + QStringLiteral("\r\n")).toLatin1();

    const QString path = QDir(folder).filePath(fileName);
    const auto fail = [&path](const QString &reason) {
        return data::FileError(QStringLiteral("EFCreateError"),
                               QString("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
    };
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // QSaveFile replaces the old file only on commit, so a failure leaves it whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fail(file.errorString());
    if (!file.setPermissions(ownerOnly))
        throw fail(file.errorString());
    if (file.write(bytes) != bytes.size())
        throw fail(file.errorString());
    if (!file.commit())
        throw fail(file.errorString());

#ifdef Q_OS_UNIX
    // The file holds the password: make sure nobody else can read it, even if
    // the rename kept other rights than the ones set above.
    constexpr QFileDevice::Permissions checked = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((QFile::permissions(path) & checked) != ownerOnly
        && (!QFile::setPermissions(path, ownerOnly) || (QFile::permissions(path) & checked) != ownerOnly))
        throw fail(QStringLiteral("Its access rights cannot be limited to the owner."));
#endif
}

QString Md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(cp1251Bytes(text), QCryptographicHash::Md5).toHex());
}
