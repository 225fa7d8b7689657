#pragma once

#include "error.h"

#include <QString>

// The 6-bit codec connect.ini is kept in. Every character of the input must
// have a code of 0..255 (one byte each); EncodeText throws data::Error
// "EConvertError" otherwise, without quoting the text. DecodeText never fails:
// it stops at the first character outside the alphabet and drops leftover bits.
QString EncodeText(const QString &text);
QString DecodeText(const QString &text);

// The five values of connect.ini.
struct ConnectSettings {
    QString server, port, user, pass, base;
};

// Reads <folder>/connect.ini. Values not found are empty.
// Throws data::FileError "EFOpenError" when the file cannot be opened.
ConnectSettings ReadSettings(const QString &folder);

// A value connect.ini cannot carry; `key()` says which one, so a dialog can
// name its own field.
class SettingsValueError : public data::ConvertError {
public:
    SettingsValueError(const QString &key, const QString &reason)
        : data::ConvertError(QString("Значение параметра «%1» %2").arg(key, reason)), key_(key), reason_(reason) {}
    const QString &key() const { return key_; }
    // What is wrong with the value, without quoting it (it may be the password).
    const QString &reason() const { return reason_; }

private:
    QString key_;
    QString reason_;
};

// Replaces <folder>/connect.ini in one step; the file is readable and writable
// by its owner only. Throws SettingsValueError ("EConvertError") naming the key
// when a value has a character beyond code 255 or a line break (nothing is
// written then), and data::FileError "EFCreateError" when the file cannot be
// written.
void WriteSettings(const QString &folder, const ConnectSettings &settings);

// MD5 of the Windows-1251 bytes of the text, 32 lower-case hex digits: the
// form the server keeps passwords in. A character Windows-1251 has no byte for
// is hashed as the encoder writes it: the substitute byte 0x1A (not '?').
QString Md5Hex(const QString &text);

// The signed-in employee.
struct TmyUser {
    QString tname;
    QString trull;
    int tid = 0;
};

extern TmyUser myUser;
