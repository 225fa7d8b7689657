#include "engine.h"

#include "cp1251.h"
#include "error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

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
    return QString::fromLatin1(QCryptographicHash::hash(data::cp1251::encode(text), QCryptographicHash::Md5).toHex());
}
