#pragma once

#include "connection.h"
#include "dataset.h"
#include "rowstore.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>

class QThread;

namespace data {

// The rows of one statement read in a worker thread on a link of its own, so
// the thread that asked goes on working. finished() arrives on the owner's
// thread; until then nothing of the result may be touched.
class BackgroundRead : public QObject {
    Q_OBJECT
public:
    BackgroundRead(ConnectionSettings settings, QString sql, QVariantMap params, QObject *parent = nullptr);
    // Stops a read still going, cutting off a statement the server has not
    // answered yet (a lock wait may last a day), and waits for its thread.
    ~BackgroundRead() override;

    void start();

    // After finished(): the rows, or the message of the error that stopped the read.
    bool failed() const { return !error_.isEmpty(); }
    const QString &error() const { return error_; }
    // The read failed because no server answered.
    bool serverSilent() const { return serverSilent_; }
    QList<Field> &fields() { return fields_; }
    RowStore &rows() { return rows_; }

signals:
    void finished();

private:
    void run();

    ConnectionSettings settings_;
    QString sql_;
    QVariantMap params_;
    QList<Field> fields_;
    RowStore rows_;
    QString error_;
    bool serverSilent_ = false;
    std::atomic<bool> stop_{false};
    std::mutex socketMutex_;
    long long socket_ = -1; // the worker's link while a statement may be on it
    std::unique_ptr<QThread> thread_;
};

} // namespace data
