#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A MariaDB server of one test's own, started with the project's scripts, so
// that the test may stop and start it. While it lives, the test's server
// (testsupport::server()) is this one.
class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    bool isValid() const { return port_ != 0; }
    int port() const { return port_; }
    void stop();
    // Kills the server at once (SIGKILL): what it had not committed is lost.
    void kill();
    void start();

private:
    bool run(const QString &function, const QStringList &args, QByteArray *output = nullptr);
    QTemporaryDir dir_;
    int port_ = 0;
    QByteArray previousPort_;
    QByteArray previousPassword_;
};

} // namespace testsupport
