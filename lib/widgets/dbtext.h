#pragma once

#include "dbbinding.h"

#include <QLabel>

namespace ui {

// Shows a field's value, read-only; numbers and dates as DBEdit shows them.
class DBText : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
public:
    explicit DBText(QWidget *parent = nullptr);

    void setDataSource(data::DataSource *source) { binding_->setDataSource(source); }
    data::DataSource *dataSource() const { return binding_->dataSource(); }
    void setDataField(const QString &field) { binding_->setDataField(field); }
    QString dataField() const { return binding_->dataField(); }

    void setDecimals(int decimals);
    int decimals() const { return decimals_; }

    // Nothing to write: present so every control answers the same call.
    void updateRecord() {}

private:
    void redraw();

    FieldBinding *binding_;
    int decimals_ = -1;
};

} // namespace ui
