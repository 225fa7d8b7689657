#pragma once

#include <QString>

// The three roles; any other role text, and the empty one before the first
// sign-in, counts as an employee.
enum class Role { Administrator, Employee, User };

Role roleOf(const QString &roleText);

// The main window's commands that the role rules speak of.
enum class Command {
    Connect, Add, Edit, Delete, Priority, Range, Reports, Print, Clients, Organization, Employees,
    ConnectionParameters, About, Donate, Exit,
};

// Whether the role may use the command; a command it may not use does nothing.
bool roleMayUse(Role role, Command command);

// The same for the signed-in user.
bool currentUserMayUse(Command command);
bool currentUserIs(Role role);
