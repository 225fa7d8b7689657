#include "application.h"
#include "datacon.h"
#include "main.h"

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    app.setApplicationDisplayName(TfrmMain::applicationTitle);
    app.loadRussianTranslations();
    TfrmMain frmMain;
    TDM dm(frmMain);
    frmMain.setDataModule(&dm);
    frmMain.showMaximized();
    return app.exec();
}
