#include "application.h"
#include "datacon.h"
#include "main.h"
#include "messagebox.h"

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    ui::setApplicationTitle(TfrmMain::applicationTitle);
    app.loadRussianTranslations();
    TfrmMain frmMain;
    TDM dm(frmMain);
    frmMain.setDataModule(&dm);
    frmMain.showMaximized();
    return app.exec();
}
