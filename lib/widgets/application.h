#pragma once

#include <QApplication>

namespace ui {

// The application object of both programs: an error that escapes an event
// handler is shown in the default error box and the program goes on.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Loads Qt's own Russian texts (buttons "Да"/"Нет", context menus).
    void loadRussianTranslations();
};

} // namespace ui
