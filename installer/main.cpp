/*
 * The installer window: it collects the server settings and the account password, and on a click
 * connects and runs the creation script through a runner bound to the same connection. The
 * connection and the runner each report their errors through a callback that writes the message to
 * the log. The runner's callback also counts rejected statements, so the final message tells a
 * clean run from one with rejects. Closing the window closes the connection.
 */
#include "main.h"
#include "ui_main.h"

#include "creationscript.h"
#include "handler.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

// MyCon is declared before MyScript, so it is already built when the runner takes it here.
TfrmIB::TfrmIB(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmIB>()), MyScript(MyCon)
{
    ui->setupUi(this);
    ui->edtAccPas->setText(installer::defaultAccountPassword);
    ui->edtAccPas->setToolTip(QStringLiteral("Пароль, с которым программы подключаются к базе (учётная запись tarvesk)"));
    // The flag is left true, so each connection error is logged and still thrown to the code that
    // caused it.
    MyCon.onError = [this](const data::Error &e, bool &raise) { MyConError(e, raise); };
    // The action is left as the runner passed it; the handler only counts and logs.
    MyScript.onError = [this](const data::Error &e, const QString &s, data::ScriptRunner::ErrorAction &a) {
        MyScriptError(e, s, a);
    };
    ui::connectHandler(ui->Button1, &QPushButton::clicked, this, &TfrmIB::Button1Click);
    ui->memLog->setFocus();
    // Centres the window in the free area of the primary screen; without a screen it stays where
    // it was placed.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmIB::~TfrmIB() = default;

void TfrmIB::log(const QString &line)
{
    ui->memLog->appendPlainText(line);
}

void TfrmIB::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // so the start line is logged only for the program's own show().
    if (!event->spontaneous())
        FormShow();
}

void TfrmIB::closeEvent(QCloseEvent *event)
{
    // The connection closes on every close event, before the base class handles it.
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmIB::FormShow()
{
    log(QStringLiteral("Старт программы"));
}

void TfrmIB::FormClose()
{
    MyCon.close();
}

void TfrmIB::MyConError(const data::Error &error, bool & /*raise*/)
{
    log(error.message());
}

void TfrmIB::MyScriptError(const data::Error &error, const QString & /*statement*/,
                           data::ScriptRunner::ErrorAction & /*action*/)
{
    // Reset at each click, so the count covers only the latest run.
    ++rejectedStatements;
    log(error.message());
}

void TfrmIB::Button1Click()
{
    // Each setter closes an open link only when its value changed, so a second click with the same
    // fields keeps the link and open() returns at once.
    MyCon.setServer(ui->edtServ->text());
    MyCon.setPort(data::strToInt(ui->edtPort->text()));
    MyCon.setUserName(ui->edtUsr->text());
    MyCon.setPassword(ui->edtPas->text());

    log(QStringLiteral("Подключение к серверу"));
    try {
        MyCon.open();
        log(QStringLiteral("Успешное подключение"));
    } catch (const data::Error &) {
        log(QStringLiteral("Не удалось подключится. Проверьте параметры соединения."));
    }

    // Counted from zero here, after the connect attempt, so connection errors are not counted as
    // rejected statements.
    rejectedStatements = 0;
    try {
        installer::prepareCreationRunner(MyScript, MyCon, ui->edtAccPas->text());
        MyScript.run();
        // run() can return normally even when statements were rejected, so the counter tells the
        // two outcomes apart.
        if (rejectedStatements == 0)
            log(QStringLiteral("База успешно создана"));
        else
            log(QStringLiteral("База создана с ошибками (отклонено команд: %1)").arg(rejectedStatements));
    } catch (const data::Error &) {
        log(QStringLiteral("Ошибка создания базы"));
    }
}
