/*
 * Tests the data-aware widgets: line edit, memo, combo box, lookup combo box, date-time edit and
 * read-only text, each bound to a table or query through a DataSource. Before each test, init
 * installs a fresh database, so generated ids start at 1 and the tests can name rows by id. Each
 * test fills tables with SQL and wraps a dataset with its source in a Bound. It then binds
 * controls with setDataSource and setDataField, and drives them by keystrokes or dataset calls.
 * The checks cover three things: what the controls show, the dataset's state and pending values,
 * and what stored reads back after post.
 */
#include "dbcombobox.h"
#include "dbdatetimeedit.h"
#include "dbedit.h"
#include "dblookupcombobox.h"
#include "dbmemo.h"
#include "dbtext.h"
#include "handler.h"
#include "messagerecorder.h"
#include "fieldvalue.h"
#include "testmain.h"
#include "testserver.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using data::DatasetState;

namespace {

// A dataset with its source, as a data module holds them.
struct Bound {
    // Declared before source so that it is destroyed after it, because the source is built on the
    // raw pointer from dataset.get().
    std::unique_ptr<data::Dataset> dataset;
    std::unique_ptr<data::DataSource> source;
    data::Dataset &ds() { return *dataset; }
    data::DataSource *src() { return source.get(); }
};

// With open set to false the table stays closed, so a test can bind controls first and see what
// they show before any row exists. The name "TableKlients" starts this dataset's error texts, as
// missingFieldIsRefusedBeforeEditing checks.
Bound clients(data::Connection &db, bool open = true)
{
    Bound b;
    b.dataset = std::make_unique<data::Table>(db, "TableKlients", "klients", "name_kli");
    b.source = std::make_unique<data::DataSource>(b.dataset.get(), "DSKlients");
    if (open)
        b.dataset->open();
    return b;
}

Bound requests(data::Connection &db)
{
    // The order by id_zak makes row 0 the first inserted row, which checks such as "where id_zak =
    // 1" rely on. "QueryWork" is the name that opens this dataset's error messages.
    auto q = std::make_unique<data::Query>(db, "QueryWork", "select * from worktarvesk order by id_zak");
    // The tests post edits through this query and read the written rows back with stored.
    q->setUpdatable("worktarvesk", "id_zak");
    Bound b;
    b.dataset = std::move(q);
    b.source = std::make_unique<data::DataSource>(b.dataset.get(), "DSWork");
    b.dataset->open();
    return b;
}

// Reads back through testsupport::scalar rather than through the datasets under test, so a check
// sees what post put in the tarvesk tables, not what a dataset still holds.
QVariant stored(const QString &sql, const QVariantList &values = {})
{
    return testsupport::scalar(sql, values);
}

// QTest::keyClicks types ASCII only; Cyrillic goes as key events with text.
void type(QWidget *widget, const QString &text)
{
    // Each character is sent as a click whose key code is the upper-case code point and whose text
    // is the character itself. For example, 'а' goes as key U+0410 with the text "а".
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

} // namespace

class TestDbControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void editsInTwoWindowsShareTheRow();
    void movingTheRowRedrawsWithoutWriting();
    void textWidthComesFromTheColumn_data();
    void textWidthComesFromTheColumn();
    void typingIntoEmptyTableAppends();
    void memoCutsInputAtColumnWidth();
    void comboBoxListOnly();
    void comboBoxTypedText();
    void lookupShowsAndWritesKey();
    void lookupFollowsListWithoutMovingIt();
    void hiddenControlsIdleUntilShown();
    void dateTimeEditWritesAndShowsNull();
    void numberEdit_data();
    void numberEdit();
    void refusedNumberKeepsRowPending();
    void closedDatasetShowsEmpty();
    void missingFieldIsRefusedBeforeEditing();

private:
    // Replaced in each init, so every test works on a new connection to a newly installed
    // database.
    std::unique_ptr<data::Connection> db;
};

// Set once for the whole run. Expected texts such as "10,50", "1234,50" and "05.03.2024 14:30"
// depend on it.
void TestDbControls::initTestCase()
{
    // The client runs in Russian: decimal comma, dd.MM.yyyy.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestDbControls::init()
{
    // The installation comes first because the connection opened next is to the installed account.
    testsupport::freshInstallation();
    db = testsupport::accountConnection();
}

// Rows are inserted in list order, so the ids follow it: {"Бета", "Альфа"} gives Бета id 1 and
// Альфа id 2.
static void addClients(data::Connection &c, const QStringList &names)
{
    for (const QString &n : names)
        c.exec("insert into klients (name_kli) values (?)", {n});
}

// Both edits show Альфа although Вега was inserted first. The client table comes sorted by name,
// so row 0 is Альфа.
void TestDbControls::editsInTwoWindowsShareTheRow()
{
    addClients(*db, {"Вега", "Альфа"});
    Bound k = clients(*db);
    QWidget window1, window2;
    auto *a = new ui::DBEdit(&window1);
    auto *b = new ui::DBEdit(&window2);
    for (ui::DBEdit *e : {a, b}) {
        e->setDataSource(k.src());
        e->setDataField("name_kli");
    }
    QCOMPARE(a->text(), QStringLiteral("Альфа"));
    QCOMPARE(b->text(), QStringLiteral("Альфа"));

    // end(false) puts the cursor after the text without selecting, so "-2" is appended rather than
    // replacing it. Each keystroke reaches the shared row at once and puts the table into Edit.
    // Window two redraws from that row before any updateRecord.
    a->end(false);
    type(a, "-2");
    QCOMPARE(k.ds().state(), DatasetState::Edit);
    QCOMPARE(k.ds().fieldText("name_kli"), QStringLiteral("Альфа-2"));
    QCOMPARE(b->text(), QStringLiteral("Альфа-2"));
    QCOMPARE(a->text(), QStringLiteral("Альфа-2"));

    // Typing into the other window goes into the same pending row.
    b->end(false);
    // Backspace in the second window removes the "2" from the same pending row, and the first
    // window redraws to "Альфа-".
    QTest::keyClick(b, Qt::Key_Backspace);
    QCOMPARE(a->text(), QStringLiteral("Альфа-"));
    // Already written: an "OK" calling updateRecord changes nothing.
    a->updateRecord();
    // A single row named "Альфа-" in the database shows that the typing from both windows went
    // into one row and was posted once.
    k.ds().post();
    QCOMPARE(stored("select count(*) from tarvesk.klients where name_kli = ?", {QStringLiteral("Альфа-")}).toInt(), 1);
    QCOMPARE(a->text(), QStringLiteral("Альфа-"));
}

void TestDbControls::movingTheRowRedrawsWithoutWriting()
{
    db->exec("insert into klients (name_kli) values ('Бета'), ('Альфа')");
    // Бета gets klient_id 1 because it was inserted first. The SQL string holds a backslash-n,
    // which the server stores as a line break, as the memo check expects. The second row is all
    // NULL so every control's empty form is seen.
    db->exec("insert into worktarvesk (stats, datazak, klient_id, zaktext, dengi) values "
             "('Принята', '2024-03-05 14:30:00', 1, 'первая\\nстрока', 10.5), "
             "('Отложена', NULL, 2, NULL, NULL)");
    Bound w = requests(*db);
    Bound k = clients(*db);
    QWidget form;
    auto *edit = new ui::DBEdit(&form);
    auto *memo = new ui::DBMemo(&form);
    auto *combo = new ui::DBComboBox(&form);
    auto *typed = new ui::DBComboBox(&form);
    auto *lookup = new ui::DBLookupComboBox(&form);
    auto *date = new ui::DBDateTimeEdit(&form);
    auto *text = new ui::DBText(&form);
    combo->setItems({"Принята", "В работе"});
    typed->setItems({"Принята", "В работе"});
    typed->setEditable(true);
    lookup->setListSource(k.src());
    lookup->setKeyField("id_kli");
    lookup->setListField("name_kli");
    // QObject::setProperty returns true only for a declared property. Each QVERIFY therefore also
    // checks that the control exposes dataField as a property.
    const QList<std::pair<QWidget *, const char *>> bindings = {
        {edit, "dengi"}, {memo, "zaktext"}, {combo, "stats"}, {typed, "stats"},
        {lookup, "klient_id"}, {date, "datazak"}, {text, "dengi"}};
    // As a designer file sets them on promoted widgets.
    for (const auto &[control, field] : bindings)
        QVERIFY(control->setProperty("dataField", QString::fromLatin1(field)));
    edit->setDataSource(w.src());
    memo->setDataSource(w.src());
    combo->setDataSource(w.src());
    typed->setDataSource(w.src());
    lookup->setDataSource(w.src());
    date->setDataSource(w.src());
    text->setDataSource(w.src());

    auto check = [&](const QString &money, const QString &zaktext, const QString &stats, const QString &client,
                     const QDateTime &when) {
        QCOMPARE(edit->text(), money);
        QCOMPARE(text->text(), money);
        QCOMPARE(memo->toPlainText(), zaktext);
        QCOMPARE(combo->text(), stats);
        QCOMPARE(typed->currentText(), stats);
        QCOMPARE(lookup->selectedText(), client);
        QCOMPARE(date->value(), when);
    };
    // 10.5 shows as "10,50" in both the edit and the text: two decimals with the locale's comma.
    // Client 1 shows as Бета through the lookup.
    check("10,50", "первая\nстрока", "Принята", "Бета", QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    w.ds().next();
    // "Отложена" is in neither item list, yet both combo boxes show it. NULL money, text and date
    // show as empty strings and an invalid QDateTime.
    check("", "", "Отложена", "Альфа", QDateTime());
    w.ds().prior();
    check("10,50", "первая\nстрока", "Принята", "Бета", QDateTime(QDate(2024, 3, 5), QTime(14, 30)));

    // Redrawing wrote nothing; neither does an "OK" on untouched controls.
    edit->updateRecord();
    memo->updateRecord();
    combo->updateRecord();
    typed->updateRecord();
    lookup->updateRecord();
    date->updateRecord();
    // Besides the state, modified stays false: neither navigating nor updateRecord on unchanged
    // controls touched a field.
    QCOMPARE(w.ds().state(), DatasetState::Browse);
    QVERIFY(!w.ds().modified());
}

void TestDbControls::textWidthComesFromTheColumn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("width");
    // Text columns give their declared width. The number column gives 32767, the default maxLength
    // of QLineEdit.
    QTest::newRow("name_kli") << "name_kli" << 40;
    QTest::newRow("telefon") << "telefon" << 15;
    QTest::newRow("id_kli: a number, no text width") << "id_kli" << 32767;
}

void TestDbControls::textWidthComesFromTheColumn()
{
    QFETCH(QString, field);
    QFETCH(int, width);
    Bound k = clients(*db, false);
    ui::DBEdit edit;
    edit.setDataField(field);
    edit.setDataSource(k.src());
    QCOMPARE(edit.maxLength(), 32767); // closed: nothing known yet
    k.ds().open();
    QCOMPARE(edit.maxLength(), width);
    // Typing past the width stops at it.
    type(&edit, QString(width == 32767 ? 5 : width + 3, QLatin1Char('7')));
    QCOMPARE(k.ds().fieldText(field).size(), width == 32767 ? 5 : width);
}

// The table is empty, so the first keystroke appends a row. The state becomes Insert with rowCount
// 1. Typing in the second control then fills that same inserted row instead of appending another.
void TestDbControls::typingIntoEmptyTableAppends()
{
    Bound k = clients(*db);
    QWidget window;
    auto *name = new ui::DBEdit(&window);
    auto *phone = new ui::DBEdit(&window);
    name->setDataSource(k.src());
    name->setDataField("name_kli");
    phone->setDataSource(k.src());
    phone->setDataField("telefon");
    type(name, "Новый");
    QCOMPARE(k.ds().state(), DatasetState::Insert);
    QCOMPARE(k.ds().rowCount(), 1);
    type(phone, "123");
    QCOMPARE(k.ds().state(), DatasetState::Insert);
    QCOMPARE(k.ds().rowCount(), 1);
    QCOMPARE(name->text(), QStringLiteral("Новый"));
    k.ds().post();
    QCOMPARE(stored("select concat(name_kli, '/', telefon) from tarvesk.klients").toString(),
             QStringLiteral("Новый/123"));
}

void TestDbControls::memoCutsInputAtColumnWidth()
{
    db->exec("insert into worktarvesk (z_info) values ('abcdefghij')"); // z_info holds 25
    Bound w = requests(*db);
    ui::DBMemo memo;
    memo.setDataSource(w.src());
    memo.setDataField("z_info");
    // The memo's limit comes from the z_info column, as with DBEdit.
    QCOMPARE(memo.maxLength(), 25);

    // Typed in the middle: the characters past the width are dropped where
    // they were typed, the tail stays.
    QTextCursor c = memo.textCursor();
    c.setPosition(5);
    memo.setTextCursor(c);
    type(&memo, "0123456789ABCDEFGHIJ");
    // Traced: 10 characters stored plus 20 typed is 30, which is 5 over 25. The typed run keeps
    // "0123456789ABCDE" and drops "FGHIJ", and the tail "fghij" stays. That gives 5 + 15 + 5 = 25
    // characters.
    const QString expected = "abcde0123456789ABCDEfghij";
    QCOMPARE(memo.toPlainText(), expected);
    QCOMPARE(w.ds().fieldText("z_info"), expected);

    // A paste at the end is cut to what still fits (nothing here).
    memo.moveCursor(QTextCursor::End);
    // The memo already holds 25 characters, so the paste adds none and the text is unchanged.
    memo.insertPlainText("xyz");
    QCOMPARE(memo.toPlainText(), expected);

    // Line breaks count as characters and reach the row.
    memo.selectAll();
    type(&memo, "a");
    QTest::keyClick(&memo, Qt::Key_Return);
    type(&memo, "b");
    QCOMPARE(w.ds().fieldText("z_info"), QStringLiteral("a\nb"));
    w.ds().post();
    QCOMPARE(stored("select z_info from tarvesk.worktarvesk").toString(), QStringLiteral("a\nb"));
}

void TestDbControls::comboBoxListOnly()
{
    db->exec("insert into worktarvesk (stats) values ('Отложена'), (NULL)");
    Bound w = requests(*db);
    ui::DBComboBox combo;
    combo.setItems({"Принята", "В работе", "Выполнена"});
    combo.setDataSource(w.src());
    combo.setDataField("stats");
    ui::DBText other;
    other.setDataSource(w.src());
    other.setDataField("stats");

    // A value none of the items still shows, with no item selected.
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.text(), QStringLiteral("Отложена"));
    QCOMPARE(w.ds().state(), DatasetState::Browse);

    // Down from index -1 selects item 0. The choice writes at once: the query enters Edit, and the
    // DBText bound to the same field redraws.
    QTest::keyClick(&combo, Qt::Key_Down);
    QCOMPARE(combo.text(), QStringLiteral("Принята"));
    QCOMPARE(w.ds().state(), DatasetState::Edit);
    QCOMPARE(w.ds().fieldText("stats"), QStringLiteral("Принята"));
    QCOMPARE(other.text(), QStringLiteral("Принята"));
    QTest::keyClick(&combo, Qt::Key_Down);
    QCOMPARE(w.ds().fieldText("stats"), QStringLiteral("В работе"));
    w.ds().post();
    // Row id_zak = 1 is the first inserted row, the one edited above.
    QCOMPARE(stored("select stats from tarvesk.worktarvesk where id_zak = 1").toString(), QStringLiteral("В работе"));

    w.ds().next(); // NULL: empty, nothing selected
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.text(), QString());
}

void TestDbControls::comboBoxTypedText()
{
    db->exec("insert into worktarvesk (stats) values ('Отложена')");
    Bound w = requests(*db);
    ui::DBComboBox combo;
    combo.setItems({"Принята", "В работе"});
    combo.setDataSource(w.src());
    combo.setDataField("stats");
    combo.setEditable(true); // as a form's designer file sets it: after binding
    // Editable is set after binding, so the refresh redraws the row into the new line edit. The
    // width 20 it gets for stats is checked next.
    w.ds().refresh();
    QCOMPARE(combo.currentText(), QStringLiteral("Отложена"));
    QCOMPARE(combo.lineEdit()->maxLength(), 20);

    combo.lineEdit()->selectAll();
    type(&combo, "Ждёт запчасть");
    QCOMPARE(w.ds().fieldText("stats"), QStringLiteral("Ждёт запчасть"));
    // The typed text went to the row, but the item list still has only its 2 items.
    QCOMPARE(combo.count(), 2); // typed text is not added to the list

    // Exactly what was typed: no completion from the items, no item put in
    // its place when the edit ends, whatever the letter case.
    for (const QString typed : {"В", "в работе", "Принят"}) {
        combo.lineEdit()->selectAll();
        type(&combo, typed);
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
        QCOMPARE(combo.currentText(), typed);
        QCOMPARE(w.ds().fieldText("stats"), typed);
    }
    // updateRecord after the loop keeps the last text typed, "Принят", unchanged.
    combo.updateRecord();
    QCOMPARE(w.ds().fieldText("stats"), QStringLiteral("Принят"));

    // Choosing an item writes it too.
    combo.setCurrentIndex(1);
    QCOMPARE(w.ds().fieldText("stats"), QStringLiteral("В работе"));
    w.ds().post();
    QCOMPARE(stored("select stats from tarvesk.worktarvesk").toString(), QStringLiteral("В работе"));
}

void TestDbControls::lookupShowsAndWritesKey()
{
    addClients(*db, {"Бета", "Альфа"}); // ids 1, 2
    // Row 1 refers to Бета (id 1). Row 2 refers to id 7, which no client has.
    db->exec("insert into worktarvesk (klient_id) values (1), (7)");
    Bound w = requests(*db);
    Bound k = clients(*db);
    // The list is moved to row 1 so the check at the end can show that using the lookup never
    // moves the list dataset.
    k.ds().setCurrentRow(1);
    ui::DBLookupComboBox lookup;
    lookup.setDataSource(w.src());
    lookup.setDataField("klient_id");
    lookup.setListSource(k.src());
    lookup.setKeyField("id_kli");
    lookup.setListField("name_kli");
    // The drop-down row count is passed on as the combo's maxVisibleItems.
    lookup.setDropDownRows(12);
    QCOMPARE(lookup.maxVisibleItems(), 12);

    QStringList items;
    for (int i = 0; i < lookup.count(); ++i)
        items << lookup.itemText(i);
    // Index 0 is an empty entry standing for NULL, then the clients in the list dataset's name
    // order. So Альфа is 1 and Бета is 2, and key 1 selects Бета.
    QCOMPARE(items, (QStringList{"", "Альфа", "Бета"})); // the list's own order
    QCOMPARE(lookup.selectedText(), QStringLiteral("Бета"));
    QCOMPARE(lookup.selectedKey().toInt(), 1);

    // Up from Бета reaches Альфа and writes its key 2, not its name.
    QTest::keyClick(&lookup, Qt::Key_Up);
    QCOMPARE(lookup.selectedText(), QStringLiteral("Альфа"));
    QCOMPARE(w.ds().state(), DatasetState::Edit);
    QCOMPARE(w.ds().fieldValue("klient_id").toInt(), 2);
    // "Nothing" writes NULL.
    QTest::keyClick(&lookup, Qt::Key_Up);
    QVERIFY(w.ds().fieldValue("klient_id").isNull());
    // Down from the empty entry returns to Альфа, so the posted key is 2.
    QTest::keyClick(&lookup, Qt::Key_Down);
    w.ds().post();
    QCOMPARE(stored("select klient_id from tarvesk.worktarvesk where id_zak = 1").toInt(), 2);
    QCOMPARE(k.ds().currentRow(), 1);

    // A key no client has shows empty, and an "OK" keeps it.
    w.ds().next();
    // Key 7 matches no client. The box shows nothing and reports a NULL key, yet the row still
    // holds 7.
    QCOMPARE(lookup.selectedText(), QString());
    QVERIFY(lookup.selectedKey().isNull());
    lookup.updateRecord();
    QCOMPARE(w.ds().state(), DatasetState::Browse);
}

void TestDbControls::lookupFollowsListWithoutMovingIt()
{
    addClients(*db, {"Бета", "Альфа"}); // ids 1, 2
    db->exec("insert into worktarvesk (klient_id) values (2)");
    Bound w = requests(*db);
    Bound k = clients(*db);
    ui::DBLookupComboBox lookup;
    lookup.setListSource(k.src());
    lookup.setKeyField("id_kli");
    lookup.setListField("name_kli");
    lookup.setDataSource(w.src());
    lookup.setDataField("klient_id");
    QCOMPARE(lookup.selectedText(), QStringLiteral("Альфа"));
    const auto items = [&] {
        QStringList list;
        for (int i = 0; i < lookup.count(); ++i)
            list << lookup.itemText(i);
        return list;
    };

    // A client being added has no key yet: it joins the list once posted.
    k.ds().append();
    k.ds().setFieldValue("name_kli", QStringLiteral("Гамма"));
    QCOMPARE(items(), (QStringList{"", "Альфа", "Бета"}));
    k.ds().post();
    QCOMPARE(items(), (QStringList{"", "Альфа", "Бета", "Гамма"}));

    // Renaming the shown client renames the shown text.
    k.ds().first();
    k.ds().edit();
    k.ds().setFieldValue("name_kli", QStringLiteral("Альфа-Плюс"));
    QCOMPARE(lookup.selectedText(), QStringLiteral("Альфа-Плюс"));
    k.ds().post();
    QCOMPARE(lookup.selectedText(), QStringLiteral("Альфа-Плюс"));
    QCOMPARE(k.ds().currentRow(), 0);

    // Removed: the key stays in the row, the box shows empty.
    k.ds().remove();
    QCOMPARE(items(), (QStringList{"", "Бета", "Гамма"}));
    QCOMPARE(lookup.selectedText(), QString());
    QCOMPARE(w.ds().fieldValue("klient_id").toInt(), 2);
    QCOMPARE(w.ds().state(), DatasetState::Browse);

    // A reload of the list, and its current row is left alone throughout.
    k.ds().setCurrentRow(1);
    db->exec("insert into klients (name_kli) values ('Дельта')");
    k.ds().refresh();
    QCOMPARE(items(), (QStringList{"", "Бета", "Гамма", "Дельта"}));
    QCOMPARE(k.ds().currentRow(), 1);
    QTest::keyClick(&lookup, Qt::Key_Down); // from no entry to "nothing"
    QVERIFY(w.ds().fieldValue("klient_id").isNull());
    // The second Down reaches Бета and writes its id 1. The list stays on row 1 (Гамма), so
    // choosing did not move it.
    QTest::keyClick(&lookup, Qt::Key_Down);
    QCOMPARE(w.ds().fieldValue("klient_id").toInt(), 1);
    QCOMPARE(k.ds().currentRow(), 1);
}

void TestDbControls::hiddenControlsIdleUntilShown()
{
    addClients(*db, {"Альфа", "Бета"}); // ids 1, 2
    db->exec("insert into worktarvesk (klient_id, zaktext) values (1, 'старое')");
    Bound w = requests(*db);
    Bound k = clients(*db);
    QWidget form;
    auto *lookup = new ui::DBLookupComboBox(&form);
    auto *memo = new ui::DBMemo(&form);
    new QVBoxLayout(&form);
    form.layout()->addWidget(lookup);
    form.layout()->addWidget(memo);
    lookup->setListSource(k.src());
    lookup->setKeyField("id_kli");
    lookup->setListField("name_kli");
    lookup->setDataSource(w.src());
    lookup->setDataField("klient_id");
    memo->setDataSource(w.src());
    memo->setDataField("zaktext");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.hide(); // a closed dialog, kept until the program ends

    // What happens meanwhile costs the hidden form nothing.
    const int built = lookup->rebuildCount();
    ui::DBEdit name;
    name.setDataSource(k.src());
    name.setDataField("name_kli");
    name.end(false);
    // The client rename goes through another edit, the same way as in
    // editsInTwoWindowsShareTheRow. The list changes twice more, by a post and an appended client,
    // and the query row gets new text. None of this may rebuild the hidden lookup or redraw the
    // memo.
    type(&name, "-Плюс");
    k.ds().post();
    k.ds().append();
    k.ds().setFieldValue("name_kli", QStringLiteral("Гамма"));
    k.ds().post();
    w.ds().edit();
    w.ds().setFieldValue("zaktext", QStringLiteral("новое"));
    QCOMPARE(lookup->rebuildCount(), built);
    QCOMPARE(memo->toPlainText(), QStringLiteral("старое"));

    // Shown again, it catches up at once.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(lookup->selectedText(), QStringLiteral("Альфа-Плюс"));
    // 4 is the empty entry plus Альфа-Плюс, Бета and Гамма.
    QCOMPARE(lookup->count(), 4);
    QCOMPARE(memo->toPlainText(), QStringLiteral("новое"));
    // It commits nothing it did not show: the "OK" leaves the typed row alone.
    ui::FieldBinding::commitAll(&form);
    QCOMPARE(w.ds().fieldText("zaktext"), QStringLiteral("новое"));
    QCOMPARE(w.ds().fieldValue("klient_id").toInt(), 1);
}

void TestDbControls::dateTimeEditWritesAndShowsNull()
{
    db->exec("insert into worktarvesk (datazak, datawork) values ('2024-03-05 14:30:00', NULL)");
    Bound w = requests(*db);
    ui::DBDateTimeEdit taken, done;
    taken.setDataSource(w.src());
    taken.setDataField("datazak");
    done.setDataSource(w.src());
    done.setDataField("datawork");
    // The date shows in the Russian dd.MM.yyyy HH:mm form. The NULL date shows blank and reports
    // an invalid value, and neither starts an edit.
    QCOMPARE(taken.text(), QStringLiteral("05.03.2024 14:30"));
    QCOMPARE(done.text().trimmed(), QString());
    QVERIFY(!done.value().isValid());
    QCOMPARE(w.ds().state(), DatasetState::Browse);

    // The cursor starts on the day: a step moves the date a day on.
    QTest::keyClick(&taken, Qt::Key_Up);
    QCOMPARE(w.ds().state(), DatasetState::Edit);
    QCOMPARE(w.ds().fieldValue("datazak").toDateTime(), QDateTime(QDate(2024, 3, 6), QTime(14, 30)));

    // Delete empties the field; a step in an empty box starts from now.
    QTest::keyClick(&taken, Qt::Key_Delete);
    QVERIFY(w.ds().fieldValue("datazak").isNull());
    QCOMPARE(taken.text().trimmed(), QString());
    QTest::keyClick(&done, Qt::Key_Up);
    // Only the date part is compared, since the time written depends on the moment of the step.
    const QDateTime written = w.ds().fieldValue("datawork").toDateTime();
    QCOMPARE(written.date(), QDate::currentDate());
    w.ds().post();
    QVERIFY(stored("select datazak from tarvesk.worktarvesk").isNull());
    QCOMPARE(stored("select date(datawork) from tarvesk.worktarvesk").toDate(), QDate::currentDate());
}

void TestDbControls::numberEdit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // Row "empty is NULL" has an invalid QVariant but empty text, so numberEdit does not treat it
    // as refused. It expects a NULL instead. Row "point" shows a point is accepted even though the
    // locale's separator is a comma. After Return, 12.5 is redrawn as "12,50".
    QTest::addColumn<QVariant>("written"); // invalid: refused
    QTest::addColumn<QString>("shown");    // after Return
    QTest::newRow("point") << "dengi" << "12.5" << QVariant(12.5) << "12,50";
    QTest::newRow("comma") << "dengi" << "7,25" << QVariant(7.25) << "7,25";
    QTest::newRow("negative") << "dengi" << "-3" << QVariant(-3.0) << "-3,00";
    QTest::newRow("empty is NULL") << "dengi" << "" << QVariant() << "";
    QTest::newRow("letters") << "dengi" << "abc" << QVariant() << "abc";
    QTest::newRow("two separators") << "dengi" << "1,2.3" << QVariant() << "1,2.3";
    QTest::newRow("integer") << "klient_id" << "12" << QVariant(12) << "12";
    QTest::newRow("fraction in an integer") << "klient_id" << "1,5" << QVariant() << "1,5";
}

void TestDbControls::numberEdit()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, written);
    QFETCH(QString, shown);
    db->exec("insert into worktarvesk (dengi, klient_id) values (1234.5, 3)");
    Bound w = requests(*db);
    ui::DBEdit edit;
    edit.setDataSource(w.src());
    edit.setDataField(field);
    // 1234.5 shows as "1234,50", with two decimals and no group separator.
    QCOMPARE(edit.text(), field == "dengi" ? QStringLiteral("1234,50") : QStringLiteral("3"));

    // Refused means no value is expected and something was typed. Empty text is a NULL write, not
    // a refusal.
    const bool refused = !written.isValid() && !typed.isEmpty();
    testsupport::MessageRecorder boxes;
    // All text is selected first so the typing replaces the stored number. For the empty case,
    // Delete clears the selection instead.
    edit.selectAll();
    if (typed.isEmpty())
        QTest::keyClick(&edit, Qt::Key_Delete);
    else
        type(&edit, typed);
    // Refused or not, the edit keeps exactly what was typed.
    QCOMPARE(edit.text(), typed);
    if (refused) {
        try {
            edit.updateRecord();
            QFAIL("text that is no number was accepted");
        } catch (const data::DataError &e) {
            // Unlabelled, a field is named by its column.
            QCOMPARE(e.message(), QStringLiteral("Значение «%1» поля «%2» не является числом").arg(typed, field));
        }
    } else {
        QCOMPARE(w.ds().state(), DatasetState::Edit);
        // Accepted text already reached the row while it was typed. updateRecord then writes the
        // same value again.
        QCOMPARE(w.ds().fieldValue(field).isNull(), written.isNull());
        if (!written.isNull())
            QVERIFY(ui::dbvalue::same(w.ds().fieldValue(field), written));
        edit.updateRecord();
    }
    // Return redraws accepted values in the locale form given in shown, while refused text stays
    // as typed. The thrown error raised no message box in either case.
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), shown);
    QVERIFY(boxes.texts().isEmpty());
}

void TestDbControls::refusedNumberKeepsRowPending()
{
    db->exec("insert into worktarvesk (rezult, dengi) values ('старый', 100)");
    Bound w = requests(*db);
    QWidget dialog;
    auto *result = new ui::DBEdit(&dialog);
    auto *cost = new ui::DBEdit(&dialog);
    result->setDataSource(w.src());
    result->setDataField("rezult");
    cost->setDataSource(w.src());
    cost->setDataField("dengi");
    // With a label set, error messages use the label instead of the column name, as the check
    // below shows.
    w.ds().setFieldLabel("dengi", "Стоимость");
    result->selectAll();
    type(result, "сделано");
    cost->selectAll();
    type(cost, "сто");

    // The dialog's OK: write the focused control, then post.
    testsupport::MessageRecorder boxes;
    // updateRecord throws, so post is never reached. runGuarded turns the error into one recorded
    // message box. The row stays in Edit with both pending values, and the database keeps
    // "старый".
    ui::runGuarded([&] {
        cost->updateRecord();
        w.ds().post();
    });
    // Named by the word the user knows it by, not by its column.
    QCOMPARE(boxes.texts(), QStringList{"Значение «сто» поля «Стоимость» не является числом"});
    QCOMPARE(w.ds().state(), DatasetState::Edit);
    QCOMPARE(w.ds().fieldText("rezult"), QStringLiteral("сделано"));
    QCOMPARE(cost->text(), QStringLiteral("сто"));
    QCOMPARE(stored("select rezult from tarvesk.worktarvesk").toString(), QStringLiteral("старый"));

    cost->selectAll();
    type(cost, "99,9");
    cost->updateRecord();
    w.ds().post();
    // "99,9" is written as 99.9, and the database returns it with two decimals and a point:
    // "99.90".
    QCOMPARE(stored("select concat(rezult, '/', dengi) from tarvesk.worktarvesk").toString(),
             QStringLiteral("сделано/99.90"));
}

void TestDbControls::closedDatasetShowsEmpty()
{
    addClients(*db, {"Альфа"});
    db->exec("insert into worktarvesk (stats, datazak, klient_id, zaktext, dengi) values "
             "('Принята', '2024-03-05 14:30:00', 1, 'текст', 10)");
    Bound k = clients(*db);
    Bound w = requests(*db);
    QWidget form;
    auto *edit = new ui::DBEdit(&form);
    auto *memo = new ui::DBMemo(&form);
    auto *combo = new ui::DBComboBox(&form);
    auto *lookup = new ui::DBLookupComboBox(&form);
    auto *date = new ui::DBDateTimeEdit(&form);
    auto *text = new ui::DBText(&form);
    combo->setItems({"Принята"});
    lookup->setListSource(k.src());
    lookup->setKeyField("id_kli");
    lookup->setListField("name_kli");
    // Here fields are set before the sources, the reverse of the other tests.
    edit->setDataField("stats");
    memo->setDataField("zaktext");
    combo->setDataField("stats");
    lookup->setDataField("klient_id");
    date->setDataField("datazak");
    text->setDataField("dengi");
    edit->setDataSource(w.src());
    memo->setDataSource(w.src());
    combo->setDataSource(w.src());
    lookup->setDataSource(w.src());
    date->setDataSource(w.src());
    text->setDataSource(w.src());
    QCOMPARE(text->text(), QStringLiteral("10,00"));

    w.ds().close();
    const auto allEmpty = [&] {
        QCOMPARE(edit->text(), QString());
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(combo->text(), QString());
        QCOMPARE(lookup->selectedText(), QString());
        QVERIFY(!date->value().isValid());
        QCOMPARE(text->text(), QString());
    };
    allEmpty();
    // 2 is the empty entry plus Альфа, since the client list is still open.
    QCOMPARE(lookup->count(), 2); // the list is a different dataset, still open

    // Typing is refused by the dataset: the default error box, then the
    // control shows the field again.
    testsupport::MessageRecorder boxes;
    type(edit, "x");
    type(memo, "y");
    // One box per control, each prefixed with the closed query's name "QueryWork". The redraw
    // afterwards drops the typed "x" and "y".
    QCOMPARE(boxes.texts(), QStringList(2, "QueryWork: Cannot perform this operation on a closed dataset"));
    allEmpty();
    // setText sends no keystrokes, so the error surfaces only at updateRecord, which throws
    // directly with no box.
    edit->setText("z");
    QVERIFY_THROWS_EXCEPTION(data::DataError, edit->updateRecord());

    k.ds().close();
    // Closing the list leaves only the empty entry.
    QCOMPARE(lookup->count(), 1);
    w.ds().open();
    QCOMPARE(edit->text(), QStringLiteral("Принята"));
    QCOMPARE(date->value(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));

    // A source that goes away leaves unbound controls standing.
    w.source.reset();
    k.source.reset();
    allEmpty();
    QCOMPARE(lookup->count(), 1);
    type(edit, "ok");
    QCOMPARE(w.ds().state(), DatasetState::Browse);
}

void TestDbControls::missingFieldIsRefusedBeforeEditing()
{
    addClients(*db, {"Альфа"});
    Bound k = clients(*db);
    ui::DBEdit edit;
    edit.setDataSource(k.src());
    edit.setDataField("nope");
    // An unknown field shows as empty text without any error.
    QCOMPARE(edit.text(), QString());
    testsupport::MessageRecorder boxes;
    // The first keystroke raises the "not found" box while the table is still in Browse. The edit
    // then shows empty again, dropping the typed "x".
    type(&edit, "x");
    QCOMPARE(boxes.texts(), QStringList{"TableKlients: Field 'nope' not found"});
    QCOMPARE(k.ds().state(), DatasetState::Browse);
    QCOMPARE(edit.text(), QString());
}

TARVESK_TEST_MAIN(TestDbControls)
#include "tst_dbcontrols.moc"
