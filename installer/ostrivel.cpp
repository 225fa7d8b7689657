#include "application.h"
#include "main.h"

// Runs the installer window in an application with Russian translations.
int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    app.loadRussianTranslations();
    TfrmIB window;
    window.show();
    return app.exec();
}
