/*
 * Sends links to an installed handler, or to the desktop when none is set. The handler is kept in
 * one function-local static.
 */
#include "desktop.h"

#include <QDesktopServices>

namespace ui {

namespace {
UrlHandler &handler()
{
    static UrlHandler h;
    return h;
}
} // namespace

UrlHandler setUrlHandler(UrlHandler h)
{
    UrlHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

void openUrl(const QUrl &url)
{
    if (handler())
        handler()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace ui
