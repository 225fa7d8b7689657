/*
 * Lets the user reorder and hide tool-bar actions in a checklist dialog. enable() installs a
 * double-click filter and a context menu, both of which open the dialog. The filter carries the
 * change hook, which a dialog opened without one finds by object name. OK rebuilds the bar in list
 * order, sets each action's visibility from its check box and then calls the hook.
 */
#include "toolbarcustomizer.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace ui {

namespace {

// Opens the dialog on a double click on the bar itself.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QToolBar *bar, std::function<void()> changed) : QObject(bar), changed_(std::move(changed))
    {
        // This object name lets the dialog find the filter among the bar's children and reuse its
        // hook.
        setObjectName(QStringLiteral("toolBarCustomizerHook"));
    }
    const std::function<void()> &changed() const { return changed_; }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            ToolBarCustomizer(static_cast<QToolBar *>(watched), changed_).exec();
            // The double click is consumed, so the bar does not act on it as well.
            return true;
        }
        return false;
    }

private:
    std::function<void()> changed_;
};

QAction *actionOf(const QListWidgetItem *item)
{
    return item->data(Qt::UserRole).value<QAction *>();
}

} // namespace

ToolBarCustomizer::ToolBarCustomizer(QToolBar *bar, std::function<void()> changed)
    : QDialog(bar->window()), bar_(bar), list_(new QListWidget(this)), changed_(std::move(changed))
{
    // Without its own hook the dialog uses the one installed on the bar.
    if (!changed_)
        if (auto *hook = dynamic_cast<DoubleClickFilter *>(bar->findChild<QObject *>(QStringLiteral("toolBarCustomizerHook"))))
            changed_ = hook->changed();
    setWindowTitle(QStringLiteral("Настройка панели инструментов"));
    for (QAction *a : bar->actions()) {
        auto *item = new QListWidgetItem(a->icon(), a->text().trimmed(), list_);
        item->setData(Qt::UserRole, QVariant::fromValue(a));
        // Hidden actions are listed unchecked, so every action on the bar appears, visible or not.
        item->setCheckState(a->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    // On an empty bar there is no row 0 and the current row stays -1, so moveCurrent does nothing.
    list_->setCurrentRow(0);
    list_->setMinimumHeight(280);
    auto *up = new QPushButton(QStringLiteral("Вверх"), this);
    auto *down = new QPushButton(QStringLiteral("Вниз"), this);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(list_);
    row->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void ToolBarCustomizer::enable(QToolBar *bar, std::function<void()> changed)
{
    bar->installEventFilter(new DoubleClickFilter(bar, changed));
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QToolBar::customContextMenuRequested, bar, [bar](const QPoint &at) {
        QMenu menu(bar);
        // This dialog gets no hook of its own and picks up the one stored on the filter.
        menu.addAction(QStringLiteral("Настроить…"), bar, [bar] { ToolBarCustomizer(bar).exec(); });
        menu.exec(bar->mapToGlobal(at));
    });
}

void ToolBarCustomizer::moveCurrent(int step)
{
    const int row = list_->currentRow();
    const int to = row + step;
    // Moves stop at the ends: Up on row 0 gives to = -1 and returns.
    if (row < 0 || to < 0 || to >= list_->count())
        return;
    QListWidgetItem *item = list_->takeItem(row);
    list_->insertItem(to, item);
    list_->setCurrentRow(to);
}

// The bar takes the list's order and visibility; the actions keep their
// state, connections and menus.
void ToolBarCustomizer::apply()
{
    QList<QAction *> order;
    for (int i = 0; i < list_->count(); ++i)
        order << actionOf(list_->item(i));
    // Removing every action and re-adding them is what reorders the bar, since addAction appends.
    for (QAction *a : order)
        bar_->removeAction(a);
    for (int i = 0; i < list_->count(); ++i) {
        bar_->addAction(order[i]);
        order[i]->setVisible(list_->item(i)->checkState() == Qt::Checked);
    }
    // The hook runs only after OK, once the bar has its new order.
    if (changed_)
        changed_();
}

} // namespace ui
