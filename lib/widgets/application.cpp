/*
 * Sets up the application object: errors go to a message box, menus get accessibility support, and
 * every event dispatch runs through runGuarded.
 */
#include "application.h"

#include "error.h"
#include "handler.h"
#include "menuaccessible.h"
#include "messagebox.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    data::setDefaultErrorDisplay([](const data::Error &e) { showErrorBox(e.message()); });
    installMenuAccessibility();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    // The result starts false, so a dispatch that runGuarded cuts short reports the event as
    // unhandled.
    runGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

void Application::loadRussianTranslations()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The translator is parented to the application so it lives as long as the app; one that fails
    // to load is deleted instead.
    auto *qt = new QTranslator(this);
    if (qt->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
    else
        delete qt;
}

} // namespace ui
