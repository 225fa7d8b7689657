#include "rolegate.h"

#include "handler.h"

#include <QApplication>
#include <QWidget>

namespace {

const char *const gateProperty = "tarveskCommand";

// The command of the nearest marked window of `object`; -1 when none is.
int commandOf(const QObject *object)
{
    for (; object; object = object->parent()) {
        const QVariant v = object->property(gateProperty);
        if (v.isValid())
            return v.toInt();
    }
    return -1;
}

bool mayUse(int command)
{
    return command < 0 || currentUserMayUse(static_cast<Command>(command));
}

} // namespace

void gateWindow(QWidget *window, Command command)
{
    window->setProperty(gateProperty, static_cast<int>(command));
}

void gateLike(QWidget *window, const QWidget *opener)
{
    const int command = commandOf(opener);
    if (command >= 0)
        window->setProperty(gateProperty, command);
}

void installRoleGate()
{
    ui::setHandlerGate([](const QObject *receiver) { return mayUse(commandOf(receiver)); });
}

void closeWindowsTheUserMayNotUse()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !mayUse(commandOf(w)))
            w->close();
}
