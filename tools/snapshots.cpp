// Renders the programs' windows to PNG files, so they can be looked at
// without a display: snapshots OUTPUT_FOLDER
#include "application.h"
#include "main.h"
#include "ui_main.h"

#include <QDir>
#include <QPixmap>
#include <QTimer>

namespace {

void save(QWidget &w, const QString &folder, const QString &name)
{
    w.show();
    QCoreApplication::processEvents();
    w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    app.loadRussianTranslations();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    TfrmIB installer;
    installer.form()->memLog->appendPlainText(QStringLiteral("Подключение к серверу"));
    installer.form()->memLog->appendPlainText(QStringLiteral("Успешное подключение"));
    installer.form()->memLog->appendPlainText(QStringLiteral("База успешно создана"));
    installer.form()->edtPas->setText(QStringLiteral("secret"));
    save(installer, folder, QStringLiteral("ostrivel"));
    return 0;
}
