#pragma once

#include "datetimeedit.h"
#include "dbbinding.h"

namespace ui {

// A date-and-time field with a calendar popup. NULL shows as an empty box
// (the edit's minimum, shown as a blank); the calendar of an empty box opens
// on the current month. Delete empties the field. Each change goes into the row at once.
// A date typed whole keeps the time the box shows.
class DBDateTimeEdit : public DateTimeEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBDateTimeEdit(QWidget *parent = nullptr);

    void setDataSource(data::DataSource *source) { binding_->setDataSource(source); }
    data::DataSource *dataSource() const { return binding_->dataSource(); }
    void setDataField(const QString &field) { binding_->setDataField(field); }
    QString dataField() const { return binding_->dataField(); }

    // What the control stands for NULL with.
    static QDateTime nullDateTime();
    // The shown value; null when the box is empty.
    QDateTime value() const;

    // Writes the shown value into the row unless it is there already.
    void updateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void redraw();
    void onDateTimeChanged(const QDateTime &dateTime);

    FieldBinding *binding_;
    QDateTime shown_;
};

} // namespace ui
