/*
 * Sets up and drives the client for tests: ClientFixture builds a fresh installation with its own
 * main window and data module, writeSettings writes the connection settings into the program
 * folder, and connect triggers the connect action after queuing a LoginScript that runs once the
 * modal sign-in dialog is active. The free helpers type and click through QTest events, as a user
 * would.
 */
#include "clientfixture.h"

#include "engine.h"
#include "messagebox.h"
#include "testserver.h"
#include "vxod.h"
#include "ui_vxod.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace testsupport {

namespace {
std::unique_ptr<QObject> &scriptScope()
{
    // Static so the free functions can reach it; replacing the object deletes it, and with it
    // every pending single-shot timer that uses it as context.
    static std::unique_ptr<QObject> scope = std::make_unique<QObject>();
    return scope;
}
} // namespace

void whenLoginShows(LoginScript script)
{
    // A zero timeout runs once control is back in an event loop, which the modal dialog's own loop
    // provides; until that dialog is the active modal widget, the check queues itself again.
    QTimer::singleShot(0, scriptScope().get(), [script] {
        auto *login = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
        if (!login) {
            whenLoginShows(script); // not up yet
            return;
        }
        script(login);
    });
}

void chooseAndPress(TfrmLogin *login, const QString &name, const QString &password)
{
    login->form()->logBox->setCurrentIndex(login->form()->logBox->findText(name));
    login->form()->logPas->setText(password);
    QTest::mouseClick(login->form()->SpeedButton1, Qt::LeftButton);
}

LoginScript signInAs(const QString &name, const QString &password)
{
    return [=](TfrmLogin *login) { chooseAndPress(login, name, password); };
}

void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character to the widget.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, ch, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, ch, Qt::NoModifier);
    }
}

void typeInto(QWidget *w, const QString &text)
{
    w->setFocus();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        memo->moveCursor(QTextCursor::End);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->end(false);
    typeText(w, text);
}

void typeDate(QDateTimeEdit *picker, const QString &keys)
{
    QApplication::setActiveWindow(picker->window());
    picker->setFocus(Qt::MouseFocusReason);
    // Ctrl+A selects all the text, so the keys replace it instead of editing one section.
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, keys);
}

void press(QToolButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

ClientFixture::ClientFixture(const QDate &today)
{
    freshInstallation();
    scriptScope() = std::make_unique<QObject>();
    myUser = TmyUser();
    ui::setApplicationTitle(TfrmMain::applicationTitle);
    frmMain = std::make_unique<TfrmMain>(today);
    frmMain->setProgramFolder(folder.path() + QDir::separator());
    dm = std::make_unique<TDM>(*frmMain);
    frmMain->setDataModule(dm.get());
    frmMain->show();
}

ClientFixture::~ClientFixture()
{
    frmMain.reset();
    dm.reset();
}

void ClientFixture::writeSettings(const QString &password, const QString &port)
{
    const auto a = server();
    // A null port means the test server's own port; an empty but non-null string is written as
    // given.
    WriteSettings(frmMain->programFolder(),
                  {a.host, port.isNull() ? QString::number(a.port) : port, "tarvesk", password, "tarvesk"});
}

void ClientFixture::connect(LoginScript script)
{
    if (script)
        whenLoginShows(script);
    frmMain->ToolButton8->trigger();
}

void ClientFixture::signIn(const QString &name, const QString &role)
{
    QString password = kAdminPassword;
    if (name != kAdmin) {
        password = QStringLiteral("pw");
        rootConnection("tarvesk")->exec("insert into sotrudniki (name_sot, pass_sot, rull_sot) values (?, ?, ?)",
                                        {name, password, role});
    }
    writeSettings();
    connect(signInAs(name, password));
}

} // namespace testsupport
