#include "application.h"
#include "datacon.h"
#include "main.h"
#include "startup.h"

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    prepareApplication(app);
    TfrmMain frmMain;
    TDM dm(frmMain);
    frmMain.setDataModule(&dm);
    frmMain.showMaximized();
    return app.exec();
}
