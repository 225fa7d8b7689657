#pragma once

#include <QObject>
#include <functional>

namespace ui {

// Runs an event handler; an error it raises goes to the default error box
// and the program goes on.
void runGuarded(const std::function<void()> &handler);

// Connects a signal to a handler method run through runGuarded.
template <class Sender, class Signal, class Receiver>
QMetaObject::Connection connectHandler(Sender *sender, Signal signal, Receiver *receiver,
                                       void (Receiver::*handler)())
{
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler] { runGuarded([&] { (receiver->*handler)(); }); });
}

} // namespace ui
