/*
 * Stores in the bound field the key of a row from a second dataset and lists that dataset's
 * display texts, with the keys as item data, behind a leading empty entry. Changes to the list
 * dataset mark the list stale through listChanged or listFieldChanged. rebuild runs at once unless
 * the binding is idle; otherwise ensureList rebuilds before the list is read, shown, stepped or
 * dropped down. shownKey_ holds the field value last redrawn, selectShown matches it to an entry,
 * and updateRecord writes the chosen key only when it differs.
 */
#include "dblookupcombobox.h"

namespace ui {

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent), binding_(new FieldBinding(this, [this] { redraw(); }, {}, [this] { updateRecord(); }))
{
    // activated fires only for user choices; entry 0 carries a null QVariant, so choosing it
    // writes NULL.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            binding_->write(itemData(index));
    });
    // Builds the list at once so the empty entry exists before any source is set.
    rebuild();
}

void DBLookupComboBox::setListSource(data::DataSource *source)
{
    // Old list connections go first, so only one list source is followed.
    for (const auto &c : std::as_const(listConnections_))
        disconnect(c);
    listConnections_.clear();
    listSource_ = source;
    listDataset_ = source ? source->dataset() : nullptr;
    if (source) {
        using S = data::DataSource;
        const auto changed = [this] { listChanged(); };
        // The state too: a posted new row gets its key as the insert ends.
        listConnections_ << connect(source, &S::reloaded, this, changed)
                         << connect(source, &S::stateChanged, this, changed)
                         << connect(source, &QObject::destroyed, this, [this] {
                                // listSource_ clears itself as a QPointer; the dataset pointer and
                                // connections are dropped here and the list is marked for
                                // rebuilding with only the empty entry.
                                listDataset_ = nullptr;
                                listConnections_.clear();
                                listChanged();
                            })
                         << connect(source, &S::rowInserted, this, changed)
                         << connect(source, &S::rowRemoved, this, changed)
                         << connect(source, &S::rowChanged, this, changed)
                         << connect(source, &S::fieldChanged, this, &DBLookupComboBox::listFieldChanged);
    }
    listChanged();
}

void DBLookupComboBox::setKeyField(const QString &field)
{
    keyField_ = field;
    listChanged();
}

void DBLookupComboBox::setListField(const QString &field)
{
    listField_ = field;
    listChanged();
}

void DBLookupComboBox::listChanged()
{
    listStale_ = true;
    // While the binding is idle only the flag is set; ensureList rebuilds when the list is next
    // needed.
    if (!binding_->isIdle())
        rebuild();
}

// A name typed into the list's current row: only that entry changes, and
// only if it is the one shown; anything else waits for the next drop-down.
void DBLookupComboBox::listFieldChanged(int field)
{
    const data::Dataset *ds = listDataset_;
    // Only changes to the key or display column matter; other columns leave the list as it is.
    if (!ds || (field != ds->findField(listField_) && field != ds->findField(keyField_)))
        return;
    listStale_ = true;
    if (binding_->isIdle())
        return;
    const QVariant key = ds->fieldValue(ds->findField(keyField_));
    // currentIndex() > 0 skips the empty entry. Example: with entries (empty, Ann 7, Bob 9), Bob
    // shown and row 9 current, renaming it to Rob changes entry 2 only; listStale_ stays set, so
    // the next ensureList still rebuilds.
    if (field == ds->findField(listField_) && currentIndex() > 0 && !key.isNull()
        && dbvalue::same(itemData(currentIndex()), key)) {
        setItemText(currentIndex(), ds->fieldValue(field).toString());
    }
}

void DBLookupComboBox::ensureList() const
{
    // The const_cast lets const readers such as selectedKey rebuild a stale list.
    if (listStale_)
        const_cast<DBLookupComboBox *>(this)->rebuild();
}

void DBLookupComboBox::rebuild()
{
    {
        // Blocks the box's own signals while its items are cleared and refilled.
        QSignalBlocker block(this);
        clear();
        // Index 0 is always the empty entry with null data, so real rows start at 1.
        addItem(QString(), QVariant());
        const data::Dataset *ds = listDataset_;
        if (ds && ds->isOpen()) {
            const int key = ds->findField(keyField_);
            const int text = ds->findField(listField_);
            // A missing key or display field leaves only the empty entry.
            if (key >= 0 && text >= 0)
                for (int row = 0; row < ds->rowCount(); ++row) {
                    const QVariant k = ds->value(row, key);
                    // A new row has no key until it is posted.
                    if (!k.isNull())
                        addItem(ds->value(row, text).toString(), k);
                }
        }
    }
    listStale_ = false;
    ++rebuilds_;
    // Restores the selection that clear() removed.
    selectShown();
}

void DBLookupComboBox::redraw()
{
    shownKey_ = binding_->value();
    // ensureList may rebuild and select on its own; selectShown runs again so the new shownKey_ is
    // selected even when no rebuild happens.
    ensureList();
    selectShown();
}

void DBLookupComboBox::selectShown()
{
    int index = 0;
    if (!shownKey_.isNull()) {
        // Example: with keys (null, 7, 9), key 9 selects index 2, a null key selects 0, and key 5
        // selects -1.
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
    ensureList();
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

QString DBLookupComboBox::selectedText() const
{
    ensureList();
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

void DBLookupComboBox::updateRecord()
{
    // Nothing chosen since the row was shown (or a key without a row): keep it.
    ensureList();
    // -1 means the stored key has no row, so it is kept rather than overwritten; picking the empty
    // entry gives a null key, which writes NULL only when the shown key was not null.
    if (currentIndex() < 0 || dbvalue::same(selectedKey(), shownKey_))
        return;
    binding_->writeOrRaise(selectedKey());
}

void DBLookupComboBox::showPopup()
{
    ensureList();
    QComboBox::showPopup();
}

void DBLookupComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    // After the base handler, this catches up a list that was marked stale while hidden.
    ensureList();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    // Before the base handler, so stepping with the keys moves through the current list;
    // wheelEvent does the same.
    ensureList();
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    ensureList();
    QComboBox::wheelEvent(event);
}

} // namespace ui
