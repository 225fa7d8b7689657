#include "dblookupcombobox.h"

namespace ui {

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent), binding_(new FieldBinding(this, [this] { redraw(); }))
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            binding_->write(itemData(index));
    });
    rebuild();
}

void DBLookupComboBox::setListSource(data::DataSource *source)
{
    for (const auto &c : std::as_const(listConnections_))
        disconnect(c);
    listConnections_.clear();
    listSource_ = source;
    listDataset_ = source ? source->dataset() : nullptr;
    if (source) {
        using S = data::DataSource;
        const auto follow = [this] { rebuild(); };
        // The state too: a posted new row gets its key as the insert ends.
        listConnections_ << connect(source, &S::reloaded, this, follow)
                         << connect(source, &S::stateChanged, this, follow)
                         << connect(source, &QObject::destroyed, this, [this] {
                                listDataset_ = nullptr;
                                listConnections_.clear();
                                rebuild();
                            })
                         << connect(source, &S::rowInserted, this, follow)
                         << connect(source, &S::rowRemoved, this, follow)
                         << connect(source, &S::rowChanged, this, follow)
                         << connect(source, &S::fieldChanged, this, [this](int field) {
                                // A rename shows while it is typed.
                                const data::Dataset *ds = listDataset_;
                                if (ds && (field == ds->findField(listField_) || field == ds->findField(keyField_)))
                                    rebuild();
                            });
    }
    rebuild();
}

void DBLookupComboBox::setKeyField(const QString &field)
{
    keyField_ = field;
    rebuild();
}

void DBLookupComboBox::setListField(const QString &field)
{
    listField_ = field;
    rebuild();
}

void DBLookupComboBox::rebuild()
{
    QSignalBlocker block(this);
    clear();
    addItem(QString(), QVariant());
    const data::Dataset *ds = listDataset_;
    if (ds && ds->isOpen()) {
        const int key = ds->findField(keyField_);
        const int text = ds->findField(listField_);
        if (key >= 0 && text >= 0)
            for (int row = 0; row < ds->rowCount(); ++row) {
                const QVariant k = ds->value(row, key);
                // A new row has no key until it is posted.
                if (!k.isNull())
                    addItem(ds->value(row, text).toString(), k);
            }
    }
    binding_->redraw();
}

void DBLookupComboBox::redraw()
{
    shownKey_ = binding_->value();
    int index = 0;
    if (!shownKey_.isNull()) {
        index = -1; // a key no row has shows empty
        for (int i = 1; i < count() && index < 0; ++i)
            if (dbvalue::same(itemData(i), shownKey_))
                index = i;
    }
    if (currentIndex() != index)
        setCurrentIndex(index);
}

QVariant DBLookupComboBox::selectedKey() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

QString DBLookupComboBox::selectedText() const
{
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

void DBLookupComboBox::updateRecord()
{
    // Nothing chosen since the row was shown (or a key without a row): keep it.
    if (currentIndex() < 0 || dbvalue::same(selectedKey(), shownKey_))
        return;
    binding_->writeOrRaise(selectedKey());
}

} // namespace ui
