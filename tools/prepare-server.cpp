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

namespace {

QString randomPassword()
{
    static const char symbols[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 16; ++i)
        out += QLatin1Char(symbols[QRandomGenerator::system()->bounded(int(sizeof symbols) - 1)]);
    return out;
}

void failOnError(data::ScriptRunner &runner)
{
    runner.onError = [](const data::Error &, const QString &, data::ScriptRunner::ErrorAction &a) {
        a = data::ScriptRunner::ErrorAction::Fail;
    };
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

        QSqlQuery q = root.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = 'tarvesk'"));
        q.next();
        const bool haveDatabase = q.value(0).toInt() == 1;
        if (haveDatabase && haveSettings)
            return 0;

        const QString password = randomPassword();
        data::ScriptRunner runner(root);
        failOnError(runner);
        if (!haveDatabase) {
            installer::prepareCreationRunner(runner, root, password);
            std::printf("Создана база tarvesk.\n");
        } else {
            runner.setScript(installer::setAccountPasswordStatement());
            installer::useAccountPassword(runner, root, password);
        }
        runner.run();
        WriteSettings(folder, {root.server(), QString::number(root.port()), QStringLiteral("tarvesk"), password,
                               QStringLiteral("tarvesk")});
        std::printf("Записан %sconnect.ini.\n", qPrintable(QDir::toNativeSeparators(folder)));
        return 0;
    } catch (const data::Error &e) {
        std::fprintf(stderr, "prepare-server: %s\n", e.what());
        return 1;
    }
}
