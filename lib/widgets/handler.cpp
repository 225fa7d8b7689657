#include "handler.h"

#include "error.h"
#include "messagebox.h"

namespace ui {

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
