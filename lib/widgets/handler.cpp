/*
 * Holds one process-wide gate. Handlers are run so data errors reach the data error box and other
 * std exceptions reach the plain error box.
 */
#include "handler.h"

#include "error.h"
#include "messagebox.h"

namespace ui {

namespace {
HandlerGate &gate()
{
    static HandlerGate g;
    return g;
}
} // namespace

void setHandlerGate(HandlerGate g)
{
    gate() = std::move(g);
}

bool handlerMayRun(const QObject *receiver)
{
    return !gate() || gate()(receiver);
}

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const data::Error &e) {
        data::showDefaultError(e);
    } catch (const std::exception &e) {
        showErrorBox(QString::fromUtf8(e.what()));
    }
}

} // namespace ui
