#pragma once

#include "dbbinding.h"

#include <QPlainTextEdit>

namespace ui {

// A multi-line edit of a text field. Input beyond the column's width is cut
// off where it was inserted; each change goes into the row at once.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBMemo(QWidget *parent = nullptr);

    void setDataSource(data::DataSource *source) { binding_->setDataSource(source); }
    data::DataSource *dataSource() const { return binding_->dataSource(); }
    void setDataField(const QString &field) { binding_->setDataField(field); }
    QString dataField() const { return binding_->dataField(); }

    // Characters the field holds; 0 means no limit.
    int maxLength() const { return maxLength_; }

    // Writes the text into the row unless it is there already.
    void updateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();
    void applyFieldInfo();
    void onTextChanged();

    FieldBinding *binding_;
    int maxLength_ = 0;
    QString shown_;
    int lastChangeEnd_ = -1; // where the last insertion ended
};

} // namespace ui
