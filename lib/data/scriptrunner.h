#pragma once

#include "connection.h"

#include <QStringList>
#include <functional>

namespace data {

// Splits a script into statements. A statement ends at the current delimiter
// (";" at first); a line "DELIMITER x" changes it and is never part of a
// statement. Delimiters inside quoted text or comments do not count.
// Statements come back trimmed, without their delimiter; empty ones and
// ones made only of comments are left out.
QStringList splitScript(const QString &script);

// Runs a script statement by statement over a connection.
class ScriptRunner {
public:
    enum class ErrorAction {
        ShowAndContinue, // hand the error to the default error display, go on
        Continue,        // go on silently
        Fail,            // stop and raise the error
        Abort,           // stop silently
    };

    explicit ScriptRunner(Connection &connection) : connection_(connection) {}

    void setScript(const QString &script) { script_ = script; }
    const QString &script() const { return script_; }

    // Called with each statement right before it is sent, on an open
    // connection; returns the text to send.
    std::function<QString(const QString &statement)> prepareStatement;

    // The error event: the error, the failing statement and the in/out action
    // (ShowAndContinue on entry).
    std::function<void(const Error &, const QString &statement, ErrorAction &)> onError;

    // Opens the connection if it is closed (and leaves it open), then runs
    // every statement. Returns when the end of the script is reached; raises
    // when it stops with an error.
    void run();

private:
    Connection &connection_;
    QString script_;
};

} // namespace data
