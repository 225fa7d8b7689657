#include "engine.h"
#include "error.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void encodeKnownTexts_data();
    void encodeKnownTexts();
    void roundTripEveryByte();
    void decodeStopsAtForeignCharacter_data();
    void decodeStopsAtForeignCharacter();
    void alphabetIsSafeInAFile();
    void encodeRefusesWideCharacters();

    void readSettings_data();
    void readSettings();
    void readUnopenableFile_data();
    void readUnopenableFile();
    void writeThenRead();
    void writeLeavesOwnerOnlyAccess_data();
    void writeLeavesOwnerOnlyAccess();
    void writeRefusesWideCharacters_data();
    void writeRefusesWideCharacters();
    void writeIntoMissingFolder();

    void md5_data();
    void md5();

private:
    QString folder() const { return dir_->path() + u'/'; }
    QString iniPath() const { return dir_->filePath(QStringLiteral("connect.ini")); }
    void putFile(const QByteArray &bytes) const;
    QByteArray fileBytes() const;

    std::unique_ptr<QTemporaryDir> dir_;
};

namespace {

QStringList values(const ConnectSettings &s)
{
    return {s.server, s.port, s.user, s.pass, s.base};
}

QByteArray encoded(const char *plain)
{
    return EncodeText(QString::fromLatin1(plain)).toLatin1();
}

QByteArray utf16(const QByteArray &ascii, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const char c : ascii) {
        if (littleEndian)
            out.append(c).append('\0');
        else
            out.append('\0').append(c);
    }
    return out;
}

template <typename E, typename F>
std::optional<E> thrown(F f)
{
    try {
        f();
    } catch (const E &e) {
        return e;
    }
    return std::nullopt;
}

// The symbol of each value, recovered through the codec: a byte v<<2 puts v
// in the first symbol.
QString alphabet()
{
    QString symbols;
    for (int v = 0; v < 64; ++v)
        symbols += EncodeText(QString(QChar(char16_t(v << 2)))).at(0);
    return symbols;
}

const char *fullPlain = "server=srv\r\nport=3306\r\nuser=ivanov\r\npass=secret\r\nbase=tarvesk\r\n";
const QStringList fullValues = {"srv", "3306", "ivanov", "secret", "tarvesk"};
const QStringList noValues = {"", "", "", "", ""};

} // namespace

void TestEngine::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestEngine::cleanup()
{
    dir_.reset();
}

void TestEngine::putFile(const QByteArray &bytes) const
{
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray TestEngine::fileBytes() const
{
    QFile f(iniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Expected symbols worked out by hand from the bit layout; they pin the
// alphabet too, since a changed table would make every saved file unreadable.
void TestEngine::encodeKnownTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbols");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("1 char") << "a" << "49";
    QTest::newRow("2 chars") << "ab" << "4OJ";
    QTest::newRow("3 chars") << "abc" << "4OBa";
    QTest::newRow("4 chars") << "abcd" << "4OBa2P";
    QTest::newRow("all ones") << QString(QChar(0xFF)) << "RM";
    QTest::newRow("NUL first") << QString::fromLatin1("\0\xff\r", 3) << "PrjU";
    QTest::newRow("line") << "server=\r\n" << "Fvn_g1n_r9oc";
}

void TestEngine::encodeKnownTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, symbols);
    QCOMPARE(EncodeText(text), symbols);
    QCOMPARE(DecodeText(symbols), text);
}

void TestEngine::roundTripEveryByte()
{
    QString all;
    for (int c = 0; c < 256; ++c) {
        const QString one{QChar(char16_t(c))};
        QCOMPARE(DecodeText(EncodeText(one)), one);
        all += one;
    }
    QCOMPARE(DecodeText(EncodeText(all)), all);
    std::reverse(all.begin(), all.end());
    QCOMPARE(DecodeText(EncodeText(all)), all);
}

void TestEngine::decodeStopsAtForeignCharacter_data()
{
    QTest::addColumn<QString>("breaker");
    QTest::newRow("space") << " ";
    QTest::newRow("CR") << "\r";
    QTest::newRow("LF") << "\n";
    QTest::newRow("equals") << "=";
    QTest::newRow("NUL") << QString(QChar(u'\0'));
    QTest::newRow("latin-1 letter") << QString(QChar(0xE9));
    QTest::newRow("cyrillic") << "Ж";
}

void TestEngine::decodeStopsAtForeignCharacter()
{
    QFETCH(QString, breaker);
    const QString head = EncodeText("abc");
    QCOMPARE(DecodeText(head + breaker + EncodeText("xyz")), QString("abc"));
    QCOMPARE(DecodeText(breaker + head), QString());
}

void TestEngine::alphabetIsSafeInAFile()
{
    const QString symbols = alphabet();
    QSet<QChar> seen;
    for (const QChar c : symbols) {
        QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F, qPrintable(QString("code %1").arg(c.unicode())));
        QVERIFY(c != u'=');
        QVERIFY2(!seen.contains(c), qPrintable(QString("'%1' twice").arg(c)));
        seen.insert(c);
        // Six bits never make a character.
        QCOMPARE(DecodeText(QString(c)), QString());
    }
    QCOMPARE(seen.size(), 64);

    // Every other printable character ends the text.
    const QString head = EncodeText("abc");
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        if (!seen.contains(QChar(c)))
            QCOMPARE(DecodeText(head + QChar(c) + head), QString("abc"));
    }
}

void TestEngine::encodeRefusesWideCharacters()
{
    const auto e = thrown<data::Error>([] { EncodeText("abcЖ"); });
    QVERIFY(e);
    QCOMPARE(e->className(), QString("EConvertError"));
    QVERIFY(!e->message().contains("abc"));
}

void TestEngine::readSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    const QByteArray full = encoded(fullPlain);
    QTest::newRow("encoded line") << full + "\r\n" << fullValues;
    QTest::newRow("no line break") << full << fullValues;
    QTest::newRow("UTF-8 BOM") << "\xEF\xBB\xBF" + full + "\r\n" << fullValues;
    QTest::newRow("UTF-16 LE") << utf16(full + "\r\n", true) << fullValues;
    QTest::newRow("UTF-16 BE") << utf16(full + "\r\n", false) << fullValues;
    QTest::newRow("later lines ignored") << full + "\r\n" + encoded("server=other\r\n") + "\r\n" << fullValues;
    QTest::newRow("LF only") << full + "\n" << fullValues;

    QTest::newRow("plain text") << QByteArray(fullPlain) << noValues;
    QTest::newRow("empty first line") << "\r\n" + full + "\r\n" << noValues;
    QTest::newRow("only CR LF") << QByteArray("\r\n") << noValues;
    QTest::newRow("empty file") << QByteArray() << noValues;
    QTest::newRow("stops at blank")
            << encoded("server=a\r\n") + " " + encoded("port=b\r\n") << QStringList{"a", "", "", "", ""};

    QTest::newRow("value holds =") << encoded("pass=a=b\r\n") << QStringList{"", "", "", "a=b", ""};
    QTest::newRow("any case") << encoded("SERVER=s\r\nPort=1\r\nuSeR=u\r\nPASS=p\r\nBase=b")
                              << QStringList{"s", "1", "u", "p", "b"};
    QTest::newRow("first wins") << encoded("user=first\r\nuser=second\r\n") << QStringList{"", "", "first", "", ""};
    QTest::newRow("blank around name") << encoded("server = x\r\n port=1\r\nuser =u\r\n") << noValues;
    QTest::newRow("blanks in value kept")
            << encoded("server=  x  \r\npass= p \r\nbase=\r\n") << QStringList{"  x  ", "", "", " p ", ""};
    QTest::newRow("lone CR and LF") << encoded("server=a\rport=b\nuser=c\r\npass=d")
                                    << QStringList{"a", "b", "c", "d", ""};
    QTest::newRow("lines without name") << encoded("server\r\n=x\r\nserver=y\r\n") << QStringList{"y", "", "", "", ""};
}

void TestEngine::readSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    putFile(file);
    QCOMPARE(values(ReadSettings(folder())), expected);
}

void TestEngine::readUnopenableFile_data()
{
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("missing") << false;
    QTest::newRow("a folder") << true;
}

void TestEngine::readUnopenableFile()
{
    QFETCH(bool, asFolder);
    if (asFolder)
        QVERIFY(QDir(dir_->path()).mkdir("connect.ini"));
    const auto e = thrown<data::FileError>([this] { ReadSettings(folder()); });
    QVERIFY(e);
    QCOMPARE(e->className(), QString("EFOpenError"));
    QVERIFY2(e->message().startsWith(QString("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(iniPath()))),
             qPrintable(e->message()));
    // The system's reason follows.
    QVERIFY(!e->message().endsWith(". "));
}

void TestEngine::writeThenRead()
{
    putFile("old contents that must go away\r\nsecond line\r\n");
    const ConnectSettings s{"host=1 ", "", " u s e r ", QString::fromLatin1("p=a=ss\t\xe9\xff\x01"), "tarvesk"};
    // Without the trailing separator, the way a caller may also pass it.
    WriteSettings(dir_->path(), s);

    const QByteArray bytes = fileBytes();
    QVERIFY(bytes.endsWith("\r\n"));
    const QByteArray line = bytes.chopped(2);
    for (const char c : line)
        QVERIFY2(c > 0x20 && c < 0x7F && c != '=', qPrintable(QString("byte %1").arg(int(uchar(c)))));
    QCOMPARE(DecodeText(QString::fromLatin1(line)),
             "server=host=1 \r\nport=\r\nuser= u s e r \r\npass=" + s.pass + "\r\nbase=tarvesk\r\n");
    QCOMPARE(values(ReadSettings(folder())), values(s));
}

void TestEngine::writeLeavesOwnerOnlyAccess_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("over a world-readable file") << true;
}

void TestEngine::writeLeavesOwnerOnlyAccess()
{
#ifndef Q_OS_UNIX
    QSKIP("Access rights are checked on Unix only");
#endif
    QFETCH(bool, existing);
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther;
    if (existing) {
        putFile("x\r\n");
        QVERIFY(QFile::setPermissions(iniPath(), everyone));
    }
    WriteSettings(folder(), {"s", "1", "u", "p", "b"});
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser;
    QCOMPARE(QFile::permissions(iniPath()), ownerOnly);
}

void TestEngine::writeRefusesWideCharacters_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("server") << "server" << "Ж";
    QTest::newRow("port") << "port" << "33😀";
    QTest::newRow("user") << "user" << "ivanЖ";
    QTest::newRow("pass") << "pass" << "секрет";
    QTest::newRow("base, after four good ones") << "base" << "x😀";
    QTest::newRow("line break could forge a key") << "server" << "host\r\nport=1";
    QTest::newRow("lone LF") << "pass" << "a\nb";
}

void TestEngine::writeRefusesWideCharacters()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    WriteSettings(folder(), {"srv", "3306", "ivanov", "secret", "tarvesk"});
    const QByteArray before = fileBytes();

    ConnectSettings s{"new", "1", "newuser", "newpass", "newbase"};
    QString *fields[] = {&s.server, &s.port, &s.user, &s.pass, &s.base};
    const QStringList keys = {"server", "port", "user", "pass", "base"};
    *fields[keys.indexOf(key)] = value;

    const auto e = thrown<data::Error>([&] { WriteSettings(folder(), s); });
    QVERIFY(e);
    QCOMPARE(e->className(), QString("EConvertError"));
    QVERIFY2(e->message().contains("«" + key + "»"), qPrintable(e->message()));
    QVERIFY(!e->message().contains(value));
    QCOMPARE(fileBytes(), before);
    // No half-written temporary file left beside it either.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"connect.ini"});
}

void TestEngine::writeIntoMissingFolder()
{
    const QString missing = dir_->filePath("absent") + u'/';
    const auto e = thrown<data::FileError>([&] { WriteSettings(missing, {"s", "1", "u", "topsecret", "b"}); });
    QVERIFY(e);
    QCOMPARE(e->className(), QString("EFCreateError"));
    const QString path = QDir::toNativeSeparators(missing + "connect.ini");
    QVERIFY2(e->message().startsWith(QString("Cannot create file \"%1\". ").arg(path)), qPrintable(e->message()));
    QVERIFY(!e->message().contains("topsecret"));
}

// Cyrillic rows: `printf '...' | iconv -t cp1251 | md5sum`.
void TestEngine::md5_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("first password") << "735" << "6cd67d9b6f0150c77bda2eda01ae484c";
    QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("cyrillic word") << "пароль" << "749789e4982b0c563f6729aac100a614";
    QTest::newRow("mixed") << "Пароль123" << "aa710476e0054592eefcae6ca2d9136e";
    QTest::newRow("irregular half of the table") << "АЯаяЁё№€«»—" << "e66d15c39fe7674491263b9babec0227";
    // Same as printf 'a\x1ab' | md5sum: the encoder's substitute byte.
    QTest::newRow("outside windows-1251") << "a😀b" << "f0c364566dfd4dc8f2149fb2d0bb5844";
}

void TestEngine::md5()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(Md5Hex(text), hex);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
