#pragma once

#include "connection.h"
#include "rowstore.h"

#include <QObject>
#include <QVariant>
#include <QHash>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class BackgroundRead;

enum class DatasetState { Inactive, Browse, Edit, Insert };

struct Field {
    QString name;
    QMetaType type;
    bool autoValue = false; // filled by the server (AUTO_INCREMENT)
    int size = 0;           // characters a text column holds; 0 for other types
    int scale = 0;          // digits after the point of a DECIMAL column
    int digits = 0;         // all the digits a DECIMAL column holds; 0 when not known
};

// Another desk changed or deleted the row since this one read it; nothing
// was written. The dataset already holds the row as it is stored now.
class RowConflictError : public DataError {
public:
    enum class Kind { Changed, Deleted };
    struct FieldConflict {
        int field = -1;
        QString label;
        QVariant read;   // what this desk read
        QVariant theirs; // what is stored now
        QVariant mine;   // what this desk wants to write
    };
    RowConflictError(Kind kind, QString message, QList<FieldConflict> fields = {})
        : DataError(std::move(message)), kind_(kind), fields_(std::move(fields)) {}
    Kind kind() const { return kind_; }
    const QList<FieldConflict> &fields() const { return fields_; }

private:
    Kind kind_;
    QList<FieldConflict> fields_;
};

// A long read of rows stopped by the user (Dataset::cancelLoad): nothing
// changed. Silent, as every abort is.
class LoadCancelled : public AbortError {
public:
    LoadCancelled() = default;
};

// Rows of one statement held in memory with one current row, shared by every
// control bound to the dataset. Browse, edit and insert follow the rules the
// whole program relies on:
//  - moving, appending or starting another change ends a pending change:
//    posted when a field was changed, dropped otherwise;
//  - a refused post leaves the state and the typed values as they were;
//  - edit() on an empty dataset appends; edit() while a row is pending does nothing;
//  - an update writes only the fields changed, and only while each of them
//    still holds the value this desk read; a post completes whole or leaves
//    the rows and the state as they were, and is never sent twice.
class Dataset : public QObject {
    Q_OBJECT
public:
    Dataset(Connection &connection, const QString &name, QObject *parent = nullptr);
    ~Dataset() override;

    const QString &name() const { return name_; }
    Connection &connection() { return connection_; }

    void open();
    void close();
    // Runs the statement again, keeping the current row by key where possible.
    void refresh();
    // Runs the statement again (with its parameters as they are now) and
    // replaces the rows only once all of them are read; the first row becomes
    // current. A pending change ends first. Cancelled (LoadCancelled), it
    // leaves the rows as they were; failed, it leaves the dataset closed, as
    // a failed open does. Opens a closed dataset.
    void reopen();

    // Reads the rows again on a link of its own in a worker thread, so the
    // window goes on working meanwhile; backgroundRefreshDone() follows. The
    // new rows take the place of the old only when nothing changed here in
    // between (no pending row, post, delete or reopen); the current row is
    // kept by key. Does nothing while a read is going on or a row is pending.
    void refreshInBackground();
    bool isRefreshingInBackground() const { return background_ != nullptr; }

    // While rows are read, loadProgress reports how many arrived, about every
    // 30 ms, and loadFinished follows the read, however it ended (only after
    // a loadProgress). A receiver of loadProgress may call cancelLoad(): the
    // read then stops and open() or reopen() raise LoadCancelled.
    bool isLoading() const { return loading_; }
    void cancelLoad() { cancelRequested_ = loading_; }
    static constexpr int progressIntervalMs = 30;
    bool isOpen() const { return state_ != DatasetState::Inactive; }
    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }

    // Stored rows, plus the pending new row while inserting.
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    int currentRow() const { return current_; }
    void setCurrentRow(int row);
    void first() { setCurrentRow(0); }
    void last() { setCurrentRow(rowCount() - 1); }
    void next() { setCurrentRow(current_ + 1); }
    void prior() { setCurrentRow(current_ - 1); }

    const QList<Field> &fields() const { return fields_; }
    // The stored rows in compact form (not the pending values), for code that
    // reads many cells at once; value() is the one way for a single cell.
    const RowStore &store() const { return rows_; }
    int fieldCount() const { return int(fields_.size()); }
    int findField(const QString &name) const; // -1 when missing
    int fieldIndex(const QString &name) const; // raises when missing
    // The key of a stored row (null for a table without a key), and the row
    // that holds a key now (-1 when none does).
    QVariant keyOf(int row) const;
    int rowWithKey(const QVariant &key) const;
    // The name a user knows a field by, for messages; the column name by default.
    void setFieldLabel(const QString &field, const QString &label);
    QString fieldLabel(int field) const;

    // A stored value, or the pending value on the pending row.
    QVariant value(int row, int field) const;
    // The value of the current row (the pending one while editing); null when empty.
    QVariant fieldValue(const QString &field) const;
    QVariant fieldValue(int field) const;
    QString fieldText(const QString &field) const { return fieldValue(field).toString(); }
    // The value the current row had when it was last read or posted (null for a new row).
    QVariant storedValue(const QString &field) const;
    // Changes the pending row; raises unless editing or inserting.
    void setFieldValue(const QString &field, const QVariant &value);
    void setFieldValue(int field, const QVariant &value);
    // A value a window fills in for the user (a new row's date): it is
    // written with the row, but alone does not make the row worth posting.
    void setFieldDefault(const QString &field, const QVariant &value);
    // True once the user changed a field of the pending row.
    bool modified() const { return modified_; }

    void append();
    void edit();
    // Writes the pending row. When another desk changed a field this desk
    // changes, nothing is written: the stored row is read again (fields this
    // desk did not touch take the new values), the pending values stay, and
    // RowConflictError names the fields; posting again then writes over
    // theirs, cancel() takes theirs. When the row was deleted meanwhile, it
    // leaves the rows and the pending values become a new row (post inserts
    // them, cancel drops them).
    void post();
    void cancel();
    // Deletes the current row; RowConflictError when it was already gone
    // (it leaves the rows all the same).
    void remove();
    // Ends a pending change: posts when a field was changed, drops otherwise.
    void endPendingChange();
    // Drops a pending row nobody typed into; a changed one stays pending.
    void dropUntouched();

signals:
    void stateChanged(data::DatasetState state);
    void currentRowChanged(int row);
    void fieldChanged(int field);
    // The rows were replaced (open, close, refresh): everything bound redraws.
    void reloaded();
    void rowInserted(int row);
    void rowRemoved(int row);
    // A stored row received new values (after a post).
    void rowChanged(int row);
    void loadProgress(qint64 rows);
    void loadFinished();
    // Just before a background refresh replaces the rows: a view notes what it shows.
    void aboutToReplaceRows();
    // After refreshInBackground(): whether the rows were replaced, and the
    // server's message when the read failed (empty otherwise).
    void backgroundRefreshDone(bool replaced, const QString &error);

protected:
    // The statement that fills the dataset and its bound values.
    virtual QString selectStatement() const = 0;
    virtual QVariantMap selectValues() const { return {}; }
    // The table and key that changes go to; an empty table means read-only.
    virtual QString updateTable() const { return {}; }
    virtual QString keyField() const { return {}; }

    [[noreturn]] void fail(const QString &message) const;

private:
    void readRows(QList<Field> &fields, RowStore &rows);
    QVariant storedCell(int row, int field) const;
    void requireOpen() const;
    void requireEditing() const;
    void setState(DatasetState s);
    void checkStorable() const;
    QVariant coerced(int field, const QVariant &value) const;
    void postInsert();
    void postUpdate();
    bool sendUpdate();
    bool isClash(int field, const QVariant &now) const;
    bool anyClash(const QVariantList &now) const;
    QString whereRow(const std::vector<bool> &compared, QVariantList &values) const;
    std::optional<QVariantList> readStoredRow(const QVariant &key) const;
    struct InsertInDoubt;
    std::optional<QVariantList> readOwnInsert(const InsertInDoubt &insert) const;
    QVariantList readBack(const QVariantList &written, const QVariant &key) const;
    [[noreturn]] void rowChangedElsewhere(const QVariantList &now);
    [[noreturn]] void rowDeletedElsewhere();
    void finishPost(const QVariantList &row);
    void finishInsertFoundStored(const QVariantList &stored);
    void backgroundReadFinished();
    int rowOfKey(const QVariant &key, int formerRow) const;
    QVariant cell(int row, int field) const { return rows_.value(row, field); }
    int storedRows() const { return rows_.rowCount(); }

    Connection &connection_;
    QString name_;
    DatasetState state_ = DatasetState::Inactive;
    QList<Field> fields_;
    RowStore rows_;               // stored rows only
    int current_ = -1;
    QVariantList pending_;        // the row being edited or inserted
    std::vector<bool> changedFields_;
    bool modified_ = false;
    QHash<QString, QString> labels_; // by lower-case field name; kept across opens
    bool loading_ = false;
    bool cancelRequested_ = false;
    std::unique_ptr<BackgroundRead> background_;
    quint64 rowsGeneration_ = 0;     // counts every change of the stored rows
    quint64 backgroundSince_ = 0;    // the generation a background read started from
    // An insert whose commit went unanswered: the key it reported and what it sent.
    struct InsertInDoubt {
        QVariant key;
        std::vector<bool> sentFields;
        QVariantList sentValues; // as they went over the wire
    };
    std::optional<InsertInDoubt> insertInDoubt_;
};

// A whole table, ordered by one column; changes go to the table by its
// AUTO_INCREMENT key, or, for a table without a key, to the one row that
// matches all old values.
class Table : public Dataset {
    Q_OBJECT
public:
    Table(Connection &connection, const QString &name, const QString &table, const QString &orderBy = {},
          QObject *parent = nullptr);
    const QString &tableName() const { return table_; }

protected:
    QString selectStatement() const override;
    QString updateTable() const override { return table_; }
    QString keyField() const override;

private:
    QString table_;
    QString orderBy_;
};

// A statement with named parameters (":name"); optionally updatable on one
// table by one key.
class Query : public Dataset {
    Q_OBJECT
public:
    Query(Connection &connection, const QString &name, const QString &sql, QObject *parent = nullptr);
    const QString &sql() const { return sql_; }

    // Text, QDate (sent as a date) or QDateTime (sent to the second).
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return params_.value(name); }
    void setUpdatable(const QString &table, const QString &key);

protected:
    QString selectStatement() const override { return sql_; }
    QVariantMap selectValues() const override;
    QString updateTable() const override { return table_; }
    QString keyField() const override { return key_; }

private:
    QString sql_;
    QVariantMap params_;
    QString table_;
    QString key_;
};

// What controls bind to: a dataset's signals, relayed.
class DataSource : public QObject {
    Q_OBJECT
public:
    DataSource(Dataset *dataset, const QString &name, QObject *parent = nullptr);
    Dataset *dataset() const { return dataset_; }
    const QString &name() const { return name_; }

signals:
    void stateChanged(data::DatasetState state);
    void currentRowChanged(int row);
    void fieldChanged(int field);
    void reloaded();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);

private:
    Dataset *dataset_;
    QString name_;
};

// A value as it goes over the wire: dates as text the server reads the same
// in every time zone.
QVariant wireValue(const QVariant &value);

} // namespace data
