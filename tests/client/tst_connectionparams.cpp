/*
 * Drives the connection-parameters dialog, TfrmParamtr, both through the main window's menu action
 * and built directly on a folder, and checks what it shows and what it writes to connect.ini
 * there. The helpers read the five line edits in the same order as the ConnectSettings fields
 * (server, port, user, password, base), so dialog texts and stored values compare as whole lists.
 * Fields are retyped with simulated keys, so the dialog's paramsChanged flag and the port's digit
 * filter react as they would to a user. agedSettingsFile dates the file back, so any rewrite shows
 * as a newer time stamp. MessageRecorder collects the boxes raised from its creation on.
 */
#include "clientfixture.h"
#include "engine.h"
#include "messagerecorder.h"
#include "prmtr.h"
#include "testmain.h"
#include "testserver.h"
#include "vxod.h"

#include "ui_prmtr.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace testsupport;

namespace {

// The dialog the last "Параметры соединения" opened.
TfrmParamtr *openParameters(TfrmMain &frmMain)
{
    // Children come in the order they were added, so the last direct TfrmParamtr child is the
    // dialog this trigger just made; null means none was created.
    frmMain.N24->trigger();
    const auto dialogs = frmMain.findChildren<TfrmParamtr *>(Qt::FindDirectChildrenOnly);
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

QList<QLineEdit *> fieldsOf(TfrmParamtr *d)
{
    // This order matches valuesOf, so index 0 to 4 means server, port, user, password and base in
    // both lists; characterAbove255Refused picks fields by these indexes, with 1 as the port.
    return {d->form()->Edtserv, d->form()->Edtport, d->form()->Edtusr, d->form()->Edtpas, d->form()->Edtbas};
}

QStringList textsOf(TfrmParamtr *d)
{
    QStringList t;
    for (QLineEdit *e : fieldsOf(d))
        t << e->text();
    return t;
}

QStringList valuesOf(const ConnectSettings &s)
{
    return {s.server, s.port, s.user, s.pass, s.base};
}

void retype(QLineEdit *edit, const QString &text)
{
    // The field is cleared and filled by key events rather than setText, so the change flag and
    // any input filter see real typing.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    typeText(edit, text);
}

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the fixture's connect.ini dated an hour back, so any rewrite shows
// in its time stamp; returns its path.
QString agedSettingsFile(ClientFixture &f)
{
    f.writeSettings();
    const QString path = f.frmMain->programFolder() + "connect.ini";
    QFile file(path);
    // setFileTime works only on an open file, hence the ReadWrite open. The hour back keeps a
    // rewrite later in the test distinguishable even with coarse file-system time stamps, and
    // qFatal stops the run because the later checks rely on that stamp.
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
        qFatal("cannot date %s back", qPrintable(path));
    return path;
}

QDateTime modified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

} // namespace

class TestConnectionParams : public QObject {
    Q_OBJECT
private slots:
    void showsStoredValuesAndWritesOnlyChanges();
    void valueTypedBackStillRewrites();
    void withoutFileThenCreatedAndConnected();
    void emptyPortFailsNextConnect();
    void portTakesDigitsOnly();
    void folderNotWritable();
    void characterAbove255Refused_data();
    void characterAbove255Refused();
    void twoDialogsEachWithItsFlag();
};

void TestConnectionParams::showsStoredValuesAndWritesOnlyChanges()
{
    ClientFixture f;
    const QString ini = agedSettingsFile(f);
    const QByteArray before = bytesOf(ini);
    const QDateTime stamp = modified(ini);

    MessageRecorder boxes;
    TfrmParamtr *d = openParameters(*f.frmMain);
    QVERIFY(d);
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->windowTitle(), QStringLiteral("Параметры подключения"));
    QVERIFY(!d->isModal());
    // Equal minimum and maximum sizes pin the dialog at 322 by 208.
    QCOMPARE(d->minimumSize(), QSize(322, 208));
    QCOMPARE(d->maximumSize(), QSize(322, 208));
    // The 40-pixel Manhattan tolerance allows for frame offsets while still requiring the dialog
    // to be centred on the main window.
    QVERIFY((d->geometry().center() - f.frmMain->geometry().center()).manhattanLength() <= 40);
    QCOMPARE(textsOf(d), valuesOf(ReadSettings(f.frmMain->programFolder())));
    QCOMPARE(d->form()->Edtpas->echoMode(), QLineEdit::Password);
    // In Password mode each character shows as one asterisk, so a six-character password displays
    // as six asterisks.
    QCOMPARE(d->form()->Edtpas->displayText(), QString(d->form()->Edtpas->text().size(), u'*'));
    QVERIFY(!d->paramsChanged);
    QVERIFY(boxes.messages().isEmpty());

    // Tab order top to bottom; the buttons take no focus, Enter and Esc press nothing.
    d->form()->Edtserv->setFocus();
    // mid(1) skips the server field, which already has focus; each Tab must land on the next field
    // in list order.
    for (QLineEdit *next : fieldsOf(d).mid(1)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QCOMPARE(d->form()->btnOk->focusPolicy(), Qt::NoFocus);
    QCOMPARE(d->form()->btnNo->focusPolicy(), Qt::NoFocus);
    // With neither button able to take focus, Return and Escape on the last field must not press
    // or close anything.
    QTest::keyClick(d->form()->Edtbas, Qt::Key_Return);
    QTest::keyClick(d->form()->Edtbas, Qt::Key_Escape);
    QVERIFY(d->isVisible());

    // "Ок" without an edit writes nothing and hides the dialog.
    QPointer<TfrmParamtr> alive = d;
    click(d->form()->btnOk);
    QVERIFY(alive && d->isHidden());
    // Both the bytes and the aged time stamp are compared, so even a rewrite with identical
    // content would fail.
    QCOMPARE(bytesOf(ini), before);
    QCOMPARE(modified(ini), stamp);

    // A new one at every use, reading the file again.
    TfrmParamtr *again = openParameters(*f.frmMain);
    // Each trigger builds a fresh dialog; the earlier one stays a hidden child of the main window.
    QVERIFY(again != d);
    QVERIFY(again->isVisible());
}

void TestConnectionParams::valueTypedBackStillRewrites()
{
    ClientFixture f;
    const QString ini = agedSettingsFile(f);
    const QDateTime stamp = modified(ini);
    const ConnectSettings stored = ReadSettings(f.frmMain->programFolder());

    TfrmParamtr *d = openParameters(*f.frmMain);
    QLineEdit *user = d->form()->Edtusr;
    user->setFocus();
    user->end(false);
    typeText(user, "x");
    // After typing "x" and deleting it, the text equals the stored value again, yet the flag stays
    // set: it records that an edit happened, not that the value differs.
    QTest::keyClick(user, Qt::Key_Backspace);
    QCOMPARE(user->text(), stored.user);
    QVERIFY(d->paramsChanged);
    click(d->form()->btnOk);
    QVERIFY(d->isHidden());
    // The file is rewritten even though every value is unchanged, so its stamp moves past the aged
    // one.
    QVERIFY(modified(ini) > stamp);
    QCOMPARE(valuesOf(ReadSettings(f.frmMain->programFolder())), valuesOf(stored));
    // The mask keeps the owner, group and other bits of QFileDevice::Permissions and drops the
    // User bits; the result must be exactly owner read and write, leaving group and others no
    // access.
    QCOMPARE(QFile::permissions(ini) & QFileDevice::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);
}

// One error box, the design values; what is typed then makes a file the
// next connect signs in with.
void TestConnectionParams::withoutFileThenCreatedAndConnected()
{
    // writeSettings is not called, so the program folder has no connect.ini.
    ClientFixture f;
    MessageRecorder boxes;
    TfrmParamtr *d = openParameters(*f.frmMain);
    QVERIFY(d && d->isVisible());
    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages().first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.texts().first().contains(QDir::toNativeSeparators(f.frmMain->programFolder() + "connect.ini")),
             qPrintable(boxes.texts().first()));
    // Without a file the fields hold the design values: all empty except port 3306.
    QCOMPARE(textsOf(d), (QStringList{"", "3306", "", "", ""}));
    QVERIFY(!d->paramsChanged);

    const ServerAddress a = server();
    retype(d->form()->Edtserv, a.host);
    retype(d->form()->Edtport, QString::number(a.port));
    retype(d->form()->Edtusr, "tarvesk");
    retype(d->form()->Edtpas, "t7w58qe3061");
    retype(d->form()->Edtbas, "tarvesk");
    click(d->form()->btnOk);
    QVERIFY(d->isHidden());
    // Saving the typed values creates the file without raising a second box.
    QCOMPARE(boxes.messages().size(), 1);

    // The connect reads the file just written; the box count staying at 1 shows it raised no
    // error.
    f.connect(signInAs(kAdmin, kAdminPassword));
    QVERIFY(f.dm->UniMySql.isOpen());
    QCOMPARE(f.frmMain->statusPanel(1)->text(), QStringLiteral("Пользователь: Администратор"));
    QCOMPARE(boxes.messages().size(), 1);
}

// Written as it stands (nothing is validated); the connect reports it.
// Settings changed while signed in leave the open connection alone.
void TestConnectionParams::emptyPortFailsNextConnect()
{
    ClientFixture f;
    // Signing in opens the connection before the settings are changed.
    f.signIn(kAdmin, kAdmin);
    TfrmParamtr *d = openParameters(*f.frmMain);
    d->form()->Edtport->selectAll();
    QTest::keyClick(d->form()->Edtport, Qt::Key_Delete);
    click(d->form()->btnOk);
    // The empty port is stored as it stands, with no check on OK.
    QCOMPARE(ReadSettings(f.frmMain->programFolder()).port, QString());
    QVERIFY(f.dm->UniMySql.isOpen());

    MessageRecorder boxes;
    // ToolButton8 starts a new connect that reads the file again; the empty port fails to convert,
    // which gives the single box and leaves the connection closed.
    f.frmMain->ToolButton8->trigger();
    QCOMPARE(boxes.texts(), QStringList{"'' is not a valid integer value"});
    QVERIFY(!f.dm->UniMySql.isOpen());
}

void TestConnectionParams::portTakesDigitsOnly()
{
    QTemporaryDir dir;
    QWidget parent;
    MessageRecorder boxes; // no connect.ini here
    // The dialog is built directly on an empty temporary folder, so its missing-file box goes to
    // the recorder above.
    TfrmParamtr d(dir.path(), &parent);
    d.show();
    QLineEdit *port = d.form()->Edtport;
    port->setFocus();
    port->selectAll();
    // Letters, the space, the minus and the non-ASCII digit are all dropped, leaving "3306".
    typeText(port, "3a3 0-6٣");
    QCOMPARE(port->text(), QStringLiteral("3306"));
    // Backspace at the end removes the last "6" ("330"), Left moves before the final "0", and
    // Delete removes it, giving "33".
    QTest::keyClick(port, Qt::Key_Backspace);
    QTest::keyClick(port, Qt::Key_Left);
    QTest::keyClick(port, Qt::Key_Delete);
    QCOMPARE(port->text(), QStringLiteral("33"));
}

// "Ок" where the file cannot be created (a folder nobody may write in, root
// included): the default error box names the file; the dialog stays as it was.
void TestConnectionParams::folderNotWritable()
{
    // The trailing slash is needed because the dialog joins the folder and "connect.ini" directly.
    const QString folder = QStringLiteral("/proc/");
    QWidget parent;
    MessageRecorder boxes;
    TfrmParamtr d(folder, &parent);
    d.show();
    // This drops the box about the missing file raised at construction, so only the save error is
    // counted.
    boxes.clear();
    retype(d.form()->Edtserv, "db.example");
    const QStringList typed = textsOf(&d);
    click(d.form()->btnOk);
    QCOMPARE(boxes.messages().size(), 1);
    QCOMPARE(boxes.messages().first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.texts().first().contains("Cannot create file \"/proc/connect.ini\""), qPrintable(boxes.texts().first()));
    QVERIFY(d.isVisible());
    // On a failed save the typed texts and the set flag are kept, so the user can retry.
    QCOMPARE(textsOf(&d), typed);
    QVERIFY(d.paramsChanged);
    QVERIFY(!QFile::exists(folder + "connect.ini"));
}

void TestConnectionParams::characterAbove255Refused_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    // Each value holds at least one character above U+00FF. The base row mixes a Latin-1 letter,
    // which alone would be accepted, with an emoji.
    QTest::newRow("server") << 0 << "Сервер" << "сервер";
    QTest::newRow("port, pasted") << 1 << "Порт" << "33٠6";
    QTest::newRow("user") << 2 << "Пользователь" << "Иванов";
    QTest::newRow("password, not shown") << 3 << "Пароль" << "пароль7";
    QTest::newRow("base, Latin-1 kept, emoji not") << 4 << "База" << "bäse😀";
}

// Refused with the field's own name, never its value; nothing written, the
// dialog stays with its texts and flag, the field is ready to correct.
void TestConnectionParams::characterAbove255Refused()
{
    QFETCH(int, field);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QTemporaryDir dir;
    // Known stored values give a fixed file whose bytes must survive the refused save.
    WriteSettings(dir.path(), {"srv", "3306", "ivanov", "secret", "tarvesk"});
    const QByteArray before = bytesOf(dir.filePath("connect.ini"));
    QWidget parent;
    TfrmParamtr d(dir.path(), &parent);
    d.show();
    QLineEdit *edit = fieldsOf(&d).at(field);
    // The port's filter would drop the non-ASCII digit if it were typed, so insert() puts the
    // value in as a paste would.
    if (field == 1) {
        edit->selectAll();
        edit->insert(value); // as a paste: typing takes digits only
    } else {
        retype(edit, value);
    }
    const QStringList typed = textsOf(&d);

    MessageRecorder boxes;
    click(d.form()->btnOk);
    QCOMPARE(boxes.messages().size(), 1);
    const QString text = boxes.texts().first();
    QVERIFY2(text.contains("«" + label + "»"), qPrintable(text));
    // The box names the field by its label in «» quotes but never repeats the value, which matters
    // for the password row.
    QVERIFY2(!text.contains(value), qPrintable(text));
    QVERIFY(d.isVisible());
    QCOMPARE(textsOf(&d), typed);
    QVERIFY(d.paramsChanged);
    // Focus moves to the offending field so it can be corrected at once.
    QCOMPARE(d.focusWidget(), edit);
    QCOMPARE(bytesOf(dir.filePath("connect.ini")), before);

    // Corrected, it goes through.
    retype(edit, field == 1 ? "3307" : "ok");
    click(d.form()->btnOk);
    // The corrected save raises no further box; the count stays at the one from the refusal.
    QCOMPARE(boxes.messages().size(), 1);
    QVERIFY(d.isHidden());
    QCOMPARE(valuesOf(ReadSettings(dir.path())).at(field), field == 1 ? "3307" : "ok");
}

// Each dialog has its own fields and flag; each button acts on its own dialog.
void TestConnectionParams::twoDialogsEachWithItsFlag()
{
    ClientFixture f;
    f.writeSettings();
    const QString folder = f.frmMain->programFolder();
    TfrmParamtr *first = openParameters(*f.frmMain);
    TfrmParamtr *second = openParameters(*f.frmMain);
    // Each trigger gives a separate dialog, and both stay open at once.
    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());

    retype(first->form()->Edtserv, "first.example");
    QVERIFY(first->paramsChanged);
    // Editing the first dialog sets only its own flag.
    QVERIFY(!second->paramsChanged);
    retype(second->form()->Edtserv, "second.example");
    click(first->form()->btnOk);
    QVERIFY(first->isHidden());
    QVERIFY(second->isVisible());
    // OK on the first dialog writes only its own values; the second dialog's typed server is not
    // saved.
    QCOMPARE(ReadSettings(folder).server, QStringLiteral("first.example"));

    const QByteArray written = bytesOf(folder + "connect.ini");
    // btnNo hides its dialog without writing, so the file stays byte for byte as the first dialog
    // left it.
    click(second->form()->btnNo);
    QVERIFY(second->isHidden());
    QCOMPARE(bytesOf(folder + "connect.ini"), written);

    // The close box writes nothing either.
    TfrmParamtr *third = openParameters(*f.frmMain);
    // A new dialog reads the file again and shows the first dialog's saved server.
    QCOMPARE(third->form()->Edtserv->text(), QStringLiteral("first.example"));
    retype(third->form()->Edtserv, "third.example");
    // close() acts like the frame's close box: the dialog hides and the edited server is
    // discarded.
    third->close();
    QVERIFY(third->isHidden());
    QCOMPARE(bytesOf(folder + "connect.ini"), written);
}

TARVESK_TEST_MAIN(TestConnectionParams)
#include "tst_connectionparams.moc"
