#pragma once

#include "dbbinding.h"

#include <QLineEdit>

namespace ui {

// A one-line edit of a text or number field. Text is limited to the column's
// width; numbers show with the locale's decimal separator and accept "," and
// "." when typed. Each keystroke goes into the row; a number is written only
// while the text reads as one.
class DBEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataSource(data::DataSource *source) { binding_->setDataSource(source); }
    data::DataSource *dataSource() const { return binding_->dataSource(); }
    void setDataField(const QString &field) { binding_->setDataField(field); }
    QString dataField() const { return binding_->dataField(); }

    // Decimals a number shows; -1 (default): none for integers, 2 otherwise.
    void setDecimals(int decimals);
    int decimals() const { return decimals_; }

    // Writes the text into the row unless it is there already. Raises
    // data::DataError when a number field holds text that is not a number.
    void updateRecord();

private:
    void redraw();
    void applyFieldInfo();
    void onTextEdited(const QString &text);
    QMetaType fieldType() const;

    FieldBinding *binding_;
    int decimals_ = -1;
    QString shown_; // the text last shown from the row
};

} // namespace ui
