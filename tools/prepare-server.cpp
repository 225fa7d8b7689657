// Prepares a private server for the run command: creates the database with the
// installer's own script when it is missing, and writes the client's
// connect.ini. The account gets a fresh random password whenever a new
// connect.ini is written.
//   prepare-server HOST PORT CLIENT_FOLDER   (root password in TARVESK_ROOT_PASSWORD)
#include "creationscript.h"
#include "engine.h"
#include "scriptrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <cstdio>
#include <optional>

namespace {

QString randomPassword()
{
    static const char symbols[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 16; ++i)
        out += QLatin1Char(symbols[QRandomGenerator::system()->bounded(int(sizeof symbols) - 1)]);
    return out;
}

// Any refusal stops the script, except the account existing already (a
// database dropped by hand keeps its account): the password is set anew below.
void failOnError(data::ScriptRunner &runner)
{
    runner.onError = [](const data::Error &e, const QString &statement, data::ScriptRunner::ErrorAction &a) {
        const auto *server = dynamic_cast<const data::ServerError *>(&e);
        const bool accountExists = server && server->code() == 1396 && statement.startsWith(QLatin1String("CREATE USER"));
        a = accountExists ? data::ScriptRunner::ErrorAction::Continue : data::ScriptRunner::ErrorAction::Fail;
    };
}

const QStringList tables = {QStringLiteral("info_org"), QStringLiteral("klients"), QStringLiteral("sotrudniki"),
                            QStringLiteral("worktarvesk")};

// The tables of the database that are missing; nullopt when there is no database at all.
std::optional<QStringList> missingTables(data::Connection &root)
{
    QSqlQuery schema = root.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = 'tarvesk'"));
    schema.next();
    if (schema.value(0).toInt() == 0)
        return std::nullopt;
    QStringList missing = tables;
    QSqlQuery q = root.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'tarvesk'"));
    while (q.next())
        missing.removeAll(q.value(0).toString());
    return missing;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: prepare-server HOST PORT CLIENT_FOLDER\n");
        return 2;
    }
    try {
        data::Connection root;
        root.setServer(QString::fromLocal8Bit(argv[1]));
        root.setPort(data::strToInt(QString::fromLocal8Bit(argv[2])));
        root.setUserName(QStringLiteral("root"));
        root.setPassword(qEnvironmentVariable("TARVESK_ROOT_PASSWORD"));
        root.open();
        const QString folder = QDir(QString::fromLocal8Bit(argv[3])).absolutePath() + QLatin1Char('/');
        const bool haveSettings = QFileInfo::exists(folder + QStringLiteral("connect.ini"));

        const std::optional<QStringList> missing = missingTables(root);
        if (missing && !missing->isEmpty()) {
            std::fprintf(stderr,
                         "prepare-server: база tarvesk есть, но в ней нет таблиц: %s. Удалите её "
                         "(DROP DATABASE tarvesk) и запустите снова, или создайте её установщиком.\n",
                         qPrintable(missing->join(QStringLiteral(", "))));
            return 1;
        }
        const bool haveDatabase = missing.has_value();
        if (haveDatabase && haveSettings)
            return 0;

        const QString password = randomPassword();
        data::ScriptRunner runner(root);
        if (!haveDatabase)
            installer::prepareCreationRunner(runner, root, password);
        else {
            runner.setScript(installer::setAccountPasswordStatement());
            installer::useAccountPassword(runner, root, password);
        }
        failOnError(runner);
        runner.run();
        if (!haveDatabase)
            std::printf("Создана база tarvesk.\n");
        WriteSettings(folder, {root.server(), QString::number(root.port()), QStringLiteral("tarvesk"), password,
                               QStringLiteral("tarvesk")});
        std::printf("Записан %sconnect.ini.\n", qPrintable(QDir::toNativeSeparators(folder)));
        return 0;
    } catch (const data::Error &e) {
        std::fprintf(stderr, "prepare-server: %s\n", e.what());
        return 1;
    }
}
