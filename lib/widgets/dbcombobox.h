#pragma once

#include "dbbinding.h"

#include <QComboBox>

namespace ui {

// A text field chosen from fixed items. Not editable (the default), the user
// picks one of the items; editable, the user may also type any text, limited
// to the column's width, and the row gets exactly what was typed (no
// completion from the items). Either way the choice goes into the row at once.
//
// A stored value that is none of the items still shows (list-only mode: as
// the box's text with no item selected, so opening the list selects nothing).
class DBComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
public:
    explicit DBComboBox(QWidget *parent = nullptr);

    void setDataSource(data::DataSource *source) { binding_->setDataSource(source); }
    data::DataSource *dataSource() const { return binding_->dataSource(); }
    void setDataField(const QString &field) { binding_->setDataField(field); }
    QString dataField() const { return binding_->dataField(); }

    // Hides QComboBox::setEditable: the typing rules come with the line edit.
    void setEditable(bool editable);

    void setItems(const QStringList &items);
    QStringList items() const;

    // The text the box shows, an item or not.
    QString text() const;

    // Writes the shown text into the row unless it is there already.
    void updateRecord();

protected:
    void initStyleOption(QStyleOptionComboBox *option) const override;

private:
    void redraw();
    void applyFieldInfo();

    FieldBinding *binding_;
    QString outOfList_; // the stored text when it is none of the items
    QString shown_;
};

} // namespace ui
