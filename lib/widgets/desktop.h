#pragma once

#include <QUrl>
#include <functional>

namespace ui {

// Every link the programs hand to the desktop (mail, web, payment) goes
// through here, so tests can catch a link instead of starting a program.
using UrlHandler = std::function<void(const QUrl &)>;

// Opens the link with the program the desktop has for its scheme. What the
// desktop answers is not examined: whatever the user sees comes from it.
void openUrl(const QUrl &url);

// Replaces the desktop (tests); an empty handler restores it.
// Returns the handler that was installed before.
UrlHandler setUrlHandler(UrlHandler handler);

} // namespace ui
