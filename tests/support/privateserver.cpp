/*
 * Runs a MariaDB server for one test through functions of a bash script, and while it runs it
 * points the shared test settings (the port and root password environment variables) at that
 * server. The constructor asks the script for a free port, starts the server in a temporary
 * directory and reads the root password from a file there. Only then does it overwrite the
 * variables, after saving the old values for the destructor, which stops the server and restores
 * them. A port of 0 marks a server that never came up; such an object's destructor touches
 * nothing.
 */
#include "privateserver.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace testsupport {

PrivateServer::PrivateServer()
{
    QByteArray freePort;
    if (!run(QStringLiteral("mariadb_free_port"), {}, &freePort))
        return;
    const int port = freePort.trimmed().toInt();
    // An empty or non-numeric reply gives 0 from toInt, so the object stays invalid and no
    // variable changes.
    if (port <= 0)
        return;
    // Saved before anything is set, so the destructor can hand the variables back to the server
    // that was in use before.
    previousPort_ = qgetenv("TARVESK_TEST_PORT");
    previousPassword_ = qgetenv("TARVESK_TEST_ROOT_PASSWORD");
    port_ = port;
    start();
    QFile password(dir_.filePath(QStringLiteral("root-password")));
    // Without the password file the start counts as failed: port_ returns to 0, the variables stay
    // untouched, and the destructor will neither stop nor restore.
    if (!password.open(QIODevice::ReadOnly)) {
        port_ = 0;
        return;
    }
    qputenv("TARVESK_TEST_PORT", QByteArray::number(port_));
    qputenv("TARVESK_TEST_ROOT_PASSWORD", password.readAll());
}

PrivateServer::~PrivateServer()
{
    if (!port_)
        return;
    stop();
    qputenv("TARVESK_TEST_PORT", previousPort_);
    qputenv("TARVESK_TEST_ROOT_PASSWORD", previousPassword_);
}

bool PrivateServer::run(const QString &function, const QStringList &args, QByteArray *output)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With no buffer from the caller, the script's output is thrown away; its errors still reach
    // the test's own stderr through the forwarded channel.
    if (!output)
        shell.setStandardOutputFile(QProcess::nullDevice());
    // bash -c sources the script given as $0 and then calls the named function with the remaining
    // arguments as "$@". For mariadb_stop with {dir}, the function gets the directory as $1.
    shell.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"),
                                                    QStringLiteral(". \"$0\"; %1 \"$@\"").arg(function),
                                                    QStringLiteral(TARVESK_SCRIPTS_DIR "/mariadb.sh")}
                                            + args);
    // Success needs the shell to finish within two minutes, exit normally and return 0; a timeout
    // counts as failure.
    const bool ok = shell.waitForFinished(120000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    if (output)
        *output = shell.readAllStandardOutput();
    return ok;
}

void PrivateServer::start()
{
    // QVERIFY2 fails the running test but returns only from this function, so the caller carries
    // on after a failed start.
    QVERIFY2(run(QStringLiteral("mariadb_start"), {dir_.path(), QString::number(port_)}), "the server did not start");
}

void PrivateServer::stop()
{
    QVERIFY2(run(QStringLiteral("mariadb_stop"), {dir_.path()}), "the server did not stop");
}

void PrivateServer::kill()
{
    QVERIFY2(run(QStringLiteral("mariadb_kill"), {dir_.path()}), "the server was not killed");
}

} // namespace testsupport
