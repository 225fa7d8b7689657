/*
 * Reads one statement's rows on a worker thread, over a link opened there from copied settings,
 * and leaves the fields, the rows or an error message for the owner after finished(). Stopping
 * works by two routes: the destructor sets stop_, which the worker checks before each statement
 * and at each progress call, throwing LoadCancelled; and it shuts down socket_, so a statement
 * blocked on the server returns at once. socketMutex_ guards socket_, which holds the link's
 * socket only while a statement may be on it.
 */
#include "backgroundread.h"

#include "clientlink.h"
#include "resultreader.h"

#include <QScopeGuard>

#include <QThread>

namespace data {

BackgroundRead::BackgroundRead(ConnectionSettings settings, QString sql, QVariantMap params, QObject *parent)
    : QObject(parent), settings_(std::move(settings)), sql_(std::move(sql)), params_(std::move(params))
{
}

BackgroundRead::~BackgroundRead()
{
    if (thread_) {
        {
            const std::lock_guard lock(socketMutex_);
            stop_ = true;
            // Done under the lock, so the worker cannot clear socket_ and close its link in
            // between; with socket_ at -1 nothing is shut down.
            shutDownSocket(socket_);
        }
        // Waits even when the read has already ended, so the thread never outlives the fields it
        // uses.
        thread_->wait();
    }
}

void BackgroundRead::start()
{
    thread_.reset(QThread::create([this] { run(); }));
    // QThread emits finished on the worker; the queued connection delivers it on this object's
    // thread.
    connect(thread_.get(), &QThread::finished, this, &BackgroundRead::finished, Qt::QueuedConnection);
    thread_->start(QThread::LowPriority);
}

void BackgroundRead::run()
{
    try {
        // Created, used and destroyed in this thread, as a database link must be.
        Connection link;
        link.setSettings(settings_);
        link.open();
        // Each statement's link is noted for the destructor, which may cut it
        // off; the note goes before the link closes.
        link.beforeStatement = [this, &link](const QString &) {
            const std::lock_guard lock(socketMutex_);
            if (stop_)
                throw LoadCancelled();
            socket_ = clientSocketOf(link);
        };
        const auto forgetSocket = [this] {
            const std::lock_guard lock(socketMutex_);
            socket_ = -1;
        };
        link.afterStatement = [forgetSocket](const QString &) { forgetSocket(); };
        // Declared after the link, so the guard clears socket_ before the link is destroyed, also
        // when readStatement throws.
        const auto forget = qScopeGuard(forgetSocket);
        readStatement(link, sql_, params_, fields_, rows_, [this](qint64) {
            if (stop_)
                throw LoadCancelled();
        });
    } catch (const ServerError &e) {
        // A server error is caught on its own so its code can decide serverSilent_, which the
        // owner uses to update the connection's answering flag.
        error_ = e.message();
        serverSilent_ = isServerSilent(e.code());
    } catch (const Error &e) {
        error_ = e.message();
    } catch (const std::exception &e) {
        error_ = QString::fromUtf8(e.what());
    }
}

} // namespace data
