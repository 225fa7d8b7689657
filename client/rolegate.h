#pragma once

#include "roles.h"

class QWidget;

// Windows opened by a command the role rules speak of live only while the
// user signed in now may use that command: their handlers do nothing for
// anyone else, and a sign-in closes those the new user may not use.

// Marks a window as opened by `command`.
void gateWindow(QWidget *window, Command command);
// A window opened from a marked one (a card from its list) follows the same rule.
void gateLike(QWidget *window, const QWidget *opener);
// Installs the rule for every handler connected through ui::connectHandler.
void installRoleGate();
// Closes every open marked window the signed-in user may not use.
void closeWindowsTheUserMayNotUse();
