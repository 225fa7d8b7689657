#pragma once

#include <QByteArray>
#include <QStringView>

// Windows-1251, the code page of the database and of the password digest,
// from a table of our own, so every platform encodes alike with or without ICU.
namespace data::cp1251 {

// The byte of a character; -1 when the code page has none.
int byteOf(char16_t c);

// The index of the first character the code page cannot hold; -1 when all fit.
qsizetype firstUnencodable(QStringView text);

// The bytes of the text; a character without a byte (a surrogate pair counts
// as one) becomes the substitute 0x1A, as the platform encoders write it.
QByteArray encode(QStringView text);

} // namespace data::cp1251
