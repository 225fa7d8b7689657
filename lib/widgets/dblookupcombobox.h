#pragma once

#include "dbbinding.h"

#include <QComboBox>

namespace ui {

// A field holding the key of a row of another dataset (a client's id), shown
// and chosen by that row's display text (the client's name). The list follows
// the lookup dataset in its order, without moving its current row; the first,
// empty entry chooses "nothing" and writes NULL.
//
// The list is built again only when it is needed: at once while the control
// is live, when it shows again after being hidden, and before it drops down
// or steps with the keys. Renaming the shown row only renames its entry.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField)
    Q_PROPERTY(QString listField READ listField WRITE setListField)
    Q_PROPERTY(int dropDownRows READ dropDownRows WRITE setDropDownRows)
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setDataSource(data::DataSource *source) { binding_->setDataSource(source); }
    data::DataSource *dataSource() const { return binding_->dataSource(); }
    void setDataField(const QString &field) { binding_->setDataField(field); }
    QString dataField() const { return binding_->dataField(); }

    void setListSource(data::DataSource *source);
    data::DataSource *listSource() const { return listSource_; }
    void setKeyField(const QString &field);
    const QString &keyField() const { return keyField_; }
    void setListField(const QString &field);
    const QString &listField() const { return listField_; }
    void setDropDownRows(int rows) { setMaxVisibleItems(rows); }
    int dropDownRows() const { return maxVisibleItems(); }

    // The key and text of the entry shown; null and empty when none.
    QVariant selectedKey() const;
    QString selectedText() const;
    // How many times the list was built (for measuring what hidden forms cost).
    int rebuildCount() const { return rebuilds_; }

    // Writes the chosen key into the row unless it is there already.
    void updateRecord();

    void showPopup() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void listChanged();
    void listFieldChanged(int field);
    void ensureList() const;
    void rebuild();
    void redraw();
    void selectShown();

    FieldBinding *binding_;
    QPointer<data::DataSource> listSource_;
    QPointer<data::Dataset> listDataset_;
    QList<QMetaObject::Connection> listConnections_;
    QString keyField_;
    QString listField_;
    QVariant shownKey_;
    bool listStale_ = true;
    int rebuilds_ = 0;
};

} // namespace ui
