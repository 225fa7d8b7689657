#include "scriptrunner.h"

#include <QRegularExpression>

namespace data {

namespace {

// Reads a "DELIMITER x" command standing alone on the line that starts at pos.
bool readDelimiterCommand(const QString &script, qsizetype pos, QString &delimiter, qsizetype &lineEnd)
{
    static const QRegularExpression re(QStringLiteral(R"(\A[ \t]*DELIMITER[ \t]+(\S+)[ \t]*$)"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::MultilineOption);
    qsizetype end = script.indexOf(QLatin1Char('\n'), pos);
    if (end < 0)
        end = script.size();
    const QString line = script.mid(pos, end - pos).remove(QLatin1Char('\r'));
    const auto m = re.match(line);
    if (!m.hasMatch())
        return false;
    delimiter = m.captured(1);
    lineEnd = end;
    return true;
}

} // namespace

QStringList splitScript(const QString &script)
{
    enum class State { Code, Quote, LineComment, BlockComment };
    QStringList statements;
    QString delimiter = QStringLiteral(";");
    QString current;
    bool hasCode = false;  // the statement holds something besides blanks and comments
    bool lineStart = true;
    State state = State::Code;
    QChar quote;

    auto finish = [&] {
        if (hasCode)
            statements << current.trimmed();
        current.clear();
        hasCode = false;
    };

    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = script.at(i);
        switch (state) {
        case State::Code:
            if (lineStart && !hasCode) {
                qsizetype lineEnd;
                QString d;
                if (readDelimiterCommand(script, i, d, lineEnd)) {
                    delimiter = d;
                    i = lineEnd;
                    continue;
                }
            }
            if (QStringView(script).mid(i).startsWith(delimiter)) {
                finish();
                i += delimiter.size();
                lineStart = false;
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                state = State::Quote;
                quote = c;
                hasCode = true;
            } else if (c == QLatin1Char('#')) {
                state = State::LineComment;
            } else if (c == QLatin1Char('-') && i + 2 <= n && script.mid(i, 2) == QLatin1String("--")
                       && (i + 2 == n || script.at(i + 2).isSpace())) {
                state = State::LineComment;
            } else if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
                state = State::BlockComment;
                current += QLatin1String("/*");
                i += 2;
                lineStart = false;
                continue;
            } else if (!c.isSpace()) {
                hasCode = true;
            }
            break;
        case State::Quote:
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < n) {
                current += c;
                current += script.at(i + 1);
                i += 2;
                continue;
            }
            if (c == quote)
                state = State::Code;
            break;
        case State::LineComment:
            if (c == QLatin1Char('\n'))
                state = State::Code;
            break;
        case State::BlockComment:
            if (c == QLatin1Char('*') && i + 1 < n && script.at(i + 1) == QLatin1Char('/')) {
                current += QLatin1String("*/");
                i += 2;
                state = State::Code;
                lineStart = false;
                continue;
            }
            break;
        }
        current += c;
        lineStart = (c == QLatin1Char('\n'));
        ++i;
    }
    finish();
    return statements;
}

void ScriptRunner::run()
{
    connection_.open();
    const QStringList statements = splitScript(script_);
    for (const QString &statement : statements) {
        try {
            const QString text = prepareStatement ? prepareStatement(statement) : statement;
            connection_.exec(text);
        } catch (const AbortError &) {
            continue; // the connection's error event chose to swallow it
        } catch (const Error &error) {
            ErrorAction action = ErrorAction::ShowAndContinue;
            if (onError)
                onError(error, statement, action);
            switch (action) {
            case ErrorAction::ShowAndContinue:
                showDefaultError(error);
                break;
            case ErrorAction::Continue:
                break;
            case ErrorAction::Fail:
                throw;
            case ErrorAction::Abort:
                throw AbortError();
            }
        }
    }
}

} // namespace data
