#pragma once

#include "dataset.h"
#include "fieldvalue.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

namespace ui {

// The link between one control and one field of a data source, shared by
// every data-aware control. It redraws the control whenever the dataset's
// row, state, fields or rows change, turns the user's input into "start
// editing, then write the field", and commits what the control shows when a
// dialog posts.
//
// A control hidden with its window (a closed dialog, a page turned away) is
// idle: changes only mark it out of date, and it catches up when it shows
// again, so hidden dialogs cost nothing while the user types elsewhere.
class FieldBinding : public QObject {
    Q_OBJECT
public:
    // redraw shows the field's current value in the control; fieldInfo
    // re-reads what the control needs from the field's description (width)
    // whenever the dataset (re)opens or the binding changes; commit writes
    // what the control shows into the row unless it is there already.
    FieldBinding(QWidget *control, std::function<void()> redraw, std::function<void()> fieldInfo = {},
                 std::function<void()> commit = {});

    // Commits every bound control inside a window, the one that still has
    // the focus included; a read-only control only shows its field. Raises
    // what the row refuses (a cost that is not a number).
    static void commitAll(QWidget *window);
    void commit();
    bool isIdle() const { return idle_; }

    void setDataSource(data::DataSource *source);
    data::DataSource *dataSource() const { return source_; }
    void setDataField(const QString &field);
    const QString &dataField() const { return field_; }

    // Null unless bound to an open dataset.
    data::Dataset *dataset() const;
    // The field's description; null when the dataset is closed or lacks the field.
    const data::Field *field() const;
    // The word the user knows the field by, for messages (the dataset's label).
    QString fieldLabel() const;
    // The current row's value (pending while editing); null when there is
    // nothing to show: no source, closed dataset, no row or no such field.
    QVariant value() const;

    // True while the control is being redrawn: its change signals then come
    // from the program, not the user, and must not be written back.
    bool isRedrawing() const { return redrawing_; }
    void redraw();

    // The user changed the control: writes the value unless it is already
    // there. An error goes to the default error box and the control shows the
    // field again. False when the write failed.
    bool write(const QVariant &value);
    // The same, but raises (an "OK" button must not post a refused value).
    void writeOrRaise(const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindingChanged();
    void catchUp();
    void onFieldChanged(int field);
    void onDataChanged();

    QWidget *control_;
    std::function<void()> redraw_;
    std::function<void()> fieldInfo_;
    std::function<void()> commit_;
    QPointer<data::DataSource> source_;
    QPointer<data::Dataset> dataset_;
    QString field_;
    QList<QMetaObject::Connection> connections_;
    bool redrawing_ = false;
    bool writing_ = false;
    bool idle_ = false;
    bool stale_ = false;
};

} // namespace ui
