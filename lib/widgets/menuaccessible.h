#pragma once

namespace ui {

// Makes every button that drops a menu reachable by assistive technology as
// the main menu is: the button has the menu, with its items, as its child.
// Qt's own buttons show their menu only when split in two (MenuButtonPopup),
// so a tool-bar drop-down and an instant-popup button seemed empty. Installed
// once per process by the application object.
void installMenuAccessibility();

} // namespace ui
