#include "roles.h"

#include "engine.h"

Role roleOf(const QString &roleText)
{
    if (roleText == QStringLiteral("Администратор"))
        return Role::Administrator;
    if (roleText == QStringLiteral("Пользователь"))
        return Role::User;
    return Role::Employee;
}

bool roleMayUse(Role role, Command command)
{
    switch (command) {
    case Command::Edit:
    case Command::Reports:
        return role != Role::User;
    case Command::Delete:
    case Command::Priority:
    case Command::Organization:
    case Command::Employees:
        return role == Role::Administrator;
    default:
        return true;
    }
}

bool currentUserIs(Role role)
{
    return roleOf(myUser.trull) == role;
}

bool currentUserMayUse(Command command)
{
    return roleMayUse(roleOf(myUser.trull), command);
}
