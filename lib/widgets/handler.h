#pragma once

#include <QObject>
#include <functional>

namespace ui {

// Runs an event handler; an error it raises goes to the default error box
// and the program goes on.
void runGuarded(const std::function<void()> &handler);

// Whether a handler of `receiver` may run now. The program installs the
// rule (who is signed in now may use the window); without one, all may.
using HandlerGate = std::function<bool(const QObject *receiver)>;
void setHandlerGate(HandlerGate gate);
bool handlerMayRun(const QObject *receiver);

// Connects a signal to a handler method run through runGuarded, when the gate lets it.
template <class Sender, class Signal, class Receiver>
QMetaObject::Connection connectHandler(Sender *sender, Signal signal, Receiver *receiver,
                                       void (Receiver::*handler)())
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] {
        if (handlerMayRun(receiver))
            runGuarded([&] { (receiver->*handler)(); });
    });
}

} // namespace ui
