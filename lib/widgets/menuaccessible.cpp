/*
 * Gives assistive technology an interface for buttons that drop a menu Qt does not expose. A
 * factory registered with QAccessible builds MenuButtonAccessible for such tool and push buttons.
 * That interface reports the menu as the button's only child and offers press and show-menu
 * actions. An application-wide filter discards an interface made before the button had its menu,
 * when the button first shows. Installation happens once per process.
 */
#include "menuaccessible.h"

#include "accessiblenames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace ui {

namespace {

// The menu a button drops: its own, or that of the action it stands for (a tool-bar entry).
QMenu *menuOf(const QAbstractButton *button)
{
    if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (QMenu *menu = tool->menu())
            return menu;
        return tool->defaultAction() ? tool->defaultAction()->menu() : nullptr;
    }
    if (auto *push = qobject_cast<const QPushButton *>(button))
        return push->menu();
    return nullptr;
}

// Qt's own interface already shows the menu of a split button.
bool needsOurs(const QAbstractButton *button)
{
    const auto *tool = qobject_cast<const QToolButton *>(button);
    // Split tool buttons with their own menu are left to Qt. A split button whose menu comes only
    // from its default action still gets this interface.
    return menuOf(button) && !(tool && tool->menu() && tool->popupMode() == QToolButton::MenuButtonPopup);
}

// A button that drops a menu: named by its caption, its menu its one child.
class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button) {}

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
    QMenu *menu() const { return menuOf(button()); }
    bool dropsAtOnce() const
    {
        // Push buttons and InstantPopup tool buttons open the menu on any press, so they have no
        // separate press action.
        const auto *tool = qobject_cast<const QToolButton *>(button());
        return !tool || tool->popupMode() == QToolButton::InstantPopup;
    }

    QAccessible::Role role() const override
    {
        const auto *tool = qobject_cast<const QToolButton *>(button());
        // DelayedPopup buttons click on a short press and drop the menu when held, so they report
        // a drop-down. The others report a menu button.
        return tool && tool->popupMode() == QToolButton::DelayedPopup ? QAccessible::ButtonDropDown
                                                                       : QAccessible::ButtonMenu;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        QString name = button()->accessibleName();
        // The name falls back from the accessible name, to the caption without its mnemonic, to
        // the tooltip. An icon-only tool-bar button still gets a name.
        if (name.isEmpty())
            name = withoutMnemonic(button()->text());
        return name.isEmpty() ? button()->toolTip() : name;
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        // The menu is looked up on every call, so the state follows a menu set or removed after
        // the interface was made.
        st.hasPopup = menu() != nullptr;
        st.pressed = button()->isDown();
        st.expanded = menu() && menu()->isVisible();
        st.checkable = button()->isCheckable();
        st.checked = button()->isChecked();
        return st;
    }

    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && menu() && child->object() == menu() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled()) {
            // The show-menu action goes first, with press ahead of it only where pressing does
            // something else. A disabled button adds neither.
            names.prepend(showMenuAction());
            if (!dropsAtOnce())
                names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString &action) override
    {
        if (!button()->isEnabled())
            return;
        // On a button that drops at once, a press request opens the menu, as a mouse press would.
        if (action == showMenuAction() || (action == pressAction() && dropsAtOnce()))
            showMenu();
        else if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    void showMenu() const
    {
        if (auto *tool = qobject_cast<QToolButton *>(button()))
            tool->showMenu();
        else if (auto *push = qobject_cast<QPushButton *>(button()))
            push->showMenu();
    }
};

QAccessibleInterface *menuButtonFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QToolButton") && className != QLatin1String("QPushButton"))
        return nullptr;
    auto *button = qobject_cast<QAbstractButton *>(object);
    // Returning nullptr leaves the object to other factories or to Qt's built-in interfaces.
    return button && needsOurs(button) ? new MenuButtonAccessible(button) : nullptr;
}

// An interface is made the first time anything asks, often while the button
// is still being built, before it has its menu; such an early one is dropped
// when the button first shows, so the next question gets the menu's.
class EarlyInterfaceDropper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *button = qobject_cast<QAbstractButton *>(watched); button && needsOurs(button)) {
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
                // Only an interface that is not ours is deleted, so one made after the menu
                // arrived survives every later show.
                if (iface && !dynamic_cast<MenuButtonAccessible *>(iface))
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
            }
        return false;
    }
};

} // namespace

void installMenuAccessibility()
{
    // The static initialiser turns repeat calls into no-ops. The filter is parented to qApp, which
    // deletes it.
    static const bool installed = [] {
        QAccessible::installFactory(menuButtonFactory);
        qApp->installEventFilter(new EarlyInterfaceDropper(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ui
