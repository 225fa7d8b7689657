#pragma once

#include <QDialog>
#include <functional>

class QListWidget;
class QToolBar;

namespace ui {

// Lets the user rearrange a tool bar's buttons and hide some of them for the
// rest of the run (nothing is saved). Opened by a double click on the bar or
// from its context menu.
class ToolBarCustomizer : public QDialog {
    Q_OBJECT
public:
    // `changed` runs after the bar was rebuilt (its buttons are new widgets);
    // by default the one given to enable().
    ToolBarCustomizer(QToolBar *bar, std::function<void()> changed = {});

    // Installs the double click and the context menu on the bar.
    static void enable(QToolBar *bar, std::function<void()> changed = {});

    QListWidget *list() const { return list_; }
    void moveCurrent(int step);
    void apply();

private:
    QToolBar *bar_;
    QListWidget *list_;
    std::function<void()> changed_;
};

} // namespace ui
