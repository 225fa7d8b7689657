// Renders the programs' windows to PNG files, so they can be looked at
// without a display:
//   snapshots OUTPUT_FOLDER [CLIENT_FOLDER]
// With a client folder (holding connect.ini) the client signs in as the first
// administrator and the windows after the sign-in are rendered too.
#include "application.h"
#include "messagebox.h"
#include "datacon.h"
#include "../client/main.h"
#include "vxod.h"
#include "ui_vxod.h"

#include "../installer/main.h"
#include "ui_main.h"

#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

namespace {

QString outputFolder;

void save(QWidget &w, const QString &name)
{
    w.show();
    QCoreApplication::processEvents();
    w.grab().save(QDir(outputFolder).filePath(name + QStringLiteral(".png")));
}

void renderInstaller()
{
    TfrmIB installer;
    installer.form()->memLog->appendPlainText(QStringLiteral("Подключение к серверу"));
    installer.form()->memLog->appendPlainText(QStringLiteral("Успешное подключение"));
    installer.form()->memLog->appendPlainText(QStringLiteral("База успешно создана"));
    installer.form()->edtPas->setText(QStringLiteral("secret"));
    save(installer, QStringLiteral("ostrivel"));
}

void signInWhenAsked()
{
    QTimer::singleShot(50, [] {
        auto *login = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
        if (!login) {
            signInWhenAsked();
            return;
        }
        login->form()->logBox->setCurrentIndex(login->form()->logBox->findText(QStringLiteral("Администратор")));
        login->form()->logPas->setText(QStringLiteral("735"));
        login->grab().save(QDir(outputFolder).filePath(QStringLiteral("login.png")));
        login->SpeedButton1Click();
    });
}

void renderClient(const QString &clientFolder)
{
    QApplication::setApplicationDisplayName(TfrmMain::applicationTitle);
    TfrmMain frmMain;
    TDM dm(frmMain);
    frmMain.setDataModule(&dm);
    frmMain.resize(1000, 600);
    save(frmMain, QStringLiteral("main-start"));
    if (clientFolder.isEmpty())
        return;
    frmMain.setProgramFolder(QDir(clientFolder).absolutePath() + QDir::separator());
    signInWhenAsked();
    frmMain.ToolButton8Click();
    save(frmMain, QStringLiteral("main-signed-in"));
}

} // namespace

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    app.loadRussianTranslations();
    // Nobody is there to close a box: print it instead.
    ui::setMessageHandler([](const ui::MessageRequest &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return r.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : r.defaultButton;
    });
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outputFolder);
    renderInstaller();
    renderClient(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    return 0;
}
