/*
 * Main window of the requests register. It builds the toolbar, menus, grid and status bar, keeps
 * the date range the register is read for, and routes each command through the role checks to
 * cards, dialogs and reports. Most entries stay disabled until a connection opens. While the
 * register loads, an application-wide event filter blocks all input except the cancel, and a
 * status-bar panel shows progress. A timer refreshes the register in the background when nothing
 * is being edited, and closing the window settles pending rows in the four datasets first.
 */
#include "main.h"

#include "about.h"
#include "addwoks.h"
#include "datacon.h"
#include "datagrid.h"
#include "registergrid.h"
#include "repdats.h"
#include "repklits.h"
#include "reportrun.h"
#include "repsotr.h"
#include "diapaz.h"
#include "ui_diapaz.h"
#include "engine.h"
#include "handler.h"
#include "info.h"
#include "kl.h"
#include "messagebox.h"
#include "postprompt.h"
#include "rolegate.h"
#include "paymon.h"
#include "prmtr.h"
#include "roles.h"
#include "toolbarcustomizer.h"
#include "users.h"
#include "worker.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// Covers the whole calendar month of the given day. For a day in a 30-day month this gives day 1
// at 00:00:00.000 through day 30 at 23:59:59.999; daysInMonth supplies the right last day, leap
// years included.
std::pair<QDateTime, QDateTime> monthRange(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    const QDate last(day.year(), day.month(), day.daysInMonth());
    return {QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59, 999))};
}

namespace {

QIcon icon(const char *name)
{
    // Icons come from the compiled-in resources, so "add" loads ":/client/icons/add.svg".
    return QIcon(QStringLiteral(":/client/icons/%1.svg").arg(QLatin1String(name)));
}

// An action whose trigger runs a handler of the window through the error guard.
QAction *makeAction(QWidget *owner, const char *name, const QString &caption, TfrmMain *window,
                    void (TfrmMain::*handler)(), const char *iconName = nullptr)
{
    // The owner menu or toolbar is the action's Qt parent and deletes it along with itself.
    auto *action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    if (iconName)
        action->setIcon(icon(iconName));
    ui::connectHandler(action, &QAction::triggered, window, handler);
    return action;
}

// Qt's menu bar puts the entries after a separator at its right end when the
// style asks for it; this style asks. The donation entry stays one of the
// bar's own entries, reached by the keys and by assistive technology like
// the others.
class RightJustifyingMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Every other hint falls back to the base style.
        if (hint == SH_DrawMenuBarSeparator)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *rightJustifyingMenuStyle()
{
    // Shared and never deleted: a widget does not own its style.
    static auto *style = new RightJustifyingMenuStyle;
    return style;
}

// A dialog of a command the role rules speak of: it serves only users who may use it.
void openGated(QWidget *dialog, Command command)
{
    // The gate is installed before the dialog first shows.
    gateWindow(dialog, command);
    dialog->show();
}

// While the register's rows are read the window repaints, but takes no
// input but the cancel: the button in the status bar, or Esc anywhere.
class InputBlock : public QObject {
public:
    InputBlock(QWidget *cancel, std::function<void()> onCancel) : cancel_(cancel), onCancel_(std::move(onCancel))
    {
        // Installed on the application object, the filter sees the events of every object before
        // they arrive. The destructor removes it, so the block lasts exactly as long as this
        // object.
        qApp->installEventFilter(this);
    }
    ~InputBlock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Esc cancels the load. Every key press, Esc included, is swallowed.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                onCancel_();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            return true;
        case QEvent::Close:
            // Windows cannot be closed in the middle of a read; Close events sent to non-widget
            // objects still pass.
            return watched->isWidgetType();
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // The window passes the click on to its widget, which is checked then.
            return watched->isWidgetType() && watched != cancel_;
        default:
            // Everything else passes, paint and timer events included, so the window keeps
            // repainting.
            return false;
        }
    }

private:
    QWidget *cancel_;
    std::function<void()> onCancel_;
};

} // namespace

TfrmMain::TfrmMain(const QDate &today, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(captionTemplate);
    installRoleGate();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    resize(850, 566);
    // The order matters. buildMainMenu creates actRefresh, which buildPopupMenu reuses.
    // buildPopupMenu creates workMenu, which buildGrid attaches. FormCreate moves N3, created in
    // buildMainMenu.
    buildToolBar();
    buildMainMenu();
    buildPopupMenu();
    buildGrid();
    buildStatusBar();
    FormCreate(today);
    autoRefresh_ = new QTimer(this);
    autoRefresh_->setObjectName(QStringLiteral("AutoRefresh"));
    // Timer ticks count as refreshes the user did not ask for, so they give way to edits and stay
    // silent on error.
    connect(autoRefresh_, &QTimer::timeout, this, [this] { refreshRegister(false); });
    // An interval of zero or less leaves the timer stopped.
    setAutoRefreshInterval(autoRefreshIntervalMs);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate(const QDate &today)
{
    rightJustifyDonateMenu();
    // The trailing separator lets a file name be appended to the folder directly.
    programFolder_ = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // The first range is the month of the given day.
    std::tie(rangeStart_, rangeEnd_) = monthRange(today);
}

void TfrmMain::buildGrid()
{
    DBGridEh1 = new ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns(registerColumns());
    DBGridEh1->setFooterColor(QColor(223, 223, 223));
    DBGridEh1->setPopupMenu(workMenu);
    DBGridEh1->onGetCellParams = [this](const ui::GridColumn &column, int row, ui::CellParams &params) {
        DBGridEh1GetCellParams(column, row, params);
    };
    ui::connectHandler(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, &TfrmMain::DBGridEh1DblClick);
    setCentralWidget(DBGridEh1);
}

void TfrmMain::DBGridEh1GetCellParams(const ui::GridColumn &column, int row, ui::CellParams &params)
{
    data::Dataset *register_ = DBGridEh1->dataset();
    // Fields are looked up by name on every call. The colours depend on the column title and on
    // the row's stats and z_info values.
    const int stats = register_->findField(QStringLiteral("stats"));
    const int status = register_->findField(QStringLiteral("z_info"));
    registerCellColours(column.title, register_->value(row, stats).toString(), register_->value(row, status).toString(),
                        params);
}

void TfrmMain::setDataModule(TDM *dm)
{
    // Until this runs DM is null; refreshRegister and the cancel button check for that.
    DM = dm;
    DBGridEh1->setDataSource(&DM->TarveskSource);
    // Progress signals raise the input block and the load panel, and loadFinished lifts them.
    connect(&DM->tarveskQuery, &data::Dataset::loadProgress, this, &TfrmMain::registerLoading);
    connect(&DM->tarveskQuery, &data::Dataset::loadFinished, this, &TfrmMain::registerLoaded);
    connect(&DM->tarveskQuery, &data::Dataset::backgroundRefreshDone, this, &TfrmMain::registerRefreshed);
}

void TfrmMain::setAutoRefreshInterval(int ms)
{
    // Stopping first makes a new interval start counting from now.
    autoRefresh_->stop();
    if (ms > 0)
        autoRefresh_->start(ms);
}

void TfrmMain::refreshRegister(bool userAsked)
{
    if (!DM)
        return;
    data::Query &register_ = DM->tarveskQuery;
    // A refresh never starts a second read on top of one still loading.
    if (register_.isLoading())
        return;
    if (!register_.isOpen()) {
        // Its first read was stopped: "Обновить" reads it in the foreground.
        if (userAsked && DM->UniMySql.isConnected())
            openRange(rangeStart_, rangeEnd_);
        return;
    }
    // A card or a question on screen: its rows stay as the user sees them.
    if (!userAsked && (register_.state() != data::DatasetState::Browse || QApplication::activeModalWidget()))
        return;
    // Once any request since the last finished refresh came from the user, that refresh's error
    // will be shown. Refreshes started only by the timer fail silently.
    refreshAsked_ = refreshAsked_ || userAsked;
    register_.refreshInBackground();
}

void TfrmMain::registerRefreshed(bool, const QString &error)
{
    // std::exchange clears the flag whatever the outcome, so the next timer refresh is silent
    // again.
    if (std::exchange(refreshAsked_, false) && !error.isEmpty())
        data::showDefaultError(data::ServerError(QStringLiteral("Не удалось обновить заявки: %1").arg(error)));
}

void TfrmMain::setRange(const QDateTime &start, const QDateTime &end)
{
    rangeStart_ = start;
    rangeEnd_ = end;
}

void TfrmMain::openRange(const QDateTime &start, const QDateTime &end)
{
    data::Query &register_ = DM->tarveskQuery;
    // A request still pending in an open card is posted (or dropped when
    // untouched) first, so typed work is never thrown away by the reopen.
    register_.endPendingChange();
    // The old range and query parameters are kept so that a cancelled read can restore both.
    const QDateTime oldStart = rangeStart_, oldEnd = rangeEnd_;
    const QVariant oldDs = register_.param(QStringLiteral("ds")), oldDe = register_.param(QStringLiteral("de"));
    setRange(start, end);
    register_.setParam(QStringLiteral("ds"), start);
    register_.setParam(QStringLiteral("de"), end);
    try {
        register_.reopen();
    } catch (const data::LoadCancelled &) {
        setRange(oldStart, oldEnd);
        register_.setParam(QStringLiteral("ds"), oldDs);
        register_.setParam(QStringLiteral("de"), oldDe);
        // Rethrown so that the range dialog skips its accept and stays open.
        throw;
    }
}

// Called about every 30 ms while the register's rows arrive: input stops at
// once, the progress shows after half a second, and the window repaints.
void TfrmMain::registerLoading(qint64 rows)
{
    // The first progress call of a load starts the clock and the block; later calls reuse them
    // until registerLoaded.
    if (!inputBlock_) {
        loadClock_.start();
        inputBlock_ = std::make_unique<InputBlock>(loadCancel_, [this] { DM->tarveskQuery.cancelLoad(); });
    }
    // A read shorter than half a second never shows the panel.
    if (loadClock_.elapsed() >= 500) {
        loadLabel_->setText(QStringLiteral("Чтение заявок: %L1…").arg(rows));
        if (!loadPanel_->isVisible()) {
            loadPanel_->show();
            // The button is enabled again here because clicking it disables it.
            loadCancel_->setEnabled(true);
        }
    }
    // Up to 10 ms of pending events run here, letting paints, Esc and the cancel click through
    // while the filter blocks everything else.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void TfrmMain::registerLoaded()
{
    // Destroying the block removes the application event filter.
    inputBlock_.reset();
    loadPanel_->hide();
}

void TfrmMain::buildToolBar()
{
    auto *bar = ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    bar->setMovable(false);
    bar->setStyleSheet(QStringLiteral(
        "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #d6dde6);"
        " border-bottom: 1px solid #a8b3bf; }"));

    ReportMenu = new QMenu(this);
    ReportMenu->setObjectName(QStringLiteral("ReportMenu"));
    // These three actions form the drop-down menu of the "Отчеты" button.
    J1 = makeAction(ReportMenu, "J1", QStringLiteral("Отчет за период"), this, &TfrmMain::J1Click);
    N29 = makeAction(ReportMenu, "N29", QStringLiteral("Отчет по клиенту"), this, &TfrmMain::N29Click);
    N30 = makeAction(ReportMenu, "N30", QStringLiteral("Отчет по сотруднику"), this, &TfrmMain::N30Click);
    ReportMenu->addActions({J1, N29, N30});

    ToolButton8 = makeAction(bar, "ToolButton8", QStringLiteral("Подключится"), this, &TfrmMain::ToolButton8Click, "connect");
    btnAddz = makeAction(bar, "btnAddz", QStringLiteral("Добавить"), this, &TfrmMain::btnAddzClick, "add");
    btnEdZ = makeAction(bar, "btnEdZ", QStringLiteral("Изменить"), this, &TfrmMain::btnEdZClick, "edit");
    btnDelZ = makeAction(bar, "btnDelZ", QStringLiteral("Удалить"), this, &TfrmMain::btnDelZClick, "delete");
    btnDia = makeAction(bar, "btnDia", QStringLiteral("     Диапазон   "), this, &TfrmMain::btnDiaClick, "range");
    // This action has no handler of its own; it only opens ReportMenu.
    btnRep = new QAction(icon("reports"), QStringLiteral("Отчеты"), bar);
    btnRep->setObjectName(QStringLiteral("btnRep"));
    btnRep->setMenu(ReportMenu);
    btnPrint = makeAction(bar, "btnPrint", QStringLiteral("Печать"), this, &TfrmMain::btnPrintClick, "print");
    ToolButton6 = makeAction(bar, "ToolButton6", QStringLiteral("Выход"), this, &TfrmMain::ToolButton6Click, "exit");

    for (QAction *a : {ToolButton8, btnAddz, btnEdZ, btnDelZ, btnDia, btnRep, btnPrint, ToolButton6}) {
        bar->addAction(a);
        // Before a connection, only "Подключится" and "Выход" work.
        a->setEnabled(a == ToolButton8 || a == ToolButton6);
    }
    // widgetForAction has buttons only after the actions are added, so shaping comes last.
    shapeToolButtons();
    // Rearranged for the rest of the run; nothing is saved.
    ui::ToolBarCustomizer::enable(bar, [this] { shapeToolButtons(); });
}

void TfrmMain::shapeToolButtons()
{
    for (QAction *a : ToolBar1->actions())
        if (auto *button = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(a))) {
            button->setMinimumWidth(86);
            // InstantPopup makes a click anywhere on "Отчеты" open its menu at once.
            if (a == btnRep)
                button->setPopupMode(QToolButton::InstantPopup);
        }
}

void TfrmMain::buildMainMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("myMenu"));

    N1 = bar->addMenu(QStringLiteral("База"));
    N1->setObjectName(QStringLiteral("N1"));
    N24 = makeAction(N1, "N24", QStringLiteral("Параметры соединения"), this, &TfrmMain::N24Click, "settings");
    N4 = makeAction(N1, "N4", QStringLiteral("Выход"), this, &TfrmMain::N4Click, "exit");
    N1->addActions({N24, N4});

    menuSpr = bar->addMenu(QStringLiteral("Справочники"));
    menuSpr->setObjectName(QStringLiteral("menuSpr"));
    N6 = makeAction(menuSpr, "N6", QStringLiteral("О организации"), this, &TfrmMain::N6Click, "about");
    N7 = makeAction(menuSpr, "N7", QStringLiteral("Клиенты"), this, &TfrmMain::N7Click, "clients");
    menuSpr->addActions({N6, N7});

    menuZayv = bar->addMenu(QStringLiteral("Заявка"));
    menuZayv->setObjectName(QStringLiteral("menuZayv"));
    N10 = makeAction(menuZayv, "N10", QStringLiteral("Добавить"), this, &TfrmMain::N10Click, "add");
    N12 = makeAction(menuZayv, "N12", QStringLiteral("Изменить"), this, &TfrmMain::N12Click, "edit");
    N11 = makeAction(menuZayv, "N11", QStringLiteral("Удалить"), this, &TfrmMain::N11Click, "delete");
    actRefresh = makeAction(menuZayv, "actRefresh", QStringLiteral("Обновить"), this, &TfrmMain::actRefreshClick,
                            "refresh");
    // The shortcut is set once and serves the main menu and the grid's popup, which share this
    // action.
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    // Refresh stays disabled until a connection opens.
    actRefresh->setEnabled(false);
    // F5 works whichever menu holds it, and with the menus closed.
    addAction(actRefresh);
    menuZayv->addActions({N10, N12, N11, actRefresh});
    N13 = menuZayv->addMenu(icon("priority"), QStringLiteral("Важность"));
    N13->setObjectName(QStringLiteral("N13"));
    D1 = makeAction(N13, "D1", QStringLiteral("Высокая"), this, &TfrmMain::D1Click);
    N2 = makeAction(N13, "N2", QStringLiteral("Средняя"), this, &TfrmMain::N2Click);
    Y1 = makeAction(N13, "Y1", QStringLiteral("Низкая"), this, &TfrmMain::Y1Click);
    N13->addActions({D1, N2, Y1});

    menuAdmin = bar->addMenu(QStringLiteral("Администратор"));
    menuAdmin->setObjectName(QStringLiteral("menuAdmin"));
    N8 = makeAction(menuAdmin, "N8", QStringLiteral("Сотрудники"), this, &TfrmMain::N8Click, "clients");
    menuAdmin->addAction(N8);

    // "О программе" sits directly on the bar as a plain action with no submenu.
    N14 = makeAction(bar, "N14", QStringLiteral("О программе"), this, &TfrmMain::N14Click);
    bar->addAction(N14);

    // The reference, request and admin menus stay disabled until ToolButton8Click opens a
    // connection.
    for (QMenu *m : {menuSpr, menuZayv, menuAdmin})
        m->menuAction()->setEnabled(false);

    // N3 is only built here; rightJustifyDonateMenu puts it on the bar after a separator.
    N3 = new QMenu(QStringLiteral("Поддержать разработку"), this);
    N3->setObjectName(QStringLiteral("N3"));
    G1 = makeAction(N3, "G1", QStringLiteral("Поддержать"), this, &TfrmMain::G1Click, "donate");
    N3->addAction(G1);
}

// The donation entry stands at the right end of the menu bar, apart from the others.
void TfrmMain::rightJustifyDonateMenu()
{
    QMenuBar *bar = menuBar();
    if (bar->style() != rightJustifyingMenuStyle())
        bar->setStyle(rightJustifyingMenuStyle());
    // This check lets the method run at creation and after each connection while adding the
    // separator and menu only once.
    if (!bar->actions().contains(N3->menuAction())) {
        bar->addSeparator()->setObjectName(QStringLiteral("N3Separator"));
        bar->addMenu(N3);
    }
}

void TfrmMain::buildPopupMenu()
{
    workMenu = new QMenu(this);
    workMenu->setObjectName(QStringLiteral("workMenu"));
    N15 = makeAction(workMenu, "N15", QStringLiteral("Добавить заявку"), this, &TfrmMain::N15Click, "add");
    N16 = makeAction(workMenu, "N16", QStringLiteral("Редактировать заявку"), this, &TfrmMain::N16Click, "edit");
    N17 = makeAction(workMenu, "N17", QStringLiteral("Удалить заявку"), this, &TfrmMain::N17Click, "delete");
    // actRefresh is the same action as in the main menu, so one enable covers both.
    workMenu->addActions({N15, N16, N17, actRefresh});
    N18 = workMenu->addMenu(icon("priority"), QStringLiteral("Важность"));
    N18->setObjectName(QStringLiteral("N18"));
    N19 = makeAction(N18, "N19", QStringLiteral("Высокая"), this, &TfrmMain::N19Click);
    N20 = makeAction(N18, "N20", QStringLiteral("Средняя"), this, &TfrmMain::N20Click);
    N21 = makeAction(N18, "N21", QStringLiteral("Низкая"), this, &TfrmMain::N21Click);
    N18->addActions({N19, N20, N21});
    // The popup entries stay disabled until a connection opens.
    for (QAction *a : {N15, N16, N17, N18->menuAction()})
        a->setEnabled(false);
}

void TfrmMain::buildStatusBar()
{
    // The three panels hold the connection state, the user's name and an empty one.
    const int widths[3] = {150, 200, 50};
    const QString texts[3] = {QStringLiteral("Не подключен"), QStringLiteral("Пользователь"), QString()};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(texts[i], this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The designed width at least; a long user's name widens its panel rather than being cut.
        panels_[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(panels_[i]);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);

    // Shown only while a long read of the register goes on.
    loadPanel_ = new QWidget(this);
    loadPanel_->setObjectName(QStringLiteral("LoadPanel"));
    auto *layout = new QHBoxLayout(loadPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    loadLabel_ = new QLabel(loadPanel_);
    loadLabel_->setObjectName(QStringLiteral("LoadProgress"));
    loadLabel_->setAccessibleName(QStringLiteral("Ход чтения заявок"));
    loadCancel_ = new QToolButton(loadPanel_);
    loadCancel_->setObjectName(QStringLiteral("LoadCancel"));
    loadCancel_->setText(QStringLiteral("Отмена"));
    loadCancel_->setToolTip(QStringLiteral("Прервать чтение (Esc): останутся прежний диапазон и заявки"));
    loadCancel_->setAccessibleName(QStringLiteral("Прервать чтение заявок"));
    connect(loadCancel_, &QToolButton::clicked, this, [this] {
        // Disabling at once stops a second click from cancelling again.
        loadCancel_->setEnabled(false);
        if (DM)
            DM->tarveskQuery.cancelLoad();
    });
    layout->addWidget(loadLabel_);
    layout->addWidget(loadCancel_);
    statusBar()->addWidget(loadPanel_);
    loadPanel_->hide();
}

void TfrmMain::setConnectionStatus(const QString &text)
{
    panels_[0]->setText(text);
}

// Found by its field, wherever the user moved it.
void TfrmMain::showCostColumnByRole()
{
    // Users of Role::User do not see the cost column.
    DBGridEh1->setColumnVisible(QStringLiteral("dengi"), !currentUserIs(Role::User));
}

// ---- Commands

void TfrmMain::ToolButton8Click()
{
    // Enabling happens only when the connection is really open after ConnectToBase.
    DM->ConnectToBase();
    if (DM->UniMySql.isOpen()) {
        // Rights end with the sign-in: windows the new user may not use close.
        closeWindowsTheUserMayNotUse();
        panels_[1]->setText(QStringLiteral("Пользователь: ") + myUser.tname);
        for (QAction *a : {btnAddz, btnEdZ, btnDelZ, btnPrint, btnDia, btnRep})
            a->setEnabled(true);
        for (QMenu *m : {menuSpr, menuZayv, menuAdmin})
            m->menuAction()->setEnabled(true);
        for (QAction *a : {N15, N16, N17, N18->menuAction(), actRefresh})
            a->setEnabled(true);
    }
    // These run whether or not the connection opened.
    showCostColumnByRole();
    rightJustifyDonateMenu();
}

void TfrmMain::commandAdd()
{
    // A Role::User user gets the work form instead of the full request card.
    if (currentUserIs(Role::User))
        AddWork();
    else
        AddZayavka();
}

void TfrmMain::commandEdit()
{
    if (currentUserMayUse(Command::Edit))
        EditZayavka();
}

void TfrmMain::commandDelete()
{
    if (currentUserMayUse(Command::Delete))
        DeleteZayavka();
}

// The item's caption is the priority itself.
void TfrmMain::commandPriority(QAction *item)
{
    if (currentUserMayUse(Command::Priority))
        SetStats(item->text());
}

// Each opens a new dialog; a closed one stays hidden until the program ends.
void TfrmMain::commandReport(int which)
{
    if (!currentUserMayUse(Command::Reports))
        return;
    // 0 is the period report and 1 the client report; any other value opens the employee report.
    QDialog *dialog = which == 0   ? static_cast<QDialog *>(new TfrmRepDat(*this))
                      : which == 1 ? static_cast<QDialog *>(new TfrmRepKlient(*this))
                                   : static_cast<QDialog *>(new TfrmRepSotru(*this));
    dialog->show();
}

void TfrmMain::btnAddzClick() { commandAdd(); }
void TfrmMain::N10Click() { commandAdd(); }
void TfrmMain::N15Click() { commandAdd(); }
void TfrmMain::btnEdZClick() { commandEdit(); }
void TfrmMain::N12Click() { commandEdit(); }
void TfrmMain::N16Click() { commandEdit(); }
void TfrmMain::DBGridEh1DblClick() { commandEdit(); }
void TfrmMain::btnDelZClick() { commandDelete(); }
void TfrmMain::N11Click() { commandDelete(); }
void TfrmMain::N17Click() { commandDelete(); }
void TfrmMain::D1Click() { commandPriority(D1); }
void TfrmMain::N2Click() { commandPriority(N2); }
void TfrmMain::Y1Click() { commandPriority(Y1); }
void TfrmMain::N19Click() { commandPriority(N19); }
void TfrmMain::N20Click() { commandPriority(N20); }
void TfrmMain::N21Click() { commandPriority(N21); }
void TfrmMain::J1Click() { commandReport(0); }
void TfrmMain::N29Click() { commandReport(1); }
void TfrmMain::N30Click() { commandReport(2); }

void TfrmMain::btnDiaClick()
{
    // Hidden after it closes, until the program ends.
    auto *dialog = new TfrmUslov(*this);
    // The dialog starts on the current range.
    dialog->form()->startDT->setDate(rangeStart_.date());
    dialog->form()->EndDT->setDate(rangeEnd_.date());
    // exec blocks here; openRange runs from inside the dialog's button handler.
    dialog->exec();
}

// The register as shown, through "reports/view.fr3"; nothing is set by the program.
void TfrmMain::btnPrintClick()
{
    // The order matters: the template is loaded, then the hidden columns are taken out, then the
    // report is shown.
    loadReportTemplate(*DM, *this, QStringLiteral("view.fr3"));
    leaveOutHiddenColumns(*DM, DM->MainDataset);
    showReport(*DM, this);
}

// Each command opens a new dialog; a closed one stays hidden until the program ends.
void TfrmMain::N7Click()
{
    openGated(new TfrmKlients(*DM, this), Command::Clients);
}

void TfrmMain::N6Click()
{
    if (!currentUserMayUse(Command::Organization))
        return;
    openGated(new TfrmInfo(*DM, this), Command::Organization);
}

void TfrmMain::N8Click()
{
    if (!currentUserMayUse(Command::Employees))
        return;
    openGated(new TfrmUsers(*DM, this), Command::Employees);
}

void TfrmMain::N24Click()
{
    (new TfrmParamtr(programFolder_, this))->show();
}

void TfrmMain::N14Click()
{
    (new TfrmAbout(DM->UniMySql, this))->show();
}

void TfrmMain::G1Click()
{
    (new TfrmPay(this))->show();
}

void TfrmMain::actRefreshClick() { refreshRegister(true); }

// The program ends unless a row still typed is kept for more editing.
void TfrmMain::ToolButton6Click()
{
    // close() returns false when closeEvent ignored the close, and the program then keeps running.
    if (close())
        QApplication::quit();
}

void TfrmMain::N4Click() { ToolButton6Click(); }

void TfrmMain::closeEvent(QCloseEvent *event)
{
    bool settled = false;
    // When settling throws, settled stays false and the window stays open.
    ui::runGuarded([&] { settled = settlePendingRows(); });
    if (settled)
        event->accept();
    else
        event->ignore();
}

// "Записать" on a request does what its open card's "ОК" does (the client's
// name, the author, a new request's priority and status); any other row, or a
// request whose card was closed, is posted as it stands.
bool TfrmMain::settlePendingRows()
{
    if (!DM)
        return true;
    std::function<void()> writeRequest;
    // If several cards are visible, the last one found supplies the write step.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto *card = qobject_cast<TfrmZayavka *>(w))
            writeRequest = [card] { card->SpeedButton1Click(); };
        else if (auto *form = qobject_cast<TfrmAddWork *>(w))
            writeRequest = [form] { form->btnokClick(); };
    }
    // The && chain stops at the first dataset the user keeps editing. The order is requests,
    // clients, employees, then organization.
    return ui::settleBeforeQuit(DM->tarveskQuery, QStringLiteral("заявка"), writeRequest)
           && ui::settleBeforeQuit(DM->TableKlients, QStringLiteral("клиент"))
           && ui::settleBeforeQuit(DM->TableSotrud, QStringLiteral("сотрудник"))
           && ui::settleBeforeQuit(DM->TableInfo, QStringLiteral("сведения об организации"));
}

// ---- Request operations

void TfrmMain::AddZayavka()
{
    // Appending before the card is created makes the card open on the new row.
    DM->tarveskQuery.append();
    openGated(new TfrmZayavka(*DM, this), Command::Add);
}

void TfrmMain::AddWork()
{
    DM->tarveskQuery.append();
    openGated(new TfrmAddWork(*DM, this), Command::Add);
}

void TfrmMain::EditZayavka()
{
    // Role::User users and hidden rows cannot be edited from here.
    if (currentUserIs(Role::User) || DBGridEh1->currentRowHidden())
        return;
    DM->tarveskQuery.edit();
    openGated(new TfrmZayavka(*DM, this), Command::Edit);
}

void TfrmMain::DeleteZayavka()
{
    // Only administrators delete, and only a visible current row.
    if (!currentUserIs(Role::Administrator) || DBGridEh1->currentRowHidden())
        return;
    if (!ui::confirm(QStringLiteral("Вы действительно хотите удалить заявку?")))
        return;
    DM->tarveskQuery.remove();
}

void TfrmMain::SetStats(const QString &priority)
{
    // Only administrators set the priority, and only on a visible current row.
    if (!currentUserIs(Role::Administrator) || DBGridEh1->currentRowHidden())
        return;
    // No current request: edit() would append an undated row no range shows.
    if (DM->tarveskQuery.isOpen() && DM->tarveskQuery.currentRow() < 0)
        return;
    DM->tarveskQuery.edit();
    // The menu item's caption is written into stats as it stands.
    DM->tarveskQuery.setFieldValue(QStringLiteral("stats"), priority);
    // No card holds this change: going back to editing means dropping it.
    if (ui::postResolvingConflicts(DM->tarveskQuery) == ui::PostOutcome::KeepEditing)
        DM->tarveskQuery.cancel();
}
