// A whole run of both programs, wrong passwords and refusals included; no
// password and no digest of one may show up in a message box, the installer's
// log, a Qt message or anything written to standard output or error.
#include "../../installer/main.h"
#include "clientfixture.h"
#include "edw.h"
#include "engine.h"
#include "messagerecorder.h"
#include "prmtr.h"
#include "testmain.h"
#include "testserver.h"
#include "users.h"
#include "vxod.h"

#include "ui_edw.h"
#include "ui_users.h"

#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace testsupport;

namespace {

QStringList qtMessages;

void keepQtMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    qtMessages << text;
}

// Sends standard output and error to a file while it lives.
class StdStreams {
public:
    StdStreams()
    {
        QVERIFY(file_.open());
        std::fflush(stdout);
        std::fflush(stderr);
        saved_[0] = dup(1);
        saved_[1] = dup(2);
        dup2(file_.handle(), 1);
        dup2(file_.handle(), 2);
    }
    ~StdStreams() { restore(); }
    QByteArray restore()
    {
        if (saved_[0] >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            dup2(saved_[0], 1);
            dup2(saved_[1], 2);
            close(saved_[0]);
            close(saved_[1]);
            saved_[0] = saved_[1] = -1;
        }
        file_.seek(0);
        return file_.readAll();
    }

private:
    QTemporaryFile file_;
    int saved_[2] = {-1, -1};
};

void click(QAbstractButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

template <class T>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT
private slots:
    void noPasswordOrDigestShows();
};

void TestSecrets::noPasswordOrDigestShows()
{
    // The root password of the test server is the first secret. The installer is given a wrong one
    // before it, so both a refused and an accepted administrator password pass through the run.
    const QString rootPassword = server().rootPassword;
    const QString wrongRoot = QStringLiteral("Wrong-Root-Pw-9137");
    const QString account = QStringLiteral("Acc-Pw-Secret-5721");
    const QString wrongAccount = QStringLiteral("Acc-Wrong-Pw-2290");
    const QString wrongAdmin = QStringLiteral("Adm-Wrong-Pw-4403");
    const QString employee = QStringLiteral("Emp-Pw-Secret-8854");
    const QString wrongEmployee = QStringLiteral("Emp-Wrong-Pw-6615");
    // Mixes Cyrillic letters with an emoji. The employee card's first "ОК" gets this one, and the
    // good password follows it.
    const QString refusedEmployee = QStringLiteral("Emp-Пароль-😀-3071");

    // Order matters. The fixture and dropInstallation come first so the installer builds the base
    // afresh. The recorder, the Qt handler and the stream capture are all in place before the
    // first window shows, so nothing printed later escapes the scan.
    ClientFixture f(QDate::currentDate());
    dropInstallation();
    MessageRecorder boxes;
    qtMessages.clear();
    // The previous handler is kept so it can be put back once the run is over.
    const QtMessageHandler previous = qInstallMessageHandler(keepQtMessage);
    // Standard output and error go to a temporary file from here until restore is called.
    StdStreams streams;

    // The installer: a wrong administrator password first, then the right one.
    TfrmIB installer;
    installer.show();
    child<QLineEdit>(&installer, "edtServ")->setText(server().host);
    child<QLineEdit>(&installer, "edtPort")->setText(QString::number(server().port));
    // The account password set here is the one written into the settings later. Every later
    // connect relies on the installer having stored it.
    child<QLineEdit>(&installer, "edtAccPas")->setText(account);
    child<QLineEdit>(&installer, "edtPas")->setText(wrongRoot);
    // The same button is pressed twice: first with the wrong administrator password, then with the
    // right one.
    click(child<QAbstractButton>(&installer, "Button1"));
    child<QLineEdit>(&installer, "edtPas")->setText(rootPassword);
    click(child<QAbstractButton>(&installer, "Button1"));
    // The log is read before the window closes, because the check on "База успешно создана" and
    // the scan both need its text.
    const QString installerLog = child<QPlainTextEdit>(&installer, "memLog")->toPlainText();
    installer.close();

    // Settings through the dialog: a refused password, then a wrong one.
    {
        // The braces end the dialog's life before the fixture connects.
        TfrmParamtr dialog(f.frmMain->programFolder(), f.frmMain.get());
        dialog.show();
        child<QLineEdit>(&dialog, "Edtserv")->setText(server().host);
        child<QLineEdit>(&dialog, "Edtport")->setText(QString::number(server().port));
        child<QLineEdit>(&dialog, "Edtusr")->setText("tarvesk");
        child<QLineEdit>(&dialog, "Edtbas")->setText("tarvesk");
        // The refused password has account as its prefix. If it ever showed, the search for
        // account would also find it.
        child<QLineEdit>(&dialog, "Edtpas")->setText(account + QStringLiteral("ё"));
        click(child<QAbstractButton>(&dialog, "btnOk"));
        child<QLineEdit>(&dialog, "Edtpas")->setText(wrongAccount);
        click(child<QAbstractButton>(&dialog, "btnOk"));
    }
    f.connect({}); // refused by the server
    f.writeSettings(account);

    // Sign-in: a wrong password, then the right one.
    f.connect([&](TfrmLogin *login) {
        chooseAndPress(login, kAdmin, wrongAdmin);
        chooseAndPress(login, kAdmin, kAdminPassword);
    });
    // This is read now, because the next sign-in replaces myUser.
    const bool adminSignedIn = myUser.tname == kAdmin;

    // An employee: a password the database cannot hold, then a good one.
    auto *list = new TfrmUsers(*f.dm, f.frmMain.get());
    list->show();
    click(list->form()->btn1);
    // The newest direct TfrmEdWork child of the main window is taken as the card that btn1 just
    // opened.
    auto *card = f.frmMain->findChildren<TfrmEdWork *>(Qt::FindDirectChildrenOnly).last();
    card->form()->DBEdit1->setText("Сидоров");
    // setText does not emit textEdited, so the signal is sent by hand for the card to see the
    // typed value.
    emit card->form()->DBEdit1->textEdited("Сидоров");
    card->form()->DBEdit2->setText(refusedEmployee);
    emit card->form()->DBEdit2->textEdited(refusedEmployee);
    card->form()->DBComboBox1->setCurrentIndex(1);
    // Likewise, setCurrentIndex does not emit activated.
    emit card->form()->DBComboBox1->activated(1);
    click(card->form()->btnOk);
    card->form()->DBEdit2->setText(employee);
    emit card->form()->DBEdit2->textEdited(employee);
    click(card->form()->btnOk);
    // Exactly one row whose hash_sot equals the good password's digest means the second "ОК"
    // stored the employee. The refused first "ОК" left no such row.
    const bool employeeStored = scalar("select count(*) from tarvesk.sotrudniki where hash_sot = ?", {Md5Hex(employee)})
                                        .toInt() == 1;

    f.connect([&](TfrmLogin *login) {
        chooseAndPress(login, "Сидоров", wrongEmployee);
        chooseAndPress(login, "Сидоров", employee);
    });
    const bool employeeSignedIn = myUser.tname == QStringLiteral("Сидоров");

    // Capture stops here, before any QVERIFY, so QtTest's own failure output reaches the real
    // streams and is not scanned.
    const QByteArray printed = streams.restore();
    qInstallMessageHandler(previous);

    // The run did what it should, or the scan below proves little.
    QVERIFY(installerLog.contains(QStringLiteral("База успешно создана")));
    QVERIFY(adminSignedIn);
    QVERIFY(employeeStored);
    QVERIFY(employeeSignedIn);
    // Wrong and refused passwords must have produced message boxes, or the box texts have nothing
    // in them to scan.
    QVERIFY(boxes.messages().size() >= 5);

    const QStringList secrets = {rootPassword, wrongRoot,     account,       wrongAccount,   wrongAdmin,
                                 employee,     wrongEmployee, refusedEmployee, kAdminPassword};
    const QList<std::pair<const char *, QString>> outputs = {
            {"message box", boxes.texts().join('\n')},
            {"installer log", installerLog},
            {"Qt message", qtMessages.join('\n')},
            {"standard output or error", QString::fromUtf8(printed)},
    };
    // Each secret is looked for in all four outputs. The digest is searched both as returned and
    // in upper case, so a change of letter case cannot hide it.
    for (int i = 0; i < secrets.size(); ++i) {
        const QString digest = Md5Hex(secrets[i]);
        // The administrator's three digits are too short to look for.
        const QStringList forms = secrets[i] == kAdminPassword ? QStringList{digest, digest.toUpper()}
                                                               : QStringList{secrets[i], digest, digest.toUpper()};
        for (const auto &[where, text] : outputs)
            for (const QString &form : forms)
                QVERIFY2(!text.contains(form),
                         qPrintable(QString("secret %1 (%2) appeared in a %3")
                                            .arg(i)
                                            .arg(form == secrets[i] ? "password" : "digest")
                                            .arg(where)));
    }
}

TARVESK_TEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
