#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace data {

// Base of every error the program raises on purpose. The class name is what
// the connect sequence shows before " error raised, with message : ".
class Error : public std::exception {
public:
    Error(QString className, QString message);
    const QString &className() const { return className_; }
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString className_;
    QString message_;
    QByteArray utf8_;
};

// Raised by the data layer itself (state rules, missing fields, empty dataset).
class DataError : public Error {
public:
    explicit DataError(QString message, QString className = QStringLiteral("EDatabaseError"))
        : Error(std::move(className), std::move(message)) {}
};

// A refusal by the server: the message is the server's own text.
class ServerError : public DataError {
public:
    ServerError(QString message, int code = 0)
        : DataError(std::move(message), QStringLiteral("EMySqlException")), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A silent error: ends the command, shows nothing (an error event chose not to raise).
class AbortError : public Error {
public:
    AbortError() : Error(QStringLiteral("EAbort"), QStringLiteral("Operation aborted")) {}
};

// A text that is not a decimal integer.
class ConvertError : public Error {
public:
    explicit ConvertError(QString message) : Error(QStringLiteral("EConvertError"), std::move(message)) {}
};

// A file that cannot be opened, created or written.
class FileError : public Error {
public:
    FileError(QString className, QString message) : Error(std::move(className), std::move(message)) {}
};

// Converts decimal text to an integer the way the settings and the installer
// need it: optional sign, digits only, no blanks; otherwise ConvertError
// quoting the text.
int strToInt(const QString &text);

// The application's default error display. Programs with a user interface
// install theirs; code below the widgets layer calls it to "show and go on".
using ErrorDisplay = std::function<void(const Error &)>;
void setDefaultErrorDisplay(ErrorDisplay display);
void showDefaultError(const Error &error);

} // namespace data
