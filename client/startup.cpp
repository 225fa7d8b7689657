#include "startup.h"

#include "application.h"
#include "main.h"
#include "messagebox.h"

void prepareApplication(ui::Application &app)
{
    // Not the platform's display name: some platforms append that to every
    // window caption, and the captions must read as they are given.
    ui::setApplicationTitle(TfrmMain::applicationTitle);
    app.loadRussianTranslations();
}
