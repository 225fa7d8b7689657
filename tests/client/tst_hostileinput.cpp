// Awkward values pasted into every card and the connection settings: each is
// stored as it stands and read back identical, or refused with a message that
// names the field while the dialog stays open with the text still in it.
#include "addwoks.h"
#include "clientfixture.h"
#include "cp1251.h"
#include "edkl.h"
#include "edw.h"
#include "engine.h"
#include "info.h"
#include "kl.h"
#include "messagerecorder.h"
#include "prmtr.h"
#include "testmain.h"
#include "testserver.h"
#include "users.h"
#include "worker.h"

#include "ui_addwoks.h"
#include "ui_edkl.h"
#include "ui_edw.h"
#include "ui_info.h"
#include "ui_kl.h"
#include "ui_prmtr.h"
#include "ui_users.h"
#include "ui_worker.h"

#include <QClipboard>
#include <QtTest>

using namespace testsupport;

namespace {

struct Hostile {
    const char *name;
    QString value;
    bool stored; // false: refused
};

// Values that reach a text column as typed or pasted.
QList<Hostile> hostileValues()
{
    return {
            {"quotes", QStringLiteral("O'Hara \"Ромашка\" «ёлка» `x`"), true},
            {"backslashes", QStringLiteral("C:\\new\\table \\' \\\\"), true},
            {"SQL fragment", QStringLiteral("'); DROP TABLE klients; -- "), true},
            {"NUL", QStringLiteral("до") + QChar(0) + QStringLiteral("после"), true},
            {"leading and trailing blanks", QStringLiteral("  Ромашка \t "), true},
            {"percent and underscore", QStringLiteral("100% _x_ %s %1"), true},
            {"outside Windows-1251", QStringLiteral("打印 ✓"), false},
            {"emoji", QStringLiteral("печать 😀"), false},
            {"right-to-left mark", QStringLiteral("\u200Fабв"), false},
            {"lone surrogate", QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"), false},
    };
}

// Replaces what the control holds by pasting, as a user with the clipboard does.
void pasteInto(QWidget *w, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        memo->selectAll();
        memo->paste();
    } else {
        auto *edit = qobject_cast<QLineEdit *>(w);
        QVERIFY(edit);
        edit->selectAll();
        edit->paste();
    }
}

QString shown(QWidget *w)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->toPlainText();
    return qobject_cast<QLineEdit *>(w)->text();
}

template <class Card>
Card *newestCard(TfrmMain &frmMain)
{
    const QList<Card *> cards = frmMain.findChildren<Card *>(Qt::FindDirectChildrenOnly);
    return cards.isEmpty() ? nullptr : cards.last();
}

template <class Dialog>
Dialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The stored text's bytes as the server holds them, so blanks and NUL count.
QByteArray storedHex(const QString &table, const QString &column, const QString &key)
{
    const QString where = key.isEmpty() ? QString() : QString(" where %1 = (select max(%1) from tarvesk.%2)").arg(key, table);
    return scalar(QString("select hex(%1) from tarvesk.%2%3").arg(column, table, where)).toString().toLatin1();
}

} // namespace

class TestHostileInput : public QObject {
    Q_OBJECT
private slots:
    void cards_data();
    void cards();
    void connectionSettings_data();
    void connectionSettings();
};

void TestHostileInput::cards_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column"); // table.column
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stored");
    // The column's width: a control stops typing and pasting there by design,
    // so only values that fit go through it here.
    struct Target {
        const char *card, *control, *column, *label;
        int width;
    };
    const Target targets[] = {
            {"request", "DBMemo1", "worktarvesk.zaktext", "Заявка", 255},
            {"request", "DBMemo2", "worktarvesk.rezult", "Результат", 255},
            {"short form", "DBMemo1", "worktarvesk.zaktext", "Заявка", 255},
            {"client", "dbedtname_kli", "klients.name_kli", "Наименование", 40},
            {"client", "dbedtkament_kli", "klients.kament_kli", "Коментарий", 100},
            {"employee", "DBEdit1", "sotrudniki.name_sot", "ФИО", 40},
            {"employee", "DBEdit2", "sotrudniki.pass_sot", "Пароль", 20},
            {"organization", "dbedtnameorg", "info_org.nameorg", "Наименование", 40},
            {"organization", "dbedtkontaktorg", "info_org.kontaktorg", "Контакт", 40},
    };
    for (const Target &t : targets)
        for (const Hostile &h : hostileValues())
            if (h.value.size() <= t.width)
                QTest::addRow("%s %s: %s", t.card, t.control, h.name)
                    << t.card << t.control << t.column << t.label << h.value << h.stored;
}

void TestHostileInput::cards()
{
    QFETCH(QString, card);
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(bool, stored);
    ClientFixture f(QDate::currentDate());
    rootConnection("tarvesk")->exec("insert into klients (name_kli) values ('Бета')");
    f.signIn(card == "short form" ? QStringLiteral("Гость") : kAdmin,
             card == "short form" ? QStringLiteral("Пользователь") : kAdmin);

    QDialog *dialog = nullptr;
    QAbstractButton *ok = nullptr;
    data::Dataset *dataset = nullptr;
    if (card == "request") {
        f.frmMain->btnAddz->trigger();
        auto *c = openDialog<TfrmZayavka>();
        QVERIFY(c);
        dialog = c;
        ok = c->form()->SpeedButton1;
        dataset = &f.dm->tarveskQuery;
        c->form()->PageControl1->setCurrentWidget(c->findChild<QWidget *>(control)->parentWidget());
    } else if (card == "short form") {
        f.frmMain->btnAddz->trigger();
        auto *c = openDialog<TfrmAddWork>();
        QVERIFY(c);
        dialog = c;
        ok = c->form()->btnok;
        dataset = &f.dm->tarveskQuery;
        QComboBox *client = c->form()->DBLookupComboBox1;
        client->setCurrentIndex(client->findText("Бета"));
        emit client->activated(client->currentIndex());
    } else if (card == "client") {
        auto *list = new TfrmKlients(*f.dm, f.frmMain.get());
        list->show();
        QTest::mouseClick(list->form()->btnAdd, Qt::LeftButton);
        auto *c = newestCard<TfrmEdklient>(*f.frmMain);
        dialog = c;
        ok = c->form()->btn1;
        dataset = &f.dm->TableKlients;
    } else if (card == "employee") {
        auto *list = new TfrmUsers(*f.dm, f.frmMain.get());
        list->show();
        QTest::mouseClick(list->form()->btn1, Qt::LeftButton);
        auto *c = newestCard<TfrmEdWork>(*f.frmMain);
        dialog = c;
        ok = c->form()->btnOk;
        dataset = &f.dm->TableSotrud;
    } else {
        auto *c = new TfrmInfo(*f.dm, f.frmMain.get());
        c->show();
        dialog = c;
        ok = c->form()->btn1;
        dataset = &f.dm->TableInfo;
    }
    QVERIFY(dialog && ok);
    QWidget *target = dialog->findChild<QWidget *>(control);
    QVERIFY(target);
    const auto [table, field] = std::pair{column.section('.', 0, 0), column.section('.', 1)};
    const QString key = table == "klients" ? "id_kli" : table == "sotrudniki" ? "id_sot" : table == "worktarvesk" ? "id_zak" : "";
    const QByteArray before = storedHex(table, field, key);

    pasteInto(target, value);
    QCOMPARE(shown(target), value);
    MessageRecorder boxes;
    QTest::mouseClick(ok, Qt::LeftButton);

    if (stored) {
        QVERIFY2(boxes.messages().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QCOMPARE(storedHex(table, field, key), data::cp1251::encode(value).toHex().toUpper());
        QCOMPARE(dataset->fieldText(field), value);
    } else {
        QCOMPARE(boxes.messages().size(), 1);
        const QString text = boxes.texts().first();
        QVERIFY2(text.contains("«" + label + "»"), qPrintable(text));
        QVERIFY(dialog->isVisible());
        QVERIFY(dataset->isEditing());
        QCOMPARE(shown(target), value);
        QCOMPARE(dataset->fieldText(field), value);
        QCOMPARE(storedHex(table, field, key), before);
    }
}

void TestHostileInput::connectionSettings_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stored");
    const std::pair<const char *, const char *> fields[] = {
            {"Edtserv", "Сервер"}, {"Edtusr", "Пользователь"}, {"Edtpas", "Пароль"}, {"Edtbas", "База"}};
    QList<Hostile> values = hostileValues();
    values << Hostile{"long", QString(2000, u'x'), true} << Hostile{"Cyrillic", QStringLiteral("сервер"), false}
           << Hostile{"Latin-1 signs", QStringLiteral("ÿ§©\u00A0"), true};
    for (const auto &[control, label] : fields)
        for (const Hostile &h : values) {
            // Quotes and Cyrillic that fit the database do not fit the settings file.
            const bool latin1 = std::all_of(h.value.begin(), h.value.end(), [](QChar c) { return c.unicode() <= 255; });
            QTest::addRow("%s: %s", control, h.name) << control << label << h.value << latin1;
        }
}

void TestHostileInput::connectionSettings()
{
    QFETCH(QString, control);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(bool, stored);
    QTemporaryDir folder;
    WriteSettings(folder.path(), {"127.0.0.1", "3306", "tarvesk", "old", "tarvesk"});
    const ConnectSettings before = ReadSettings(folder.path());
    MessageRecorder boxes;
    TfrmParamtr dialog(folder.path(), nullptr);
    dialog.show();
    auto *edit = dialog.findChild<QLineEdit *>(control);
    QVERIFY(edit);
    pasteInto(edit, value);
    QTest::mouseClick(dialog.findChild<QAbstractButton *>("btnOk"), Qt::LeftButton);

    const ConnectSettings after = ReadSettings(folder.path());
    const QString *read = control == "Edtserv" ? &after.server
                          : control == "Edtusr" ? &after.user
                          : control == "Edtpas" ? &after.pass
                                                : &after.base;
    if (stored) {
        QVERIFY2(boxes.messages().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QVERIFY(dialog.isHidden());
        QVERIFY(*read == value); // not QCOMPARE: it may be the password
    } else {
        QCOMPARE(boxes.messages().size(), 1);
        QVERIFY2(boxes.texts().first().contains("«" + label + "»"), qPrintable(boxes.texts().first()));
        QVERIFY(dialog.isVisible());
        QVERIFY(edit->text() == value);
        QVERIFY(after.server == before.server && after.user == before.user && after.pass == before.pass
                && after.base == before.base);
    }
}

TARVESK_TEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
